// tokens: identifiers of up to 12 characters packed into one 64-bit number
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/strings/string.h"

namespace morva {

// Base 38, first character least significant; digit 0 ends the text, then "0"-"9",
// "a"-"z" and "_". Every valid token is below 38^12, so bit 63 is never part of one.
typedef uint64_t token_t;

// Most characters a token holds.
constexpr unsigned TOKEN_LENGTH_MAX = 12;

// The digits of the characters: 1 to 37 for those a token holds, 0 for the rest.
struct token_digits_t {
    uint8_t of[256] = {};
    constexpr token_digits_t()
    {
        for (int c = '0'; c <= '9'; c++)
            of[c] = static_cast<uint8_t>(1 + (c - '0'));
        for (int c = 'a'; c <= 'z'; c++)
            of[c] = static_cast<uint8_t>(11 + (c - 'a'));
        for (int c = 'A'; c <= 'Z'; c++)
            of[c] = static_cast<uint8_t>(11 + (c - 'A'));
        of[static_cast<unsigned char>('_')] = 37;
    }
};
inline constexpr token_digits_t TOKEN_DIGITS_OF;

// The digit of a character in a token, or 0 for a character no token holds.
inline unsigned token_digit(char c) { return TOKEN_DIGITS_OF.of[static_cast<unsigned char>(c)]; }

// Converts a text of at most 12 digits, letters (either case) and underscores; the
// empty text is 0. On failure out is left unchanged.
bool string_to_token(token_t* out, const string& text);
// The same for length bytes of text that need no terminator (a zero byte among them is
// refused like any other character no token holds).
bool text_to_token(token_t* out, const char* text, size_t length);
// Writes the text of a token in small letters, ignoring bit 63; the result is the copy's.
bool token_to_string(mstring_t* out, token_t value);
// True when string_to_token would accept the text.
bool is_valid_token(const string& text);

}  // namespace morva
