// model descriptor checks: every table, range, record and string of a .zmd file against the file itself
#include "game/models/model_desc.h"

namespace morva {

using namespace model_format;

// Decides whether a descriptor's bytes can be read by offset without leaving the file. The
// header's size is tested first because the counts come from it, then the tables and the string
// pool, and only then the contents of the tables, since those loops read entries at offsets the
// table pass has accepted. The first fault is reported with its byte position and ends the check
// with false.
bool model_desc_check(const model_bytes_t& f, const char* path)
{
    const model_check_t check{"descriptor", path};
    if (f.size() < DESC_HEADER_SIZE)
        return check.fail(f.size(), "the header of %u bytes is cut short", DESC_HEADER_SIZE);
    const uint32_t slots = f.u32(4 * DESC_W_SLOTS);
    const uint32_t looks = f.u32(4 * DESC_W_LOOKS);
    const uint32_t variants = f.u32(4 * DESC_W_VARIANTS);
    const uint32_t parts = f.u32(4 * DESC_W_PARTS);
    const uint32_t records = f.u32(4 * DESC_W_RECORDS);
    const uint32_t row_size = f.u32(4 * DESC_W_ROW_SIZE);

    // Counts are held in 64 bits so that looks times slots cannot wrap: 65536 of each would give 0
    // in 32 bits and let an oversized table pass.
    struct table_t {
        unsigned word;
        uint64_t count;
        uint64_t record_size;
        const char* name;
    } tables[] = {
        {DESC_W_LOOK_NAMES, looks, 8, "look name"},
        {DESC_W_VARIANT_NAMES, variants, 8, "variant name"},
        {DESC_W_PART_RANGES, parts, 8, "part range"},
        {DESC_W_RECORDS_AT, records, ATTR_RECORD_SIZE, "attribute record"},
        {DESC_W_ROWS, variants, row_size, "variant row"},
        {DESC_W_MATERIALS, uint64_t(looks) * slots, 4, "material path"},
    };
    for (const table_t& t : tables)
        if (!check.table(f, t.word, t.count, t.record_size, t.name))
            return false;
    if (!f.holds(f.u32(4 * DESC_W_POOL), f.u32(4 * DESC_W_POOL_SIZE)))
        return check.fail(4 * DESC_W_POOL, "the string pool lies outside the file");

    const uint64_t ranges = f.u32(4 * DESC_W_PART_RANGES);
    for (uint32_t i = 0; i < parts; ++i) {
        const uint64_t at = ranges + 8 * uint64_t(i);
        const uint32_t first = f.u32(at), end = f.u32(at + 4);
        // The end is one past the last record, so an empty range passes and the end may equal the
        // count: of 10 records, 4 to 10 passes and 4 to 11 fails.
        if (first > end || end > records)
            return check.fail(at, "the records %u to %u of part %u are not within the %u records", first, end, i, records);
    }

    const uint64_t record_table = f.u32(4 * DESC_W_RECORDS_AT);
    for (uint32_t i = 0; i < records; ++i) {
        const uint64_t at = record_table + uint64_t(i) * ATTR_RECORD_SIZE;
        const uint32_t type = f.u32(at + 8);
        const uint32_t value = f.u32(at + 12);
        // Numeric attributes hold an offset into a variant row, where four bytes must fit: a row
        // of 16 bytes allows 12 but not 13. Without variants there is no row to read, so the
        // offset is not tested.
        if ((type == ATTR_INT || type == ATTR_FLOAT) && variants && uint64_t(value) + 4 > row_size)
            return check.fail(at + 12, "the value of attribute record %u lies outside the variant row of %u bytes", i,
                        row_size);
        // A string attribute holds an offset from the start of the file, not into a row or the
        // pool.
        if (type == ATTR_STRING && !f.text(value, f.size()))
            return check.fail(at + 12, "the string of attribute record %u is not a string inside the file", i);
    }

    const uint64_t materials = f.u32(4 * DESC_W_MATERIALS);
    for (uint64_t i = 0; i < uint64_t(looks) * slots; ++i) {
        const uint64_t at = materials + 4 * i;
        if (!f.text(f.u32(at), f.size()))
            return check.fail(at, "material path %llu is not a string inside the file", static_cast<unsigned long long>(i));
    }
    return true;
}

}  // namespace morva
