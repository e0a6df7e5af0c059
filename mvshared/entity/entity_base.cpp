// entities: the root class, its value lookup by name, value tables, names and copying between entities
#include <cstdio>
#include <cstring>

#include "host_api/c_item.h"
#include "host_api/host_api_binder.h"
#include "mvcore/strings/v_chars.h"
#include "mvshared/editors/me_text.h"
#include "mvshared/entity/entity.h"

namespace morva {

namespace {

// Reaches an entity's fields through a linked chain of value records, which hold offsets and
// editor functions. get_evalue_def resolves a name by walking from the virtual get_evalue_root, so
// the records of the most derived class come first, and the get, set, table and copy methods then
// call the editors of the record it found. name_hash has to follow name, which is why the name
// record has its own set, restore and copy functions, all ending in set_name.
bool name_set(void* object, evalue_def_t*, unsigned, const char* text)
{
    static_cast<entity_base_t*>(object)->set_name(text);
    return true;
}

// The stored form is a 16-bit length and that many bytes; the first 63 become the name.
bool name_brestore(void* object, evalue_def_t*, unsigned, void* context, me_read_fn read)
{
    unsigned length = 0;
    if (!me_detail::read_length(context, read, &length))
        return false;
    char text[ENTITY_NAME_SIZE];
    // A stored length of 100 keeps 63 bytes and skips the other 37, so that the next value is read
    // from the right place.
    const unsigned keep = length < ENTITY_NAME_SIZE - 1 ? length : ENTITY_NAME_SIZE - 1;
    if (keep && read(context, text, keep) != long(keep))
        return false;
    text[keep] = 0;
    if (!me_detail::skip_bytes(context, read, length - keep))
        return false;
    // Reached only when both the read and the skip succeeded, so a stream that ends early leaves
    // the old name and hash in place.
    static_cast<entity_base_t*>(object)->set_name(text);
    return true;
}

// Copying a name keeps its hash with it.
void name_copy(void* target, const void* source, evalue_def_t*, unsigned)
{
    static_cast<entity_base_t*>(target)->set_name(static_cast<const entity_base_t*>(source)->name);
}

}  // namespace

MV_ENTITY_RECORDS_BEGIN
evalue_def_t entity_base_t::evd_name =
    evd_single(nullptr, "name", ME_TYPE_STRING, 0x08, ENTITY_NAME_SIZE, MV_ENTITY_OFFSET(entity_base_t, name), -1, "",
               me_string_get, name_set, me_gen_remove, me_gen_insert, me_gen_realloc, me_string_diff_orig,
               me_string_constr, me_string_destr, me_string_bstore, name_brestore, name_copy);
MV_ENTITY_RECORDS_END

entity_base_t::entity_base_t()
{
    name[0] = 0;
    name_hash = v_strhash(name);
}

entity_base_t::~entity_base_t() {}

evalue_def_t* entity_base_t::get_evalue_root()
{
    return &evd_name;
}

pin_def_t* entity_base_t::get_pin_root()
{
    return nullptr;
}

const char* entity_base_t::get_default_name()
{
    return "entity";
}

evalue_def_t* entity_base_t::get_evalue_def(const char* wanted)
{
    if (!wanted)
        return nullptr;
    const uint32_t hash = v_strhash(wanted);
    // The first match wins, so a derived record hides a base record of the same name. A record
    // without ME_FLAG_HASHED goes through evaluedef_update before its name_hash is compared, and
    // strcmp settles hash collisions.
    for (evalue_def_t* d = get_evalue_root(); d; d = d->previous) {
        if (!(d->flags & ME_FLAG_HASHED))
            evaluedef_update(d);
        if (d->name_hash == hash && strcmp(d->name, wanted) == 0)
            return d;
    }
    return nullptr;
}

unsigned entity_base_t::value_count(const evalue_def_t* d) const
{
    // For a table, d->count is not the number of elements but the byte offset, inside the object,
    // of a 32-bit counter. A negative offset means there is no counter, and the value counts as
    // one element.
    if (d->capacity < 0 || d->count < 0)
        return 1;
    return *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(this) + d->count);
}

unsigned entity_base_t::get_value(const char* wanted, unsigned index, char* buffer, unsigned size)
{
    evalue_def_t* d = get_evalue_def(wanted);
    if (!d || index >= value_count(d))
        return 0;
    return d->get(this, d, index, buffer, size);
}

bool entity_base_t::set_value(const char* wanted, const char* text)
{
    return set_value(wanted, 0, text);
}

bool entity_base_t::set_value(const char* wanted, unsigned index, const char* text)
{
    evalue_def_t* d = get_evalue_def(wanted);
    // The index must name an existing element; a table grows through set_value_table or
    // set_value_size, not here.
    if (!d || !text || index >= value_count(d))
        return false;
    return d->set(this, d, index, text);
}

