// data tools: line-based text sources read through the core's bounded cursor, with "tool: FILE:LINE: what" reports
#pragma once
#include <cstdint>
#include <string>

#include "mvcore/strings/text_cursor.h"

namespace morva::datagen {

// A source of lines "key argument ...", blank lines and "#" comments ignored. Every reader
// reports its failure once as "<tool>: <file>:<line>: <what>" on the standard error and
// returns false; a tool that meets a failure writes nothing and exits 1.
class gen_source_t {
public:
    gen_source_t(const char* tool, const char* path) : m_tool(tool), m_path(path) {}

    // Reads the whole file; false, reported, when it cannot be read.
    bool load();
    // Moves to the next line that holds a key and reads the key (a word). False at the
    // end of the text, or (reported) when a line does not start with a word.
    bool next_line(text_view_t& key);
    // The line of the last key.
    uint32_t line() const { return m_line; }

    // True while another argument follows on the line.
    bool more() const;
    // Reads a name: a letter or underscore, then letters, digits, underscores, "-" and ".".
    bool name(text_view_t& out, const char* what);
    // Reads a word (letters, digits and underscores) and finds it among the choices, a
    // null-terminated list; its index in index.
    bool choice(const char* const* choices, unsigned& index, const char* what);
    // Reads a run of bytes up to a blank (a path, a colour).
    bool token(text_view_t& out, const char* what);
    // Reads an integer in [min, max].
    bool integer(int64_t& value, int64_t min, int64_t max, const char* what);
    // Reads a real number ("2", "-0.5", ".25", "3e2") in [min, max].
    bool number(double& value, double min, double max, const char* what);
    // True at the end of the line; else reports the word left over.
    bool end_line();

    // Reports "<tool>: <file>:<line of the last key>: <what>" and returns false.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Reports "<tool>: <file>: <what>" (no line) and returns false.
    bool fail_file(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::string& path() const { return m_path; }
    // Whether a failure was reported (next_line also ends the text on one).
    bool failed() const { return m_failed; }

private:
    bool need_argument(const char* what);

    const char* m_tool;
    std::string m_path;
    std::string m_text;
    text_cursor_t m_cursor{"", 0, TEXT_COMMENT_HASH};
    uint32_t m_line = 1;
    bool m_failed = false;
};

// The text of a view as a string.
inline std::string text_of(const text_view_t& view) { return std::string(view.data, view.length); }

}  // namespace morva::datagen
