// text parser: lines, tokens, numbers, vectors, strings and blocks read from a text in memory
#pragma once

namespace morva {

// Reads a text held by the caller (it is never owned or changed). Whitespace is space,
// tab, carriage return and line feed; only line feeds count lines. A comment runs from
// "#" to the end of its line. Every reading operation first remembers the position and
// line so that undo_read can return to them.
class text_parser_t {
public:
    text_parser_t() {}

    // Reads data of size bytes from its start, past any leading whitespace.
    void set_buffer(const void* data, unsigned size);
    // Back to the start of the text (no whitespace skipped), line 0.
    void reset();

    // Skips whitespace and comments, counting line feeds.
    void skip_whitespace();
    // Skips spaces and tabs only.
    void skip_spaces();
    // Moves to the next line feed (not past it).
    void skip_line();

    // The next byte, or -1 at the end.
    int read_char();
    // Copies the rest of the line (at most max characters) into out, which holds max + 1
    // bytes, and moves past the line feed. A line cut at max characters goes on with its
    // first character that did not fit at the next read. Returns the length.
    unsigned read_one_line(char* out, unsigned max);
    // The next line of a command script: leading blanks skipped, cut at the first "#"
    // outside double quotes, blank and comment-only lines skipped, trailing blanks
    // removed. 0 means the text is exhausted.
    unsigned read_line(char* out, unsigned max);
    // The next whitespace-separated token of at most max characters; 0 at the end.
    unsigned read_token(char* out, unsigned max);

    // count integers in base (0 detects it: a leading 0 is octal, 0x hexadecimal); each
    // token must convert whole. Returns count, 0 for count below 1, -1 on failure (the
    // values read before stay stored).
    int read_int(int* out, int count, int base);
    // count reals; count (or count itself below 1), or -1.
    int read_float(float* out, int count);
    // "<" then between min and max reals then ">", each a token of its own; the number
    // of values or -1.
    int read_vector(float* out, int min, int max);
    // A quoted or bare string into out of max bytes, always terminated. With delimiter 0
    // an opening single or double quote chooses the delimiter, otherwise a space, which
    // stands for any whitespace. A backslash takes the next character literally when the
    // delimiter is a space or a double quote. A string longer than max - 1 characters is
    // cut, the rest up to the delimiter skipped. Returns the length, 0 when a space
    // delimiter meets whitespace, -1 when the text ends before the delimiter.
    int read_string(char* out, int max, char delimiter);

    // Skips past the "}" that closes a block whose "{" was already read; false when the
    // text ends first.
    bool skip_block();
    // The bytes skip_block would pass (0 when it would fail); the position stays.
    unsigned measure_block();

    // Returns to the position and line before the last read.
    void undo_read();
    bool finished_reading() const { return m_pos >= m_end; }
    int report_current_line() const { return m_line; }
    const char* report_parse_ptr() const { return m_pos; }

private:
    void save_undo()
    {
        m_undo_pos = m_pos;
        m_undo_line = m_line;
    }
    bool at_end() const { return m_pos >= m_end; }
    unsigned one_line(char* out, unsigned max);
    unsigned token(char* out, unsigned max, bool* cut = nullptr);
    bool float_token(float* out);
    bool block();

    unsigned m_size = 0;
    const char* m_start = "";
    const char* m_pos = m_start;
    const char* m_end = m_start;
    int m_line = 0;
    const char* m_undo_pos = m_start;
    int m_undo_line = 0;
};

}  // namespace morva
