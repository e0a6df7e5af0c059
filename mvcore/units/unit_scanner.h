// unit text scanner: the items of a .vkt file, comments and @include lines, located error reports
#pragma once
#include <cstdint>

#include "mvcore/math/rotations.h"
#include "mvcore/math/vec.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/strings/string.h"
#include "mvcore/strings/text_cursor.h"

namespace morva {

// Includes nest at most this deep; a file already being included is refused by name.
constexpr unsigned UNIT_INCLUDE_DEPTH_MAX = 16;

// Index of an element line with empty brackets: append at the end.
constexpr uint32_t UNIT_SCAN_APPEND = 0xFFFFFFFFu;

// An enumeration value as written: a number or a symbol.
struct unit_scan_enum_t {
    bool is_symbol;
    int64_t value;
    string_dyn_t<> symbol;
};

// Reads one unit text file for the loader, one expected item at a time. Before each
// item it skips blanks, line feeds (counted), "//" and "#" comments (up to and including
// their line feed), "/*" block comments, and @include lines at the start of a line,
// which it replaces by the named file. A scan returns true with the item's value, or
// reports the location and what it expected and returns false.
class unit_scanner_t {
public:
    // Scans size bytes of data (the caller keeps them) of the file name read through
    // realm; includes are opened in the same realm.
    unit_scanner_t(const string& file_name, fs_realm_t realm, const char* data, uint32_t size);
    ~unit_scanner_t();
    unit_scanner_t(const unit_scanner_t&) = delete;
    unit_scanner_t& operator=(const unit_scanner_t&) = delete;

    bool scan_file_magic();
    bool scan_open();
    bool scan_colon();
    // A type name ("window" or "ui::window"); the closing brace gives the empty text.
    bool scan_type_name(mstring_t* out);
    // An attribute name; the closing brace gives the empty text.
    bool scan_attribute_name(mstring_t* out);
    // A bare name of letters, digits, underscores and dots, or one in double quotes.
    bool scan_unit_name(mstring_t* out, bool* quoted = nullptr);
    // The same three items as views into the data being read, without a copy. A view
    // holds until the next scan (the end of an included file frees its data).
    bool scan_type_name(text_view_t* out);
    bool scan_attribute_name(text_view_t* out);
    bool scan_unit_name(text_view_t* out, bool* quoted = nullptr);
    // The optional index part of an array attribute: none (the ":" is left), "[i]", or
    // "[]" which gives UNIT_SCAN_APPEND.
    bool scan_index(bool* present, uint32_t* index);
    // A bare word of letters, digits, underscores and dots, or a quoted text with escapes.
    bool scan_string(mstring_t* out, bool* quoted = nullptr);
    bool scan_int(int64_t* out);
    // Also "nil" and "nilu", which give all ones.
    bool scan_uint(uint64_t* out);
    bool scan_bool(bool* out);
    bool scan_real(float* out);
    bool scan_vec2(vec_t<float, 2>* out);
    bool scan_vec3(vec_t<float, 3>* out);
    bool scan_vec4(vec_t<float, 4>* out);
    // "(w; x, y, z)".
    bool scan_quat(quat_t* out);
    bool scan_enum(unit_scan_enum_t* out);
    // Only blanks and comments may follow; afterwards the file counts as closed and
    // locations carry no line.
    bool scan_eof();

    // Error lines naming the file and line being read and every include that led there;
    // without an open file, the top file's name alone.
    void report_location() const;
    // The same place in words for a message of its own: "file 'name', line n" of the file
    // being read, or "file 'name'" of the top file once none is open.
    void location_text(mstring_t* out) const;
    // The bytes of the top file and of every file it included so far.
    uint64_t bytes_scanned() const { return m_bytes; }
    // The file name and realm the scanner was created with.
    const string& get_file_name() const { return m_file_name; }

private:
    struct source_t;
    enum name_start_t { NAME_FAILED, NAME_CLOSED, NAME_FOUND };

    bool at_end() const;
    char peek(unsigned ahead = 0) const;
    bool skip_blanks();
    bool skip_blanks_rest();
    bool comment_ends_here();
    bool include_line();
    bool push_include(const string& name, unsigned include_line);
    static void append_chain(mstring_t* out, const source_t* source);
    void pop_source();
    bool expect_more();
    bool report_end();
    void found_text(mstring_t* out) const;
    void report_expecting(const char* what) const;
    void report_found(const char* what, const string& found) const;
    bool read_real(float* out);
    bool read_quoted(mstring_t* out, const char* what);
    template <bool (*accept)(char)>
    text_view_t read_word();
    name_start_t name_start(const char* what);
    template <unsigned N>
    bool scan_vector(vec_t<float, N>* out, const char* what);
    bool scan_tuple(float* const* parts, unsigned count, const char* separators, const char* what);
    bool separator(char c);
    bool expect_mark(char c, const char* what);

    string_dyn_t<> m_file_name;
    fs_realm_t m_realm;
    source_t* m_top = nullptr;
    unsigned m_depth = 0;
    bool m_closed = false;
    uint64_t m_bytes = 0;
};

}  // namespace morva
