// member editors: element addressing, record set-up and the array editors shared by every type
#include <cstdlib>
#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvcore/strings/v_chars.h"
#include "mvshared/editors/me_plain.h"

namespace morva {

namespace {

// Set by me_gen_realloc when the host could not give the memory; the array is then
// left as it was and me_gen_insert fails.
bool g_realloc_failed = false;

uint32_t* element_count(void* object, const evalue_def_t* def)
{
    return reinterpret_cast<uint32_t*>(static_cast<char*>(object) + def->count);
}

char* array_base(void* object, const evalue_def_t* def)
{
    char* member = static_cast<char*>(object) + def->offset;
    return (def->flags & ME_FLAG_HEAP_ARRAY) ? *reinterpret_cast<char**>(member) : member;
}

}  // namespace

void evaluedef_update(evalue_def_t* def)
{
    def->name_hash = v_strhash(def->name);
    def->flags |= ME_FLAG_HASHED;
}

void* me_element(void* object, const evalue_def_t* def, unsigned index)
{
    return array_base(object, def) + size_t(index) * def->element_size;
}

const void* me_element(const void* object, const evalue_def_t* def, unsigned index)
{
    return me_element(const_cast<void*>(object), def, index);
}

void me_mark_change(void* object, const evalue_def_t* def, uint8_t bits)
{
    if (def->change_byte >= 0)
        static_cast<uint8_t*>(object)[def->change_byte] |= bits;
}

bool me_gen_insert(void* object, evalue_def_t* def, unsigned first, unsigned count)
{
    uint32_t* n = element_count(object, def);
    unsigned old = *n;
    if (first > old)
        return false;
    if (count == 0)
        return true;
    unsigned after = old + count;
    if (after < old)
        return false;
    if (def->flags & ME_FLAG_HEAP_ARRAY) {
        unsigned step = def->capacity > 0 ? unsigned(def->capacity) : 1;
        // The array holds whole growth steps: it grows when the last element moves into
        // another step (always for an empty array).
        if (old == 0 || (old - 1) / step != (after - 1) / step) {
            unsigned rounded = (after + step - 1) / step * step;
            g_realloc_failed = false;
            def->realloc(object, def, rounded);
            if (g_realloc_failed || !array_base(object, def))
                return false;
        }
    } else if (def->capacity < 0 || after > unsigned(def->capacity)) {
        return false;
    }
    // Every slot of an inline array is a live element (its owner built them all): the
    // slots the move overwrites are torn down first, so no element is lost or shared.
    if (!(def->flags & ME_FLAG_HEAP_ARRAY))
        def->destr(object, def, old, count);
    char* base = array_base(object, def);
    size_t size = def->element_size;
    memmove(base + (first + count) * size, base + first * size, (old - first) * size);
    *n = after;
    def->constr(object, def, first, count);
    return true;
}

void me_gen_remove(void* object, evalue_def_t* def, unsigned first, unsigned count)
{
    uint32_t* n = element_count(object, def);
    unsigned old = *n;
    if (first >= old || count == 0)
        return;
    if (count > old - first)
        count = old - first;
    def->destr(object, def, first, count);
    char* base = array_base(object, def);
    size_t size = def->element_size;
    memmove(base + first * size, base + (first + count) * size, (old - first - count) * size);
    *n = old - count;
    // The slots an inline array's move leaves behind hold copies of moved elements: they
    // are built afresh, so the owner finds every slot a live element of its own.
    if (!(def->flags & ME_FLAG_HEAP_ARRAY))
        def->constr(object, def, old - count, count);
    me_mark_change(object, def, 4);
}

void me_gen_realloc(void* object, evalue_def_t* def, unsigned count)
{
    void** member = reinterpret_cast<void**>(static_cast<char*>(object) + def->offset);
    size_t bytes = size_t(count) * def->element_size;
    void* block = mem_sys_realloc ? mem_sys_realloc(*member, bytes) : realloc(*member, bytes);
    if (!block && bytes) {
        g_realloc_failed = true;
        return;
    }
    *member = block;
}

bool me_gen_diff_orig(const void* object, evalue_def_t* def, unsigned index)
{
    if (!def->default_value)
        return true;
    return memcmp(me_element(object, def, index), def->default_value, def->element_size) != 0;
}

void me_gen_constr(void* object, evalue_def_t* def, unsigned first, unsigned count)
{
    me_detail::plain_constr(object, def, first, count);
}

void me_gen_copy(void* target, const void* source, evalue_def_t* def, unsigned index)
{
    me_detail::plain_copy(target, source, def, index, def->element_size);
}

bool me_gen_bstore(void*, evalue_def_t*, unsigned, void*, me_write_fn)
{
    return true;
}

bool me_gen_brestore(void*, evalue_def_t*, unsigned, void*, me_read_fn)
{
    return true;
}

void me_gen_destr(void*, evalue_def_t*, unsigned, unsigned) {}

void me_invalid_call() {}

}  // namespace morva
