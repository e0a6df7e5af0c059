// definition text: the scanner with its include stack
#include "mvshared/def/def_scanner.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"

namespace morva {

namespace {

// Splits definition text into tokens, one for each call of next(), which skips blanks and comments
// and leaves strings and names to scan_string() and scan_name(). Input is a stack: m_inputs[0] is
// the caller's text, and include() pushes a loaded file that next() pops and frees at its end,
// resuming the including text where it stopped. The functions share m_token, which the following
// next() overwrites, so a caller that needs the text longer must copy it. An unterminated string
// or too deep an include empties the whole stack through end_input(), after which next() returns
// DEF_TOKEN_END.
bool is_name_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '(' || c == ')';
}

// Longest include name the directive takes.
constexpr unsigned INCLUDE_NAME_MAX = 63;

}  // namespace

// The text and the directory are kept as pointers, so both must outlive the scanner. The source
// name is copied, as it serves both messages and the check for include cycles.
def_scanner_t::def_scanner_t(const char* directory, const char* source, const char* text, unsigned length)
    : m_directory(directory)
{
    input_t& top = m_inputs[0];
    top.owned = nullptr;
    top.at = text;
    top.end = text + length;
    top.line = 1;
    snprintf(top.name, sizeof top.name, "%s", source);
    m_token[0] = 0;
}

def_scanner_t::~def_scanner_t()
{
    close_includes();
}

// Gives 0 beyond the end of the current input, so a token that needs a second character is never
// completed from the including text.
char def_scanner_t::peek(unsigned ahead) const
{
    const input_t& in = m_inputs[m_depth];
    return in.at + ahead < in.end ? in.at[ahead] : 0;
}

void def_scanner_t::close_includes()
{
    // Stops at depth 0 because that text belongs to the caller.
    while (m_depth > 0) {
        delete[] m_inputs[m_depth].owned;
        --m_depth;
    }
}

void def_scanner_t::end_input()
{
    close_includes();
    // With the stack back at depth 0 and nothing left to read, each later next() returns
    // DEF_TOKEN_END.
    m_inputs[0].at = m_inputs[0].end;
}

def_token_t def_scanner_t::next()
{
    m_token_length = 0;
    m_token[0] = 0;
    for (;;) {
        if (at_end()) {
            if (m_depth == 0)
                return DEF_TOKEN_END;
            // The included text is done: scanning resumes in the including text.
            delete[] m_inputs[m_depth].owned;
            --m_depth;
            continue;
        }
        // Taken anew on each pass, since an include or the end of one changes m_depth.
        input_t& in = m_inputs[m_depth];
        char c = *in.at;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++in.at;
        } else if (c == '\n') {
            ++in.at;
            ++in.line;
        } else if (c == '#' || (c == '/' && peek(1) == '/')) {
            // Stops before the newline, so that the branch above still counts the line.
            while (in.at < in.end && *in.at != '\n')
                ++in.at;
        } else if (c == '"') {
            ++in.at;
            return scan_string();
        } else if (c == '/' && is_name_char(peek(1))) {
            ++in.at;
            // The slash stays in the token: "/a.b" is returned with it and counts towards the
            // length limit in scan_name().
            m_token[m_token_length++] = '/';
            return scan_name(DEF_TOKEN_ROOTED_NAME);
        } else if (is_name_char(c)) {
            return scan_name(DEF_TOKEN_NAME);
        } else if (c == '{' || c == '}' || c == ':' || c == '.') {
            ++in.at;
            m_token[0] = c;
            m_token[1] = 0;
            m_token_length = 1;
            return c == '{' ? DEF_TOKEN_OPEN : c == '}' ? DEF_TOKEN_CLOSE : c == ':' ? DEF_TOKEN_COLON : DEF_TOKEN_DOT;
        } else if (c == '@' && size_t(in.end - in.at) >= 8 && memcmp(in.at, "@include", 8) == 0) {
            // Moves past the directive before the call, as include() expects to start right after
            // it.
            in.at += 8;
            include();
        } else {
            ++in.at;
            error("[def scan] %s:%d unknown token : '%c'", in.name, in.line, c);
        }
    }
}

// Called with the opening quote already consumed. A string may span lines but not inputs.
// Characters beyond DEF_STRING_MAX - 1 are dropped up to the closing quote and reported once, so
// scanning goes on behind the string with the shortened value.
def_token_t def_scanner_t::scan_string()
{
    input_t& in = m_inputs[m_depth];
    bool reported = false;
    while (in.at < in.end) {
        char c = *in.at++;
        if (c == '"') {
            m_token[m_token_length] = 0;
            return DEF_TOKEN_STRING;
        }
        // A backslash keeps a following quote or backslash as a plain character; any
        // other backslash stands for itself.
        if (c == '\\' && in.at < in.end && (*in.at == '"' || *in.at == '\\'))
            c = *in.at++;
        if (c == '\n')
            ++in.line;
        if (m_token_length + 1 < DEF_STRING_MAX) {
            m_token[m_token_length++] = c;
        } else if (!reported) {
            reported = true;
            error("[def scan] %s:%d string length exceeds buffer size (%zu bytes)", in.name, in.line,
                  size_t(DEF_STRING_MAX));
        }
    }
    error("[def scan] %s:%d unterminated string constant", in.name, in.line);
    end_input();
    m_token[0] = 0;
    m_token_length = 0;
    return DEF_TOKEN_END;
}

