// argument splitting: a text cut into at most 128 words with quotes, escapes and cvar expansion
#pragma once
#include <cstdint>

namespace morva {

constexpr unsigned ARG_MAX_WORDS = 128;
// The words and their terminators share this many bytes.
constexpr unsigned ARG_BUFFER_SIZE = 2048;
// Names after '$' keep at most this many characters.
constexpr unsigned ARG_NAME_MAX = 31;

// Splits a line into words. Separators (a blank separator also matches a tab) end a word
// outside quotes; '...' and "..." group text into a word and may stand inside one; a
// backslash takes the next character literally except inside single quotes; with
// expansion, $NAME or ${NAME} outside single quotes becomes the current text of the
// cvar NAME, and nothing when there is no such cvar.
class arg_t {
public:
    arg_t() {}

    // Splits length characters of text (all of it when length is negative). False when a
    // 129th word would start or the words would need more than 2048 bytes; the words
    // found so far stay.
    bool do_separate(const char* text, char separator, int length, bool expand);

    unsigned count() const { return m_count; }
    // Word i; the empty text past the count.
    const char* word(unsigned i) const { return i < m_count ? m_words[i] : ""; }
    const char* operator[](unsigned i) const { return word(i); }

private:
    char m_buffer[ARG_BUFFER_SIZE];
    const char* m_words[ARG_MAX_WORDS];
    uint32_t m_count = 0;
};

}  // namespace morva
