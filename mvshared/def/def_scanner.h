// definition text: the scanner with its include stack
#pragma once
#include <cstdint>

#include "mvshared/def/def_obj.h"
#include "mvshared/def/def_parse.h"

namespace morva {

enum def_token_t {
    DEF_TOKEN_END,
    DEF_TOKEN_STRING,
    DEF_TOKEN_NAME,
    DEF_TOKEN_ROOTED_NAME,
    DEF_TOKEN_DEF,
    DEF_TOKEN_EXTDEFS,
    DEF_TOKEN_OPEN,   // {
    DEF_TOKEN_CLOSE,  // }
    DEF_TOKEN_COLON,
    DEF_TOKEN_DOT,  // accepted by no rule
};

// Reads tokens from a text and the files it includes. Problems other than an
// unterminated string or too deep includes are reported and skipped.
class def_scanner_t {
public:
    def_scanner_t(const char* directory, const char* source, const char* text, unsigned length);
    ~def_scanner_t();

    def_token_t next();
    // The text of the last token (a string's value, a name's characters).
    const char* text() const { return m_token; }
    unsigned text_length() const { return m_token_length; }
    // Where the scanner is, for messages.
    const char* source() const { return m_inputs[m_depth].name; }
    int line() const { return m_inputs[m_depth].line; }
    const char* directory() const { return m_directory; }

    def_scanner_t(const def_scanner_t&) = delete;
    def_scanner_t& operator=(const def_scanner_t&) = delete;

private:
    struct input_t {
        char* owned;  // the text of an included file
        const char* at;
        const char* end;
        int line;
        char name[256];
    };

    bool at_end() const { return m_inputs[m_depth].at >= m_inputs[m_depth].end; }
    char peek(unsigned ahead = 0) const;
    void close_includes();
    void end_input();
    def_token_t scan_string();
    def_token_t scan_name(def_token_t kind);
    void include();

    const char* m_directory;
    input_t m_inputs[DEF_INCLUDE_MAX + 1];
    unsigned m_depth = 0;
    char m_token[DEF_STRING_MAX];
    unsigned m_token_length = 0;
};

}  // namespace morva
