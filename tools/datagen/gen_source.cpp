// data tools: line-based text sources read through the core's bounded cursor, with "tool: FILE:LINE: what" reports
#include "tools/datagen/gen_source.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace morva::datagen {

// Reads a text source into memory and walks it line by line with one cursor that the readers
// share. After load, a caller loops on next_line for a key, calls readers for its arguments, then
// end_line, which moves past the line; without that step next_line would take a leftover argument
// as the next key. Failed readers report through fail, which sets a lasting flag, so failed()
// tells a bad key from the normal end of the text.
bool gen_source_t::load()
{
    FILE* file = fopen(m_path.c_str(), "rb");
    if (!file)
        return fail_file("cannot be read");
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        m_text.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error, so the stream is asked which it
    // was, before fclose ends its use.
    const bool failed = ferror(file);
    fclose(file);
    if (failed)
        return fail_file("cannot be read");
    // Set only once the text is complete, since an append can move the string's buffer.
    m_cursor = text_cursor_t(m_text.data(), m_text.size(), TEXT_COMMENT_HASH);
    return true;
}

bool gen_source_t::next_line(text_view_t& key)
{
    for (;;) {
        m_cursor.skip_spaces();
        if (m_cursor.at_end())
            return false;
        if (!m_cursor.at_line_end())
            break;
        m_cursor.skip_line();
    }
    // Taken before the key is read, so a bad key is reported on its own line; it keeps this value
    // after end_line moves on.
    m_line = m_cursor.line();
    if (!m_cursor.read_word(key)) {
        text_view_t what;
        m_cursor.read_token(what);
        fail("'%.*s' is not a key", int(what.length), what.data);
        return false;
    }
    return true;
}

bool gen_source_t::more() const
{
    // Blanks are skipped on a copy, so the shared cursor stays where it is.
    text_cursor_t ahead = m_cursor;
    ahead.skip_spaces();
    return !ahead.at_line_end();
}

bool gen_source_t::need_argument(const char* what)
{
    m_cursor.skip_spaces();
    if (m_cursor.at_line_end())
        return fail("%s is missing", what);
    return true;
}

bool gen_source_t::name(text_view_t& out, const char* what)
{
    if (!need_argument(what))
        return false;
    const text_cursor_t start = m_cursor;
    // The word must also end at a blank or the line's end; otherwise the cursor goes back and the
    // report quotes the whole token.
    if (m_cursor.read_word(out, "-.") && (m_cursor.at_line_end() || m_cursor.peek() == ' ' || m_cursor.peek() == '\t'))
        return true;
    m_cursor = start;
    m_cursor.read_token(out);
    return fail("'%.*s' is not a %s", int(out.length), out.data, what);
}

bool gen_source_t::choice(const char* const* choices, unsigned& index, const char* what)
{
    text_view_t word;
    if (!token(word, what))
        return false;
    // The list must end in a null pointer: with "a", "b", null, the word "b" gives index 1, and an
    // unknown word leaves index at 2.
    for (index = 0; choices[index]; ++index)
        if (word.equals(choices[index]))
            return true;
    std::string known;
    for (unsigned i = 0; choices[i]; ++i)
        known += std::string(i ? ", " : "") + choices[i];
    return fail("unknown %s '%.*s' (one of %s)", what, int(word.length), word.data, known.c_str());
}

bool gen_source_t::token(text_view_t& out, const char* what)
{
    if (!need_argument(what))
        return false;
    return m_cursor.read_token(out);
}

bool gen_source_t::integer(int64_t& value, int64_t min, int64_t max, const char* what)
{
    if (!need_argument(what))
        return false;
    text_cursor_t start = m_cursor;
    if (!m_cursor.read_int(value)) {
        text_view_t word;
        m_cursor.read_token(word);
        return fail("%s '%.*s' is not a whole number", what, int(word.length), word.data);
    }
    if (value < min || value > max) {
        m_cursor = start;
        return fail("%s %lld is outside %lld to %lld", what, (long long)value, (long long)min, (long long)max);
    }
    return true;
}

bool gen_source_t::number(double& value, double min, double max, const char* what)
{
    if (!need_argument(what))
        return false;
    const text_cursor_t start = m_cursor;
    if (!m_cursor.read_double(value) || !(m_cursor.at_line_end() || m_cursor.peek() == ' ' || m_cursor.peek() == '\t')) {
        m_cursor = start;
        text_view_t word;
        m_cursor.read_token(word);
        return fail("%s '%.*s' is not a number", what, int(word.length), word.data);
    }
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(value >= min && value <= max)) {
        m_cursor = start;
        return fail("%s %g is outside %g to %g", what, value, min, max);
    }
    return true;
}

bool gen_source_t::end_line()
{
    m_cursor.skip_spaces();
    if (!m_cursor.at_line_end()) {
        text_view_t word;
        m_cursor.read_token(word);
        return fail("unexpected '%.*s' at the end of the line", int(word.length), word.data);
    }
    m_cursor.skip_line();
    return true;
}

bool gen_source_t::fail(const char* format, ...)
{
    // Returning false lets a reader report and fail in one return statement.
    m_failed = true;
    fprintf(stderr, "%s: %s:%u: ", m_tool, m_path.c_str(), m_line);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    return false;
}

bool gen_source_t::fail_file(const char* format, ...)
{
    m_failed = true;
    fprintf(stderr, "%s: %s: ", m_tool, m_path.c_str());
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    return false;
}

}  // namespace morva::datagen
