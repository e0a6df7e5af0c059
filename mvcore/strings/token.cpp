// tokens: identifiers of up to 12 characters packed into one 64-bit number
#include "mvcore/strings/token.h"

namespace morva {

namespace {

const char TOKEN_DIGITS[] = "\0" "0123456789abcdefghijklmnopqrstuvwxyz_";

}  // namespace

bool string_to_token(token_t* out, const string& text)
{
    const char* s = text.c_str();
    token_t value = 0;
    token_t weight = 1;
    for (unsigned i = 0; i <= TOKEN_LENGTH_MAX; ++i) {
        if (s[i] == 0) {
            *out = value;
            return true;
        }
        if (i == TOKEN_LENGTH_MAX)
            return false;
        unsigned digit = token_digit(s[i]);
        if (digit == 0)
            return false;
        value += digit * weight;
        weight *= 38;
    }
    return false;
}

bool text_to_token(token_t* out, const char* text, size_t length)
{
    if (length > TOKEN_LENGTH_MAX)
        return false;
    token_t value = 0;
    token_t weight = 1;
    for (size_t i = 0; i < length; ++i) {
        unsigned digit = token_digit(text[i]);
        if (digit == 0)
            return false;
        value += digit * weight;
        weight *= 38;
    }
    *out = value;
    return true;
}

bool token_to_string(mstring_t* out, token_t value)
{
    // At most 13 digits come out; a zero digit ends the text. Values of 38^12 and above
    // (no text gives one) print their lowest 13 digits.
    char text[TOKEN_LENGTH_MAX + 2];
    unsigned length = 0;
    value &= ~(token_t(1) << 63);
    for (unsigned i = 0; i <= TOKEN_LENGTH_MAX; ++i) {
        unsigned digit = static_cast<unsigned>(value % 38);
        value /= 38;
        if (digit == 0)
            break;
        text[length++] = TOKEN_DIGITS[digit];
    }
    text[length] = 0;
    return out->copy(string(text));
}

bool is_valid_token(const string& text)
{
    const char* s = text.c_str();
    unsigned i = 0;
    for (; s[i] != 0; ++i) {
        if (i == TOKEN_LENGTH_MAX || token_digit(s[i]) == 0)
            return false;
    }
    return true;
}

}  // namespace morva
