// unit text scanner: blanks, comments, @include lines and located reports
#include "mvcore/units/unit_scanner.h"

#include <cinttypes>
#include <cstring>
#include <new>

#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/v_path.h"
#include "mvcore/units/unit_scanner_source.h"

namespace morva {

using namespace unit_scan;

unit_scanner_t::unit_scanner_t(const string& file_name, fs_realm_t realm, const char* data, uint32_t size)
    : m_file_name(file_name), m_realm(realm)
{
    m_top = new source_t(nullptr, file_name, data ? data : "", data ? size : 0, nullptr);
    m_depth = 1;
    m_bytes = data ? size : 0;
}

unit_scanner_t::~unit_scanner_t()
{
    while (m_top)
        pop_source();
}

void unit_scanner_t::pop_source()
{
    source_t* s = m_top;
    m_top = s->parent;
    m_depth--;
    delete s;
}

void unit_scanner_t::report_location() const
{
    if (!m_top || m_closed) {
        error("[unit] File '%s':", m_file_name.c_str());
        return;
    }
    error("[unit] File '%s', line %u:", m_top->name.c_str(), m_top->line);
    for (const source_t* s = m_top; s->parent; s = s->parent)
        error("Included at '%s', line %u:", s->parent->name.c_str(), s->include_line);
}

void unit_scanner_t::location_text(mstring_t* out) const
{
    if (!m_top || m_closed)
        out->printf("file '%s'", m_file_name.c_str());
    else
        out->printf("file '%s', line %u", m_top->name.c_str(), m_top->line);
}

// The text the report shows as found: a quoted text, a word, or one character.
void unit_scanner_t::found_text(mstring_t* out) const
{
    out->copy(string::EMPTY);
    if (at_end())
        return;
    const char* p = m_top->pos;
    const char* e = m_top->end;
    const char* q = p + 1;
    if (*p == '"') {
        while (q < e && *q != '"' && *q != '\n')
            q++;
        if (q < e && *q == '"')
            q++;
    } else if (is_name(*p) || *p == '&' || *p == '+' || *p == '-') {
        while (q < e && (is_name(*q) || *q == '+' || *q == '-'))
            q++;
    }
    // Cut very long texts: the report needs the start only.
    size_t n = static_cast<size_t>(q - p);
    if (n > 64)
        n = 64;
    out->copy(string(p), 0, 0, static_cast<unsigned>(n));
    // Zero bytes inside the data end the text early; that is enough for a report.
}

void unit_scanner_t::report_found(const char* what, const string& found) const
{
    report_location();
    error("Expecting %s, found '%s'", what, found.c_str());
}

void unit_scanner_t::report_expecting(const char* what) const
{
    string_fixed_t<80> found;
    found_text(&found);
    report_found(what, found);
}

// A comment that starts at the position: "//" or "#" up to and including a line feed,
// "/*" up to its first "*/". One without its end is not a comment.
bool unit_scanner_t::comment_ends_here()
{
    const char* p = m_top->pos;
    const char* e = m_top->end;
    if (*p == '#' || (*p == '/' && p + 1 < e && p[1] == '/')) {
        const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(e - p)));
        if (!lf)
            return false;
        m_top->pos = lf + 1;
        m_top->line++;
        return true;
    }
    if (*p == '/' && p + 1 < e && p[1] == '*') {
        unsigned lines = 0;
        for (const char* q = p + 2; q + 1 < e; q++) {
            if (*q == '\n')
                lines++;
            else if (*q == '*' && q[1] == '/') {
                m_top->pos = q + 2;
                m_top->line += lines;
                return true;
            }
        }
        return false;
    }
    return false;
}

// Past the blanks skip_blanks passes inline: comments, @include lines and the ends of
// files.
bool unit_scanner_t::skip_blanks_rest()
{
    for (;;) {
        if (!m_top)
            return true;
        if (at_end()) {
            // The end of an included file continues the file that included it.
            if (!m_top->parent)
                return true;
            pop_source();
            continue;
        }
        char c = *m_top->pos;
        if (is_blank(c)) {
            m_top->pos++;
        } else if (c == '\n') {
            m_top->pos++;
            m_top->line++;
        } else if (c == '#' || c == '/') {
            if (!comment_ends_here())
                return true;
        } else if (c == '@') {
            const char* p = m_top->pos;
            // Only at the very start of a line.
            if (p != m_top->start && p[-1] != '\n')
                return true;
            if (!keyword_at(p, static_cast<size_t>(m_top->end - p), "@include"))
                return true;
            if (!include_line())
                return false;
        } else {
            return true;
        }
    }
}

