// world definition files: the reading steps every world definition file shares, and the fields of one entry
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/strings/string.h"
#include "mvcore/strings/text_cursor.h"
#include "mvshared/text/arg.h"

namespace morva {

class c_item_t;
class def_obj_t;
class mstring_t;

// What names one world definition file: its path, its block and its two reports (each
// formatted with the path).
struct world_def_names_t {
    const char* path;
    const char* block;
    const char* read_failure;
    const char* missing_block;
};

// A count key above this is refused: no world definition file lists more entries.
constexpr int64_t WORLD_DEF_COUNT_MAX = 65536;

// One world definition file while it is read: obtained unshared from the memory manager
// (destroyed when nobody holds it), its parsed pool held, and its block. The file is let
// go when the reader goes.
class world_def_file_t {
public:
    // Obtains the file and finds its block; a file that cannot be read or lacks its block
    // is reported with its path, and block() is then null.
    explicit world_def_file_t(const world_def_names_t& names);
    ~world_def_file_t();
    world_def_file_t(const world_def_file_t&) = delete;
    world_def_file_t& operator=(const world_def_file_t&) = delete;

    const def_obj_t* block() const { return m_block; }
    const char* path() const { return m_names.path; }

    // A count key read as a signed or an unsigned number; missing reads as 0. A count
    // below 0 or above WORLD_DEF_COUNT_MAX is reported with the file and key and read as 0.
    unsigned count_signed(const char* key) const;
    unsigned count_unsigned(const char* key) const;
    // The text of the key made from a format and an entry number; "" when missing.
    const char* entry(const char* format, unsigned i) const;
    // The text of a plain key; "" when missing.
    const char* value(const char* key) const;

private:
    unsigned checked_count(const char* key, int64_t count) const;

    world_def_names_t m_names;
    c_item_t* m_item = nullptr;
    const def_obj_t* m_block = nullptr;
};

// The fields of one entry: the text split at a separator with the engine's argument
// splitter (no expansion; runs of separators make no empty field; quotes and backslashes
// as the splitter takes them). Past the count a field reads as the empty text.
class def_fields_t {
public:
    // Splits text; false when it overflows the splitter (then there are no fields).
    bool split(const char* text, char separator);
    // Splits a view (a trimmed field of another split).
    bool split(const text_view_t& text, char separator);
    // Splits the entry of a definition file, reporting an overflow with file and key.
    bool split_entry(const world_def_file_t& file, const char* key, const char* text, char separator);

    unsigned count() const { return m_count; }
    // The field as written.
    const char* raw(unsigned i) const { return i < m_count ? m_args.word(i) : ""; }
    // Without leading and trailing white space.
    text_view_t trimmed(unsigned i) const;
    // Without leading white space only.
    text_view_t left_trimmed(unsigned i) const;
    // The trimmed field copied into out; false when it did not fit.
    bool copy_trimmed(unsigned i, mstring_t* out) const;
    // The C conversion of a signed long with base 0 (decimal, "0x" hexadecimal, leading 0
    // octal), kept to 32 bits; text that is no number gives 0.
    int32_t integer(unsigned i) const;
    // The C conversion to double, stored as float; text that is no number gives 0.
    float real(unsigned i) const;
    // True exactly when the trimmed field is "true" (letters as written).
    bool flag(unsigned i) const { return trimmed(i).equals("true"); }
    // True when the trimmed field is "-", which means "none".
    bool is_none(unsigned i) const { return trimmed(i).equals("-"); }

private:
    arg_t m_args;
    unsigned m_count = 0;
};

// One entry of a record list while it is read: its file, its number, its key and its fields.
struct def_record_entry_t {
    explicit def_record_entry_t(const world_def_file_t& from) : file(from) {}

    // The entry whose key the format makes of the number ("model%u"), split at the
    // separator; false (reported by split_entry) when it does not fit the splitter.
    bool split(const char* format, unsigned i, char separator);

    const world_def_file_t& file;
    unsigned index = 0;
    char key[32] = {};
    def_fields_t fields;
};

// Copies a view into a string; false when it did not fit.
bool copy_view(const text_view_t& view, mstring_t* out);
// The whole of a terminated text as a view.
text_view_t view_of(const char* text);
// The view without leading white space, and without leading and trailing white space.
text_view_t trim_left_view(const text_view_t& view);
text_view_t trim_view(const text_view_t& view);

// Reports that count records of the file found no memory.
void report_no_room(const world_def_file_t& file, unsigned count, const char* what);
// Sets the length of a record array to the count with every record new; false (reported
// with the file) when there is no room.
template <class T>
bool size_records(array_t<T>& records, unsigned count, const world_def_file_t& file, const char* what)
{
    records.clear();
    if (records.resize(count))
        return true;
    report_no_room(file, count, what);
    return false;
}

// The step every record list of a definition file takes: the records sized to the count
// (false, reported, when there is no room), then each entry i, keyed by the format, split
// at the separator and handed with record i to read(record, entry). An entry that does not
// fit the splitter is reported and leaves its record new.
template <class T, class F>
bool read_def_records(array_t<T>& records, unsigned count, const world_def_file_t& file, const char* what,
                      const char* format, char separator, F&& read)
{
    if (!size_records(records, count, file, what))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        def_record_entry_t entry(file);
        if (entry.split(format, i, separator))
            read(records[i], entry);
    }
    return true;
}

}  // namespace morva
