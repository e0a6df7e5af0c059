// resource manager listings: items, the memory LRU and the pool's blocks for "mm_dump"
#include <cstdio>
#include <cstring>

#include "morvane/mm_manager.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

namespace {

// The address column is as wide as a printed pointer.
constexpr int POS_WIDTH = 2 + 2 * static_cast<int>(sizeof(void*));
// Matches the %-50.50s of the listings; a child's name gets two columns less because its row
// starts with "+ ".
constexpr unsigned NAME_WIDTH = 50;
constexpr unsigned CHILD_NAME_WIDTH = 48;

// Gives each flag a fixed column, with a blank where it is not set, so that rows line up; out
// holds ten letters and the terminating zero.
void flags_text(c_item_t* item, char out[11])
{
    const bool set[10] = {item->parent != nullptr,      item->has(CI_MEM_VALID),    item->has(CI_HW_VALID),
                          item->has(CI_IMM_DESTROY),    item->has(CI_IN_MEM_LRU),   item->has(CI_NO_MEM_LRU),
                          !item->has(CI_NOT_SHARED),    item->ref_count != 0,       item->is_fixed(),
                          item->is_locked()};
    // The letters pair with the conditions above by position, so both must change together, along
    // with the legend in dump. The s appears when CI_NOT_SHARED is absent.
    const char letters[] = "cmhdMDsrfl";
    for (unsigned i = 0; i < 10; ++i)
        out[i] = set[i] ? letters[i] : ' ';
    out[10] = 0;
}

// An item without a unit, descriptor or class name gets an empty type column.
const char* unit_type(c_item_t* item)
{
    if (!item->unit)
        return "";
    const unit_descriptor_t* d = item->unit->get_descriptor();
    return d && d->class_name ? d->class_name->c_str() : "";
}

}  // namespace

// Keeps the end of a long name: at width 50 a name of 60 characters becomes "..." and its last 47,
// starting at name + 13. The width must be at least 3, or the unsigned width - 3 wraps.
void mm_fit_name(const char* name, unsigned width, char* out, size_t out_size)
{
    const size_t length = strlen(name);
    if (length <= width)
        snprintf(out, out_size, "%s", name);
    else
        snprintf(out, out_size, "...%s", name + length - (width - 3));
}

// Changes the unit only from ten of the next one up, and drops fractions: 10239 stays as it is,
// 10240 gives 10K, 20000 gives 19K, 10485759 gives 10239K and 10485760 gives 10M.
void mm_format_size(size_t size, char* out, size_t out_size)
{
    if (size <= 10239)
        snprintf(out, out_size, "%zu", size);
    else if (size <= 10485759)
        snprintf(out, out_size, "%zuK", size / 1024);
    else
        snprintf(out, out_size, "%zuM", size / (1024 * 1024));
}

// Prints one row and adds it to the caller's totals. With child set, item->parent is read without
// a test, so a caller may set it only for an item that has a parent.
void mm_manager_t::print_item(c_item_t* item, bool child, bool lru, unsigned* entries, size_t* bytes)
{
    char name[64], size[32], flags[11];
    mm_fit_name(item->get_name(), child ? CHILD_NAME_WIDTH : NAME_WIDTH, name, sizeof(name));
    mm_format_size(item->data_size, size, sizeof(size));
    flags_text(item, flags);
    if (child) {
        // A child's position is its offset into its parent's data when it lies there.
        size_t offset = 0;
        char* at = static_cast<char*>(item->data);
        char* base = static_cast<char*>(item->parent->data);
        // Without CI_MEM_VALID the data field is shown as the plain number it holds. Otherwise a
        // child at 0x1040 in a parent at 0x1000 with 256 bytes shows 64, and one outside its
        // parent's data shows 0.
        if (!item->has(CI_MEM_VALID))
            offset = reinterpret_cast<uintptr_t>(item->data);
        else if (base && at >= base && at <= base + item->parent->data_size)
            offset = static_cast<size_t>(at - base);
        if (lru)
            message("+ %-48.48s %-14.14s %8.8s %-*.*zu %s", name, unit_type(item), size, POS_WIDTH, POS_WIDTH, offset,
                    flags);
        else
            message("+ %-48.48s %-14.14s %8.8s %-*.*zu %3u %3u %3u %s", name, unit_type(item), size, POS_WIDTH,
                    POS_WIDTH, offset, item->ref_count, item->lock_counter(), item->fixed_counter(), flags);
    } else if (lru) {
        message("%-50.50s %-14.14s %8.8s %-*p %s", name, unit_type(item), size, POS_WIDTH, item->data, flags);
    } else {
        message("%-50.50s %-14.14s %8.8s %-*p %3u %3u %3u %s", name, unit_type(item), size, POS_WIDTH, item->data,
                item->ref_count, item->lock_counter(), item->fixed_counter(), flags);
    }
    ++*entries;
    *bytes += item->data_size;
}