def_token_t def_scanner_t::scan_name(def_token_t kind)
{
    input_t& in = m_inputs[m_depth];
    for (;;) {
        while (in.at < in.end && is_name_char(*in.at)) {
            // Characters over the limit are consumed but not stored, so the rest of a long name
            // does not turn into a second token.
            if (m_token_length < DEF_NAME_MAX)
                m_token[m_token_length++] = *in.at;
            ++in.at;
        }
        // A dot continues the name only when a name character follows it.
        if (in.at + 1 < in.end && *in.at == '.' && is_name_char(in.at[1])) {
            if (m_token_length < DEF_NAME_MAX)
                m_token[m_token_length++] = '.';
            // For "a.b." the first dot is taken into the name and the second is left, giving the
            // name "a.b" and then DEF_TOKEN_DOT.
            ++in.at;
            continue;
        }
        break;
    }
    m_token[m_token_length] = 0;
    // Keywords are matched as whole, unrooted names with exact case: "def.x" and "/def" remain
    // names.
    if (kind == DEF_TOKEN_NAME && strcmp(m_token, "def") == 0)
        return DEF_TOKEN_DEF;
    if (kind == DEF_TOKEN_NAME && strcmp(m_token, "extdefs") == 0)
        return DEF_TOKEN_EXTDEFS;
    return kind;
}

void def_scanner_t::include()
{
    input_t* in = &m_inputs[m_depth];
    while (in->at < in->end && (*in->at == ' ' || *in->at == '\t'))
        ++in->at;
    if (in->at >= in->end || *in->at != '"') {
        error("[def scan] %s:%d unknown token : '%s'", in->name, in->line, "@include");
        return;
    }
    ++in->at;
    char name[INCLUDE_NAME_MAX + 1];
    unsigned length = 0;
    bool too_long = false;
    // A name that is too long is still read to its closing quote, so that scanning can resume
    // after the directive.
    while (in->at < in->end && *in->at != '"') {
        if (*in->at == '\n')
            ++in->line;
        if (length < INCLUDE_NAME_MAX)
            name[length++] = *in->at;
        else
            too_long = true;
        ++in->at;
    }
    if (in->at >= in->end) {
        error("[def scan] %s:%d unterminated string constant", in->name, in->line);
        end_input();
        return;
    }
    // Must happen before the new input is pushed, because this position is where scanning resumes
    // once the included text ends.
    ++in->at;  // the closing quote
    name[length] = 0;
    if (too_long) {
        error("[def scan] %s:%d string length exceeds buffer size (%zu bytes)", in->name, in->line,
              size_t(INCLUDE_NAME_MAX + 1));
        return;
    }
    // m_inputs has DEF_INCLUDE_MAX + 1 entries with the outermost text at 0, so an include at this
    // depth would write past the array.
    if (m_depth >= DEF_INCLUDE_MAX) {
        error("[def scan] %s:%d include nested too deeply", in->name, in->line);
        end_input();
        return;
    }

    // Relative names are taken from the parse's directory, not the including file's.
    char path[sizeof in->name];
    // With directory "defs", "a.def" becomes "defs/a.def"; with an empty directory it becomes
    // "/a.def".
    int n = name[0] == '/' ? snprintf(path, sizeof path, "%s", name)
                           : snprintf(path, sizeof path, "%s/%s", m_directory, name);
    if (n < 0 || unsigned(n) >= sizeof path) {
        error("[def scan] %s:%d can't load : %s", in->name, in->line, name);
        return;
    }
    // Compares only with the inputs that are open now, so a file may be included twice in a row
    // but not from within itself.
    for (unsigned i = 0; i <= m_depth; ++i)
        if (strcmp(m_inputs[i].name, path) == 0) {
            error("[def scan] %s:%d include cycle : %s", in->name, in->line, path);
            return;
        }

    auto_ptr_t<file_t> file = fs_open(path, FS_REALM_UFS);
    uint64_t size = file ? file->size() : 0;
    char* text = file && size < UINT32_MAX ? new (std::nothrow) char[size + 1] : nullptr;
    // An empty file is accepted without a read; next() finds it at its end and pops it at once.
    if (!text || (size && !file->block_read(text, uint32_t(size), 0))) {
        delete[] text;
        error("[def scan] %s:%d can't load : %s", in->name, in->line, path);
        return;
    }
    // From here the stack owns the text, and next() or close_includes() frees it.
    input_t& included = m_inputs[++m_depth];
    included.owned = text;
    included.at = text;
    included.end = text + size;
    included.line = 1;
    snprintf(included.name, sizeof included.name, "%s", path);
}

}  // namespace morva
