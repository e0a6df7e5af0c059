// substance database: loading the index-name pairs and the per-slot lookups
#include "mvcore/substance/substance_db.h"

#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>

namespace morva {

namespace {

// Keeps a fixed table of named substances, indexed by number and filled from a text file of
// index-name pairs. The file path has to be set before the first request, which loads the table;
// further requests only raise a shared count, and the release that brings it back to zero clears
// the table. Lookups by index or name read the slots directly and load nothing themselves, so they
// find names only between a request and its release.
struct substance_slot_t {
    uint32_t hash = 0;
    string_fixed_t<256> name;
    void* data = nullptr;
};

substance_slot_t slots[SUBSTANCE_COUNT];
string_fixed_t<256> substance_file;
uint32_t reference_count = 0;

uint32_t name_hash(const char* name)
{
    // Wraps modulo 2^32; "ab" gives 97 * 31 + 98 = 3105.
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = h * 31 + *p;
    return h;
}

void clear_slots()
{
    for (substance_slot_t& s : slots) {
        s.hash = 0;
        s.name = string::EMPTY;
        // The pointer is only dropped; whoever set it still has to free the data.
        s.data = nullptr;
    }
}

const char separators[] = ": \r\n\t";

void load()
{
    // Clearing first means that a failed load leaves an empty table.
    clear_slots();
    const char* path = substance_file.c_str();
    auto_ptr_t<file_t> file = fs_open(substance_file, FS_REALM_UFS);
    if (!file) {
        error("can't read substance file %s", path);
        return;
    }
    const uint64_t size = file->size();
    // The read below takes a 32-bit size, so a larger file is refused before the cast could
    // truncate it.
    if (size > 0xFFFFFFFFull) {
        error("can't read substance file %s (size %" PRIu64 " too big!)", path, size);
        return;
    }
    char* text = new (std::nothrow) char[size + 1];
    if (!text || !file->block_read(text, static_cast<uint32_t>(size), 0)) {
        delete[] text;
        error("error reading substance file %s", path);
        return;
    }
    // The extra byte ends the scans below; a zero byte within the file ends them early.
    text[size] = 0;

    // Tokens separated by runs of the separators, taken as index-name pairs.
    char* cursor = text;
    for (;;) {
        cursor += strspn(cursor, separators);
        if (!*cursor)
            break;
        char* index_token = cursor;
        cursor += strcspn(cursor, separators);
        // At the end of the text the cursor must stay on the terminator, or the next scan would
        // leave the buffer.
        if (*cursor)
            *cursor++ = 0;
        // Line feeds count as separators too, so a pair may span lines: "3:" followed by "4: wood"
        // names slot 3 "4".
        cursor += strspn(cursor, separators);
        if (!*cursor)
            break;  // an index without a name ends the reading
        char* name_token = cursor;
        cursor += strcspn(cursor, separators);
        if (*cursor)
            *cursor++ = 0;

        // Automatic base: decimal, 0x hexadecimal, a leading 0 octal; not a number reads 0.
        const uint32_t index = static_cast<uint32_t>(strtoul(index_token, nullptr, 0));
        if (index < SUBSTANCE_COUNT) {
            // A repeated index overwrites the earlier name. The hash is taken from the stored
            // name, which is the text lookups compare.
            slots[index].name = string(name_token);
            slots[index].hash = name_hash(slots[index].name.c_str());
        } else {
            error("invalid index for substance %s in file %s", name_token, path);
        }
    }
    delete[] text;
}

}  // namespace

void set_substance_file(const string& path)
{
    // A table already loaded stays as it is until all requests are released and a new one arrives.
    substance_file = path;
}

void substance_db_request()
{
    if (reference_count++ == 0)
        load();
}

void substance_db_release()
{
    // A surplus release is ignored; decrementing would wrap the unsigned count.
    if (reference_count == 0)
        return;
    if (--reference_count == 0)
        clear_slots();
}

const string& substance_idx2name(uint32_t index)
{
    return index < SUBSTANCE_COUNT ? slots[index].name : string::EMPTY;
}

uint32_t substance_name2idx(const string& name)
{
    // Empty slots have an empty name; an empty name is never a substance.
    if (name.is_empty())
        return SUBSTANCE_NONE;
    const uint32_t h = name_hash(name.c_str());
    for (uint32_t i = 0; i < SUBSTANCE_COUNT; ++i)
        if (slots[i].hash == h && strcmp(slots[i].name.c_str(), name.c_str()) == 0)
            return i;
    return SUBSTANCE_NONE;
}

void* substance_get_data(uint32_t index)
{
    return index < SUBSTANCE_COUNT ? slots[index].data : nullptr;
}

void substance_set_data(uint32_t index, void* data)
{
    // An unnamed slot accepts data as well; the previous pointer is replaced, not freed.
    if (index < SUBSTANCE_COUNT)
        slots[index].data = data;
}

uint32_t get_used_substance_count()
{
    uint32_t n = 0;
    for (const substance_slot_t& s : slots)
        if (!s.name.is_empty())
            ++n;
    return n;
}

}  // namespace morva