void mm_manager_t::dump_items(bool children)
{
    message("Items in memory manager %p:", static_cast<void*>(this));
    message("%-50.50s %-14.14s %8.8s %-*.*s Ref Lck Fix Flags", "Name", "Type", "Itemsize", POS_WIDTH, POS_WIDTH,
            "Pos/Offs");
    unsigned entries = 0;
    size_t bytes = 0;
    for (c_item_t* head : m_buckets) {
        for (c_item_t* item = head; item; item = item->bucket_next) {
            // Children are reached through their parent's list instead, so they appear below it
            // and are not counted twice; without the children option they are left out.
            if (item->parent)
                continue;
            print_item(item, false, false, &entries, &bytes);
            if (children)
                for (c_item_t* child = item->first_child; child; child = child->next_sibling)
                    print_item(child, true, false, &entries, &bytes);
        }
    }
    if (entries)
        message("%u entries, %zu bytes occupied", entries, bytes);
}

void mm_manager_t::dump_lru(bool children)
{
    message("Items in memory-LRU for memory manager %p:", static_cast<void*>(this));
    message("%-50.50s %-14.14s %8.8s %-*.*s Flags", "Name", "Type", "Itemsize", POS_WIDTH, POS_WIDTH, "Pos/Offs");
    unsigned entries = 0;
    size_t bytes = 0;
    // Runs from the most recently used item to the oldest.
    for (c_item_t* item = m_lru_newest; item; item = item->lru_older) {
        // The child form is used only when children were asked for and the item has a parent;
        // otherwise a child is listed like any other item, with its address.
        print_item(item, item->parent != nullptr && children, true, &entries, &bytes);
    }
    if (entries)
        message("Memory LRU contains %u entries, %zu bytes occupied", entries, bytes);
}

void mm_manager_t::dump_blocks()
{
    message("Blocks in memory manager %p:", static_cast<void*>(this));
    message("%-50.50s %-14.14s %8.8s %-*.*s Flags", "Name", "Type", "Itemsize", POS_WIDTH, POS_WIDTH, "Pos/Offs");
    unsigned entries = 0;
    size_t bytes = 0;
    for (unsigned p = 0; p < m_pool.pool_count(); ++p) {
        char size[32];
        mm_format_size(m_pool.pool_size(p), size, sizeof(size));
        message("---- memory pool %u (memory %p, size %s) ----", p, m_pool.pool_memory(p), size);
        // Goes through the blocks in address order and passes over free and raw blocks. The totals
        // add up the items' data_size, not the block sizes, so rounding and headers are not
        // included.
        for (mm_block_t* block = m_pool.first_block(p); block; block = block->next)
            if (mm_pool_t::in_use(block) && block->owner)
                print_item(block->owner, false, false, &entries, &bytes);
    }
    if (entries)
        message("%u entries, %zu bytes occupied", entries, bytes);
}

// Reads all letters before listing anything, so a '?' or an unknown letter prints its text and
// returns with no listing, whatever came before it. Only an unknown letter gives false; null
// counts as an empty string.
bool mm_manager_t::dump(const char* letters)
{
    bool blocks = false, items = false, lru = false, children = false;
    for (const char* p = letters ? letters : ""; *p; ++p) {
        switch (*p) {
        case 'b':
            blocks = true;
            break;
        case 'i':
            items = true;
            break;
        case 'm':
            lru = true;
            break;
        case 'c':
            children = true;
            break;
        case '?':
            message("Flags:");
            message(" c - child item      m - memory-valid    h - HW valid");
            message(" d - imm-destroy     M - in memory-LRU   D - memory-LRU disal");
            message(" s - shared");
            message(" r - referenced      f - fixed           l - locked");
            return true;
        default:
            message("Usage: mm_dump [?bim] (help, blocks, items, mlru) [c] (children)");
            return false;
        }
    }
    // The item listing is the default, also for "c" alone, which then shows items with their
    // children. With "bc" the c has no effect, as dump_blocks takes no such option.
    if (!blocks && !lru)
        items = true;
    if (blocks)
        dump_blocks();
    if (items)
        dump_items(children);
    if (lru)
        dump_lru(children);
    return true;
}

}  // namespace morva
