// definition pools: objects listed by name, lookup by path, listing and copying between pools
#include <cstring>
#include <new>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/def/def_parse.h"

namespace morva {

// Keeps definition objects in two structures that must agree: m_objects finds one by its exact
// name, m_order gives the order for walking them. Creating and listing are separate steps:
// new_object() makes an object and puts it on the pool's m_owned chain, and add_object() lists it
// and takes a reference, possibly in several pools at once. An object is deleted when its last
// listing goes, through remove_object() or clear(). Lookup walks dotted paths down through nested
// pools, while reading clears the pool and hands the text to def_parse().
def_pool_t::def_pool_t() : m_shared(def_shared_t::create())
{
    if (!m_shared)
        V_ABORT("[def] no memory for a definition pool");
    def_shared_t::acquire(m_shared);
}

// Builds a pool that belongs to an object: it uses the given shared state instead of creating its
// own, and owner is the link find() follows upwards for rooted names.
def_pool_t::def_pool_t(def_shared_t* shared, def_obj_t* owner) : m_shared(shared), m_owner(owner)
{
    def_shared_t::acquire(m_shared);
}

def_pool_t::~def_pool_t()
{
    // Clearing comes first because it deletes the objects whose last listing was here; what then
    // remains on m_owned is still referenced elsewhere or was never listed.
    clear();
    // Objects this pool created that other pools still list outlive it without an owner.
    for (def_obj_t* object = m_owned; object;) {
        def_obj_t* next = object->m_owned_next;
        object->m_owner = nullptr;
        object->m_owned_next = object->m_owned_prev = nullptr;
        object = next;
    }
    // Released last, since clear() above may still destroy objects that were built on m_shared.
    def_shared_t::release(m_shared);
}

def_obj_t* def_pool_t::new_object(const char* name, unsigned index)
{
    auto* object = new (std::nothrow) def_obj_t(m_shared);
    if (!object)
        return nullptr;
    // A missing nested pool makes the object unusable. It is deleted before it is linked, so
    // m_owned and m_owned_count need no undoing.
    if (!object->m_nested) {
        delete object;
        return nullptr;
    }
    def_make_key(object->m_name, name, index);
    object->m_owner = this;
    object->m_owned_next = m_owned;
    if (m_owned)
        m_owned->m_owned_prev = object;
    m_owned = object;
    ++m_owned_count;
    return object;
}

bool def_pool_t::add_object(def_obj_t* object)
{
    unsigned length = unsigned(strlen(object->m_name));
    // A name can be listed once per pool; a second object of the same name is refused and its
    // reference count stays as it was.
    if (m_objects.find(object->m_name, length))
        return false;
    if (!m_objects.put(object->m_name, length, object))
        return false;
    if (!m_order.append(object)) {
        // Takes the name out again so that no object can be found by name yet be absent from the
        // ordered list.
        m_objects.remove_key(object->m_name, length);
        return false;
    }
    ++object->m_references;
    return true;
}

bool def_pool_t::remove_object(def_obj_t* object)
{
    unsigned length = unsigned(strlen(object->m_name));
    // Compares pointers, not just names: another object listed here under the same name is left
    // alone.
    if (m_objects.find(object->m_name, length) != object)
        return false;
    m_objects.remove_key(object->m_name, length);
    for (unsigned i = 0; i < m_order.count(); ++i)
        if (m_order[i] == object) {
            m_order.remove(i);
            break;
        }
    // Other pools may still list the object. With two listings the count goes from 2 to 1 here and
    // the object lives on; removal from the second pool deletes it.
    if (--object->m_references == 0)
        delete object;
    return true;
}

void def_pool_t::clear()
{
    // Unlisted from the end, so that an object destroyed here never sees a half list.
    while (!m_order.is_empty()) {
        def_obj_t* object = m_order.last();
        m_order.resize(m_order.count() - 1);
        m_objects.remove_key(object->m_name, unsigned(strlen(object->m_name)));
        if (--object->m_references == 0)
            delete object;
    }
    release_extdefs();
}

def_obj_t* def_pool_t::find_here(const char* key) const
{
    return static_cast<def_obj_t*>(m_objects.find(key, unsigned(strlen(key))));
}

def_obj_t* def_pool_t::find(const char* name, unsigned index, bool search_external) const
{
    if (!name || !name[0])
        return nullptr;
    if (name[0] == '/') {
        // A rooted name starts at the outermost pool: each step goes from the pool to its owning
        // object and on to that object's owner pool, and stops where either link is null.
        const def_pool_t* top = this;
        while (top->m_owner && top->m_owner->m_owner)
            top = top->m_owner->m_owner;
        return name[1] ? top->find(name + 1, index, search_external) : nullptr;
    }
    // The path is a local copy because the loop cuts it in place, writing a zero over each dot.
    // For "a.b.c" it looks up "a", then "b" in the nested pool of a, then "c" in that of b.
    char path[DEF_NAME_MAX + 1];
    def_make_key(path, name, index);
    const def_pool_t* pool = this;
    char* part = path;
    for (;;) {
        char* dot = strchr(part, '.');
        if (dot)
            *dot = 0;
        def_obj_t* object = pool->find_here(part);
        if (!dot) {
            if (object || !search_external)
                return object;
            // External sources are tried only for the last part, and only those of the pool
            // reached so far. They are searched from the last to the first, so a later source
            // hides an earlier one.
            for (unsigned i = pool->m_extdefs_count; i-- > 0;)
                if (def_pool_t* source = pool->m_extdefs[i].pool)
                    if (def_obj_t* found = source->find(part, DEF_NO_INDEX, search_external))
                        return found;
            return nullptr;
        }
        if (!object || !object->m_nested)
            return nullptr;
        pool = object->m_nested;
        part = dot + 1;
    }
}

bool def_pool_t::list_by_class(const char* class_name, def_pool_t* out, bool copy) const
{
    for (def_obj_t* object : m_order) {
        if (!object->based_on(class_name))
            continue;
        if (copy) {
            def_obj_t* twin = out->new_object(object->m_name);
            if (!twin)
                return false;
            if (!out->add_object(twin)) {
                delete twin;
                return false;
            }
            // The twin is already listed when it is cloned, so a failure here leaves it in out
            // along with those copied before.
            if (!twin->clone(object))
                return false;
        } else if (!out->add_object(object)) {
            return false;
        }
    }
    return true;
}

bool def_pool_t::list_to(def_pool_t* out, bool copy) const
{
    if (out == this)
        return true;
    for (def_obj_t* object : m_order) {
        if (!copy) {
            // Without copying, a name that out already has keeps its present object and counts as
            // success; with copying, the source is cloned into that object.
            if (!out->find_here(object->m_name) && !out->add_object(object))
                return false;
            continue;
        }
        def_obj_t* twin = out->find_here(object->m_name);
        if (!twin) {
            twin = out->new_object(object->m_name);
            if (!twin)
                return false;
            if (!out->add_object(twin)) {
                delete twin;
                return false;
            }
        }
        if (!twin->clone(object))
            return false;
    }
    return true;
}

bool def_pool_t::read_from(const char* text, unsigned length, const char* directory)
{
    return def_parse(this, directory ? directory : "", "(mem buffer)", text, length);
}

bool def_pool_t::read_from_file(const string& path)
{
    // The old contents go before the file is opened, so a failed read leaves the pool empty rather
    // than as it was.
    clear();
    auto_ptr_t<file_t> file = fs_open(path, FS_REALM_UFS);
    if (!file) {
        error("Can not open file '%s'.", path.c_str());
        return false;
    }
    uint64_t size = file->size();
    if (size == 0) {
        error("The file '%s' is malformed - it has zero size.", path.c_str());
        return false;
    }
    // The limit keeps the size within the 32-bit count passed to block_read(), and the extra byte
    // holds the terminating zero.
    char* text = size < UINT32_MAX ? new (std::nothrow) char[size + 1] : nullptr;
    if (!text || !file->block_read(text, uint32_t(size), 0)) {
        delete[] text;
        error("Failed to read the complete file '%s'.", path.c_str());
        return false;
    }
    text[size] = 0;
    bool ok = def_parse(this, "", path.c_str(), text, unsigned(size));
    delete[] text;
    if (!ok) {
        error("Malformed definition file '%s'.", path.c_str());
        // Drops the objects and external sources that the parse may have added before it failed.
        clear();
    }
    return ok;
}

}  // namespace morva