// An @include line at the position: "@include", blanks, a name in double quotes,
// blanks and the line feed. A malformed line is reported and skipped; the end of the
// file inside the line, and a file that cannot be included, fail the scan.
bool unit_scanner_t::include_line()
{
    source_t* s = m_top;
    unsigned line = s->line;
    const char* e = s->end;
    s->pos += 8;
    const char* name = nullptr;
    size_t name_length = 0;
    bool well_formed = s->pos < e && is_blank(*s->pos);
    while (s->pos < e && is_blank(*s->pos))
        s->pos++;
    if (well_formed && s->pos < e && *s->pos == '"') {
        const char* q = s->pos + 1;
        while (q < e && *q != '"' && *q != '\n')
            q++;
        if (q < e && *q == '"') {
            name = s->pos + 1;
            name_length = static_cast<size_t>(q - name);
            s->pos = q + 1;
            while (s->pos < e && is_blank(*s->pos))
                s->pos++;
        } else {
            well_formed = false;
        }
    }
    if (s->pos >= e) {
        report_expecting("include file name");
        return false;
    }
    if (!well_formed || !name || *s->pos != '\n') {
        report_expecting("include file name");
        const char* lf = static_cast<const char*>(memchr(s->pos, '\n', static_cast<size_t>(e - s->pos)));
        if (!lf) {
            s->pos = e;
            return false;
        }
        s->pos = lf + 1;
        s->line++;
        return true;
    }
    s->pos++;
    s->line++;
    string_dyn_t<> included;
    included.copy(string(name), 0, 0, static_cast<unsigned>(name_length));
    // The name ends at its closing quote even when it holds a zero byte.
    if (included.length() != name_length) {
        report_location();
        error("Failed to open the file '%s'.", included.c_str());
        return false;
    }
    return push_include(included, line);
}

// The names of the open files from the top file down to source, joined by arrows.
void unit_scanner_t::append_chain(mstring_t* out, const source_t* source)
{
    if (source->parent) {
        append_chain(out, source->parent);
        out->append(" -> ");
    }
    out->append(source->name);
}

bool unit_scanner_t::push_include(const string& name, unsigned include_line)
{
    string_dyn_t<> path;
    if (name[0] == '/') {
        if (m_realm != FS_REALM_UFS) {
            report_location();
            error("Could not include a file, absolute paths are forbidden: '%s'.", name.c_str());
            return false;
        }
        path.copy(name);
    } else {
        path.copy(m_top->name);
        v_change_filename(&path, name);
    }
    // A file that is being read already would include itself again and again.
    for (const source_t* s = m_top; s; s = s->parent) {
        if (strcmp(s->name.c_str(), path.c_str()) != 0)
            continue;
        string_dyn_t<> chain;
        append_chain(&chain, m_top);
        chain.append(" -> ");
        chain.append(path);
        report_location();
        error("Could not include the file '%s', it is being included already: %s.", path.c_str(), chain.c_str());
        return false;
    }
    if (m_depth >= UNIT_INCLUDE_DEPTH_MAX) {
        report_location();
        error("Could not include the file '%s', includes are nested deeper than %u files.", path.c_str(),
              UNIT_INCLUDE_DEPTH_MAX);
        return false;
    }
    auto_ptr_t<file_t> file(fs_open(path, m_realm));
    if (!file) {
        report_location();
        error("Failed to open the file '%s'.", path.c_str());
        return false;
    }
    uint64_t size = file->size();
    if (size > 0xFFFFFFFEu) {
        report_location();
        error("[unit] Error while reading units from file '%s'. (Size %" PRIu64 " too big!)", path.c_str(), size);
        return false;
    }
    uint32_t n = static_cast<uint32_t>(size);
    char* data = new (std::nothrow) char[n + 2];
    if (!data) {
        report_location();
        error("[unit] Error while reading units from file '%s'.", path.c_str());
        return false;
    }
    if (n > 0 && !file->read(data, n)) {
        delete[] data;
        report_location();
        error("[unit] Error while reading units from file '%s'.", path.c_str());
        return false;
    }
    data[n] = data[n + 1] = 0;
    source_t* s = new source_t(m_top, path, data, n, data);
    s->include_line = include_line;
    m_top = s;
    m_depth++;
    m_bytes += n;
    return true;
}

bool unit_scanner_t::report_end()
{
    report_location();
    error("Unexpected end of file.");
    return false;
}

bool unit_scanner_t::scan_eof()
{
    if (!skip_blanks())
        return false;
    if (!at_end()) {
        report_expecting("end of file");
        return false;
    }
    m_closed = true;
    return true;
}

}  // namespace morva
