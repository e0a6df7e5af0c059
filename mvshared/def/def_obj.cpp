// definition objects: entries in insertion order, bases, copying and inheritance
#include "mvshared/def/def_obj.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace morva {

namespace {

// Keeps each object's entries in two structures at once: a hash finds an entry by key and a linked
// list holds the insertion order, so both must change together. Keys go through def_make_key
// before a lookup, which makes them match in either case. Entries, class names and short texts
// come from block pools in the counted def_shared_t, which has to outlive the objects using it.
// Inheritance is copying: inherit_from takes over the parent's entries and nested objects through
// copy_unique, then records class names, so later changes to the parent do not reach the child.
constexpr unsigned STRING_BLOCK = 16;  // texts that fit are kept in the shared text pool
constexpr unsigned BLOCKS_PER_PAGE = 16;

}  // namespace

// The index takes at least two digits: "Item" with 7 gives "item07", with 123 "item123". The
// digits count towards the length limit.
void def_make_key(char* out, const char* key, unsigned index)
{
    if (index == DEF_NO_INDEX)
        snprintf(out, DEF_NAME_MAX + 1, "%s", key);
    else
        snprintf(out, DEF_NAME_MAX + 1, "%s%02u", key, index);
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (char* c = out; *c; ++c)
        *c = char(tolower(static_cast<unsigned char>(*c)));
}

// shared storage

def_shared_t* def_shared_t::create()
{
    // The storage starts with no references; the def_obj_t constructor acquires one for itself.
    auto* shared = new (std::nothrow) def_shared_t;
    if (!shared)
        return nullptr;
    shared->bases.set_pars(sizeof(def_base_t), BLOCKS_PER_PAGE);
    def_obj_t::init_mm_only(&shared->entries, &shared->strings);
    return shared;
}

void def_shared_t::release(def_shared_t* shared)
{
    if (shared && --shared->references == 0)
        delete shared;
}

void def_obj_t::init_mm_only(bmem_manager_t* entries, bmem_manager_t* strings)
{
    entries->set_pars(sizeof(def_entry_t), BLOCKS_PER_PAGE);
    strings->set_pars(STRING_BLOCK, BLOCKS_PER_PAGE);
}

// objects

def_obj_t::def_obj_t(def_shared_t* shared) : m_shared(shared)
{
    // The shared storage must not be null here. The nested pool may be null when memory runs out,
    // which is why other methods test m_nested.
    def_shared_t::acquire(m_shared);
    m_nested = new (std::nothrow) def_pool_t(m_shared, this);
}

// The shared storage is released last, because clearing the object and deleting its nested pool
// still hand blocks back to it. An object with an owner also takes itself off that pool's list of
// created objects.
def_obj_t::~def_obj_t()
{
    clear();
    if (m_owner) {
        --m_owner->m_owned_count;
        if (m_owned_prev)
            m_owned_prev->m_owned_next = m_owned_next;
        else
            m_owner->m_owned = m_owned_next;
        if (m_owned_next)
            m_owned_next->m_owned_prev = m_owned_prev;
    }
    delete m_nested;
    def_shared_t::release(m_shared);
}

void def_obj_t::clear()
{
    while (m_bases) {
        def_base_t* next = m_bases->next;
        m_shared->bases.free(m_bases);
        m_bases = next;
    }
    // The hash is emptied before the entries it points to are freed.
    m_entries.clear();
    while (m_first) {
        def_entry_t* next = m_first->next;
        free_entry(m_first);
        m_first = next;
    }
    m_last = nullptr;
    if (m_nested)
        m_nested->clear();
}

// The length decides which allocator gets the text back, by the same test as in set_text, so
// length must always describe the stored text.
void def_obj_t::free_entry(def_entry_t* entry)
{
    if (entry->text) {
        if (entry->length + 1 <= STRING_BLOCK)
            m_shared->strings.free(entry->text);
        else
            delete[] entry->text;
    }
    m_shared->entries.free(entry);
}

