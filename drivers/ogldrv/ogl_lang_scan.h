// OpenGL driver: what the scanners of the text shader languages share: the cursor over the text, tokens and the located syntax report
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/strings/text_cursor.h"

namespace morva {

// One token of a shader language: its kind (0 at the end of the text), the GL value or
// integer it stands for, its number as a real, and where it was found.
struct ogl_lang_token_t {
    int32_t kind = 0;
    int32_t value = 0;
    float real = 0.0f;
    const char* text = "";
    uint32_t length = 0;
    int32_t line = 1;
};

// A word of a language's keyword table: its text (compared without regard to case), the
// token kind and value it gives.
struct ogl_lang_word_t {
    const char* text;
    int32_t kind;
    int32_t value;
};

// The cursor over a program's text, the core's bounded cursor with what the shader
// languages add. Blanks are spaces, tabs, carriage returns and line feeds (which count
// lines); "#" and "//" start a comment that ends with the line or the text.
class ogl_lang_cursor_t {
public:
    ogl_lang_cursor_t(const char* text, size_t length) : m_text(text, length, TEXT_COMMENT_HASH | TEXT_COMMENT_SLASH) {}

    void skip_blanks() { m_text.skip_blanks(); }
    // Skips blanks and comments and gives an empty token located at the cursor (kind 0,
    // the end, when the text is used up).
    ogl_lang_token_t start_token();
    bool at_end() const { return m_text.at_end(); }
    char peek(size_t ahead = 0) const { return m_text.peek(ahead); }
    const char* pos() const { return m_text.pos(); }
    int32_t line() const { return int32_t(m_text.line()); }
    void advance(size_t count) { m_text.advance(count); }
    // True when the text at the cursor starts with the word, letters in any case.
    bool starts_with(const char* word) const;
    // Moves past the word when the text at the cursor starts with it (letters in any case).
    bool skip_text(const char* word);
    // The length of the word at the cursor: letters, digits and underscores (0 when the
    // cursor is not at a letter or underscore).
    size_t word_length() const;
    // The length of the number at the cursor: an optional sign, digits, and for a real a
    // "." with optional digits; with leading_dot a real may also start at its ".". Sets
    // is_real; 0 when no number starts here.
    size_t number_length(bool leading_dot, bool* is_real) const;

    // The take functions give the token the text at the cursor and move past it; each
    // returns true so a scan can end with it.
    // The token is of the kind and value given, length characters long.
    bool take(ogl_lang_token_t& token, int32_t kind, int32_t value, size_t length);
    // The token is the number of the length number_length gave: a real of real_kind, or an
    // integer of integer_kind with its value (and the same as a real).
    bool take_number(ogl_lang_token_t& token, size_t length, bool is_real, int32_t integer_kind, int32_t real_kind);
    // The token is the one-character mark at the cursor, of the kind at the mark's place in
    // kinds; false (nothing taken) when the character is none of the marks.
    bool take_mark(ogl_lang_token_t& token, const char* marks, const int32_t* kinds);

private:
    text_cursor_t m_text;
};

// The keyword of the table the text names (letters in any case, whole text), or null.
const ogl_lang_word_t* ogl_lang_find(const ogl_lang_word_t* table, size_t count, const char* text, size_t length);
template <size_t n>
const ogl_lang_word_t* ogl_lang_find(const ogl_lang_word_t (&table)[n], const char* text, size_t length)
{
    return ogl_lang_find(table, n, text, length);
}
// An integer token's value, read with automatic base (a leading 0 makes it octal),
// saturated to 32 bits.
int32_t ogl_lang_integer(const char* text, size_t length);
float ogl_lang_real(const char* text, size_t length);
// Reports "<prefix> <what> in (<name>) at line <n> - token [<text>]".
void ogl_lang_report(const char* prefix, const char* what, const char* name, const ogl_lang_token_t& token);

}  // namespace morva
