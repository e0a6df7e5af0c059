// bounded text cursor: reads words, numbers, quoted strings and marks from a byte view, knowing line and column
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

// A run of bytes inside the text the cursor reads; not terminated.
struct text_view_t {
    const char* data = "";
    size_t length = 0;

    bool empty() const { return length == 0; }
    // True when the view holds exactly the word (letters compared with case).
    bool equals(const char* word) const;
    // True when the view holds exactly the word, letters in any case.
    bool equals_nocase(const char* word) const;
    // Copies the view into a terminated buffer of the given size; false (buffer holds the
    // cut text) when it does not fit.
    bool copy_to(char* buffer, size_t size) const;
};

// Which comments skip_blanks passes over.
enum text_comment_flags_t : uint32_t {
    TEXT_COMMENT_HASH = 0x1,    // "#" to the end of the line
    TEXT_COMMENT_SLASH = 0x2,   // "//" to the end of the line
    TEXT_COMMENT_BLOCK = 0x4,   // "/*" to "*/"
    TEXT_COMMENT_SEMI = 0x8,    // ";" to the end of the line
};

// The cursor over a text of known length. Every read checks the end first, so a reader
// built on it can never read past the data, whatever the data holds. Lines count line
// feeds from 1, columns count bytes from 1 within the line.
class text_cursor_t {
public:
    text_cursor_t(const char* text, size_t length, uint32_t comments = TEXT_COMMENT_HASH | TEXT_COMMENT_SLASH)
        : m_begin(text), m_pos(text), m_end(text + length), m_comments(comments) {}

    bool at_end() const { return m_pos >= m_end; }
    // The byte ahead of the cursor, or 0 past the end.
    char peek(size_t ahead = 0) const { return size_t(m_end - m_pos) > ahead ? m_pos[ahead] : 0; }
    const char* pos() const { return m_pos; }
    size_t offset() const { return size_t(m_pos - m_begin); }
    size_t remaining() const { return size_t(m_end - m_pos); }
    uint32_t line() const { return m_line; }
    uint32_t column() const { return uint32_t(m_pos - m_line_start) + 1; }

    // Moves count bytes on (never past the end), counting lines.
    void advance(size_t count);
    // Skips spaces, tabs, carriage returns, line feeds and the comments chosen at
    // construction. An unterminated block comment ends with the text.
    void skip_blanks();
    // Skips spaces and tabs only, so a reader of line-based text stays on its line.
    void skip_spaces();
    // Moves past the rest of the line and its line feed.
    void skip_line();
    // True when the cursor stands at a line feed, a carriage return, a line comment or the end.
    bool at_line_end() const;

    // Skips blanks; true and moves past it when the next byte is the mark.
    bool take_mark(char mark);
    // Skips blanks; true and moves past it when the text starts with the word (with case)
    // and the word is not followed by a word character.
    bool take_keyword(const char* word);
    // Skips blanks and reads a word: a letter or underscore, then letters, digits,
    // underscores and any byte of extra (for names such as "wheel.f0" or "a-b").
    bool read_word(text_view_t& word, const char* extra = nullptr);
    // Skips blanks and reads a run of bytes up to a blank or the end.
    bool read_token(text_view_t& token);
    // Skips blanks and reads a double-quoted string; the escapes \" \\ \n \t are kept in
    // the view as written (see unescape). False, with nothing taken, at anything but a
    // quote or when the string is not closed on its line.
    bool read_quoted(text_view_t& text);
    // Skips blanks and reads an integer: optional sign, decimal digits or "0x" and hex
    // digits. False, with nothing taken, when no number starts here or it overflows 64 bits.
    bool read_int(int64_t& value);
    // As read_int, limited to the 32-bit range (out-of-range values are refused).
    bool read_int32(int32_t& value);
    bool read_uint32(uint32_t& value);
    // Skips blanks and reads a real: optional sign, digits, an optional fraction and
    // exponent ("1", "-0.5", ".25", "3e2"). False, with nothing taken, when none starts here.
    bool read_double(double& value);
    bool read_float(float& value);

private:
    bool is_comment_start() const;

    const char* m_begin;
    const char* m_pos;
    const char* m_end;
    const char* m_line_start = m_begin;
    uint32_t m_line = 1;
    uint32_t m_comments;
};

// Copies length bytes of text into a terminated buffer of the given size, cut to fit;
// false when they were cut (or the size is 0, which leaves the buffer alone).
bool text_copy(char* buffer, size_t size, const char* text, size_t length);
template <size_t size>
bool text_copy(char (&buffer)[size], const char* text, size_t length)
{
    return text_copy(buffer, size, text, length);
}

// Copies a quoted string's view into a terminated buffer, turning \" \\ \n \t into their
// bytes (another backslash stays as written). False when it does not fit.
bool text_unescape(const text_view_t& text, char* buffer, size_t size);

}  // namespace morva