bool def_obj_t::set_text(def_entry_t* entry, const char* text, unsigned length)
{
    // A text of equal length reuses the storage. memmove allows the new text to be the entry's
    // own.
    if (entry->text && entry->length == length) {
        memmove(entry->text, text, length);
        entry->text[length] = 0;
        return true;
    }
    // The terminating zero counts: 15 characters fill a 16-byte block, while 16 characters need 17
    // bytes from the heap.
    char* storage = length + 1 <= STRING_BLOCK ? static_cast<char*>(m_shared->strings.alloc())
                                               : new (std::nothrow) char[length + 1];
    if (!storage)
        return false;
    // Copying comes before the old text is freed, so text may point into it. A failed allocation
    // has already returned, leaving the old value in place.
    memcpy(storage, text, length);
    storage[length] = 0;
    if (entry->text) {
        if (entry->length + 1 <= STRING_BLOCK)
            m_shared->strings.free(entry->text);
        else
            delete[] entry->text;
    }
    entry->text = storage;
    entry->length = length;
    return true;
}

def_entry_t* def_obj_t::find_normalised(const char* key) const
{
    return static_cast<def_entry_t*>(m_entries.find(key, unsigned(strlen(key))));
}

def_entry_t* def_obj_t::make_entry(const char* key)
{
    auto* entry = static_cast<def_entry_t*>(m_shared->entries.alloc());
    if (!entry)
        return nullptr;
    // Zeroing leaves text null, so set_text allocates storage even for the empty text, and
    // free_entry can tell whether there is any.
    memset(entry, 0, sizeof *entry);
    snprintf(entry->key, sizeof entry->key, "%s", key);
    if (!set_text(entry, "", 0) || !m_entries.put(entry->key, unsigned(strlen(entry->key)), entry)) {
        free_entry(entry);
        return nullptr;
    }
    // The entry joins the list only once its text and hash slot exist, so a failure above leaves
    // the list untouched.
    entry->prev = m_last;
    if (m_last)
        m_last->next = entry;
    else
        m_first = entry;
    m_last = entry;
    return entry;
}

def_entry_t* def_obj_t::find(const char* key, unsigned index) const
{
    char normal[DEF_NAME_MAX + 1];
    def_make_key(normal, key, index);
    return find_normalised(normal);
}

def_entry_t* def_obj_t::add(const char* key, const char* text, void* user_data, unsigned index)
{
    char normal[DEF_NAME_MAX + 1];
    def_make_key(normal, key, index);
    def_entry_t* entry = find_normalised(normal);
    if (!entry)
        entry = make_entry(normal);
    if (!entry || !set_text(entry, text, unsigned(strlen(text))))
        return nullptr;
    entry->user_data = user_data;
    return entry;
}

const char* def_obj_t::get_value(const char* key, unsigned index) const
{
    return get_dvalue(key, "", index);
}

const char* def_obj_t::get_dvalue(const char* key, const char* default_text, unsigned index) const
{
    const def_entry_t* entry = find(key, index);
    // The pointer refers to the entry's own storage, so it lasts only until the value is replaced
    // or the entry removed.
    return entry ? entry->text : default_text;
}

bool def_obj_t::set_value(const char* key, const char* text, unsigned index)
{
    char normal[DEF_NAME_MAX + 1];
    def_make_key(normal, key, index);
    def_entry_t* entry = find_normalised(normal);
    if (!entry)
        entry = make_entry(normal);
    // Unlike add, this keeps the user data; a new entry has none.
    return entry && set_text(entry, text, unsigned(strlen(text)));
}

void* def_obj_t::get_udata(const char* key, unsigned index) const
{
    const def_entry_t* entry = find(key, index);
    return entry ? entry->user_data : nullptr;
}

bool def_obj_t::set_udata(const char* key, void* data, unsigned index)
{
    char normal[DEF_NAME_MAX + 1];
    def_make_key(normal, key, index);
    def_entry_t* entry = find_normalised(normal);
    if (!entry)
        entry = make_entry(normal);
    if (!entry)
        return false;
    // The text stays as it was, which is "" for an entry created here.
    entry->user_data = data;
    return true;
}

bool def_obj_t::remove(const char* key, unsigned index)
{
    char normal[DEF_NAME_MAX + 1];
    def_make_key(normal, key, index);
    // The hash hands back the removed entry, whose links are still needed to take it out of the
    // list.
    auto* entry = static_cast<def_entry_t*>(m_entries.remove_key(normal, unsigned(strlen(normal))));
    if (!entry)
        return false;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        m_first = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        m_last = entry->prev;
    free_entry(entry);
    return true;
}