int entity_base_t::set_value_table(const char* wanted, const char* text)
{
    evalue_def_t* d = get_evalue_def(wanted);
    if (!d || !text)
        return -1;
    if (d->capacity < 0)
        return d->set(this, d, 0, text) ? 0 : -1;
    const unsigned n = value_count(d);
    // The element has to exist before its editor can set it, so it is added first and taken out
    // again if the text is refused. Appending to a table of 2 elements returns index 2; after a
    // refusal the count is 2 again.
    if (!d->insert(this, d, n, 1))
        return -1;
    if (!d->set(this, d, n, text)) {
        d->remove(this, d, n, 1);
        return -1;
    }
    return int(n);
}

bool entity_base_t::set_value_size(evalue_def_t* d, ev_tabsize_t size)
{
    if (!d || d->capacity < 0)
        return false;
    const unsigned n = value_count(d);
    // Resizing works at the tail: going from 5 to 2 elements removes 3 starting at index 2, and
    // going from 2 to 5 inserts 3 at index 2. Only growing can report failure.
    if (size < n) {
        d->remove(this, d, size, n - size);
        return true;
    }
    if (size > n)
        return d->insert(this, d, n, size - n);
    return true;
}

bool entity_base_t::set_value_size(const char* wanted, ev_tabsize_t size)
{
    return set_value_size(get_evalue_def(wanted), size);
}

void entity_base_t::free_evalue_table(evalue_def_t* d)
{
    if (!d || d->capacity < 0)
        return;
    const unsigned n = value_count(d);
    // The elements are removed while their array still exists; the array itself is freed after
    // that.
    if (n)
        d->remove(this, d, 0, n);
    if (d->flags & ME_FLAG_HEAP_ARRAY) {
        void** member = reinterpret_cast<void**>(reinterpret_cast<char*>(this) + d->offset);
        // The pointer is cleared after the free, so a second call finds null and does not free the
        // array again.
        if (*member) {
            if (mem_sys_free)
                mem_sys_free(*member);
            else
                free(*member);
        }
        *member = nullptr;
    }
}

void entity_base_t::pre_destructor()
{
    // This must run before the destructor does: get_evalue_root is virtual, and inside
    // ~entity_base_t it would resolve to the base version and miss the tables of derived classes.
    for (evalue_def_t* d = get_evalue_root(); d; d = d->previous)
        if (d->capacity >= 0)
            free_evalue_table(d);
}

bool entity_base_t::match_type_user(uint32_t bits, int mode) const
{
    // With user_mask 0110, bits 1110 match WITHIN and ANY but not ALL, because 1000 is missing
    // from the mask. A user_mask of 0 fails the first three modes and matches NONE.
    switch (mode) {
    case MATCH_USER_WITHIN:
        return user_mask != 0 && (user_mask & ~bits) == 0;
    case MATCH_USER_ALL:
        return user_mask != 0 && (bits & ~user_mask) == 0;
    case MATCH_USER_ANY:
        return (bits & user_mask) != 0;
    case MATCH_USER_NONE:
        return (bits & user_mask) == 0;
    default:
        return false;
    }
}

void entity_base_t::set_name(const char* text)
{
    me_detail::copy_cut(name, ENTITY_NAME_SIZE, text ? text : "",
                        text ? me_detail::bounded_length(text, ENTITY_NAME_SIZE) : 0);
    // The hash is taken from the stored name, after any cut, so that it agrees with what get_name
    // returns.
    name_hash = v_strhash(name);
}

void entity_base_t::set_namef(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(name, ENTITY_NAME_SIZE, format, args);
    va_end(args);
    name_hash = v_strhash(name);
}

void entity_base_t::add_child(c_item_t* child)
{
    if (item && child && item->manager)
        item->manager->add_child(item, child);
}

void entity_base_t::remove_child(c_item_t* child)
{
    // A child that hangs under another item is left where it is.
    if (child && child->parent == item && child->manager)
        child->manager->remove_child(child);
}

bool entity_base_t::copy_from(entity_base_t* source)
{
    char text[ENTITY_COPY_BUFFER];
    // The target's chain drives the copy, so values that only the source has are ignored. Each
    // value passes through text, and what does not fit the buffer is lost.
    for (evalue_def_t* d = get_evalue_root(); d; d = d->previous) {
        if (d->type == 0)
            continue;
        evalue_def_t* s = source->get_evalue_def(d->name);
        if (!s)
            continue;
        if (d->capacity < 0) {
            // Emptied first, so that a getter that writes nothing cannot pass on the text of the
            // previous value.
            text[0] = 0;
            s->get(source, s, 0, text, sizeof text);
            d->set(this, d, 0, text);
            continue;
        }
        const unsigned source_count = source->value_count(s);
        for (unsigned i = 0; i < source_count; ++i) {
            text[0] = 0;
            s->get(source, s, i, text, sizeof text);
            // Elements the target already has are overwritten and further ones appended: copying 3
            // elements onto 2 sets indexes 0 and 1 and appends the third. A target longer than the
            // source keeps its extra elements.
            if (i == value_count(d)) {
                // A fixed table that is full takes no more.
                if (set_value_table(d->name, text) < 0)
                    break;
            } else {
                d->set(this, d, i, text);
            }
        }
    }
    return true;
}

}  // namespace morva