bool def_obj_t::add_base(const char* name)
{
    auto* base = static_cast<def_base_t*>(m_shared->bases.alloc());
    if (!base)
        return false;
    base->next = nullptr;
    snprintf(base->name, sizeof base->name, "%s", name);
    // Walking to the last link keeps bases in the order added, and an empty list needs no special
    // case.
    def_base_t** tail = &m_bases;
    while (*tail)
        tail = &(*tail)->next;
    *tail = base;
    return true;
}

bool def_obj_t::based_on(const char* class_name) const
{
    for (const def_base_t* base = m_bases; base; base = base->next)
        if (strcasecmp(base->name, class_name) == 0)
            return true;
    return false;
}

// Bases run from nearest to farthest: if b is based on a, an object inheriting from b lists b,
// then a. Copied values replace existing ones, so the parser inherits before it reads the object's
// own pairs.
bool def_obj_t::inherit_from(const def_obj_t* parent, const char* name)
{
    if (!copy(parent) || !add_base(name))
        return false;
    for (const def_base_t* base = parent->m_bases; base; base = base->next)
        if (!add_base(base->name))
            return false;
    return true;
}

bool def_obj_t::copy(const def_obj_t* source)
{
    return copy_unique(source, nullptr);
}

// With entries x and y in source and x in other, only y is copied. Keys that source lacks stay as
// they are, and a failure midway keeps what was already copied.
bool def_obj_t::copy_unique(const def_obj_t* source, const def_obj_t* other)
{
    if (source == this)
        return true;
    if (lies_within(source))
        return false;  // copying an object into its own nesting would never end
    for (const def_entry_t* e = source->m_first; e; e = e->next) {
        if (other && other->find_normalised(e->key))
            continue;
        def_entry_t* entry = find_normalised(e->key);
        if (!entry)
            entry = make_entry(e->key);
        if (!entry || !set_text(entry, e->text, e->length))
            return false;
        entry->user_data = e->user_data;
    }
    if (!source->m_nested || !m_nested)
        return true;
    for (def_obj_t* child : source->m_nested->m_order) {
        def_obj_t* target = m_nested->find_here(child->m_name);
        if (!target) {
            target = m_nested->new_object(child->m_name);
            if (!target)
                return false;
            // The new object is owned but not listed yet, so on failure it is deleted here, and
            // its destructor unlinks it from the pool.
            if (!m_nested->add_object(target)) {
                delete target;
                return false;
            }
        }
        // A child that other lacks is copied whole; a shared one is filtered again at its own
        // level.
        const def_obj_t* other_child = other && other->m_nested ? other->m_nested->find_here(child->m_name) : nullptr;
        if (!(other_child ? target->copy_unique(child, other_child) : target->copy(child)))
            return false;
    }
    return true;
}

bool def_obj_t::clone(const def_obj_t* source)
{
    if (source == this)
        return true;
    if (lies_within(source))
        return false;
    clear();
    for (const def_entry_t* e = source->m_first; e; e = e->next) {
        // After clear no key can exist already, so entries are made without a lookup.
        def_entry_t* entry = make_entry(e->key);
        if (!entry || !set_text(entry, e->text, e->length))
            return false;
        entry->user_data = e->user_data;
    }
    for (const def_base_t* base = source->m_bases; base; base = base->next)
        if (!add_base(base->name))
            return false;
    if (source->m_nested && m_nested)
        return source->m_nested->list_to(m_nested, true);
    return true;
}

bool def_obj_t::lies_within(const def_obj_t* ancestor) const
{
    // Each step goes from an object to the pool owning it and on to the object owning that pool; a
    // top-level pool has no owner and ends the walk. An object counts as lying within itself.
    for (const def_obj_t* o = this; o; o = o->m_owner ? o->m_owner->m_owner : nullptr)
        if (o == ancestor)
            return true;
    return false;
}

const char* def_obj_t::get_entry_first(void** cursor) const
{
    *cursor = m_first;
    return get_entry_next(cursor);
}

const char* def_obj_t::get_entry_next(void** cursor) const
{
    static char key[DEF_NAME_MAX + 1];
    // The cursor moves on before the key is returned, so the entry just returned may be removed
    // during a walk, but the one after it must stay.
    auto* entry = static_cast<def_entry_t*>(*cursor);
    if (!entry)
        return nullptr;
    *cursor = entry->next;
    snprintf(key, sizeof key, "%s", entry->key);
    return key;
}

}  // namespace morva
