// definition objects and pools: named objects of text key/value pairs with inheritance and nesting
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/collections/block_pool.h"
#include "mvcore/collections/hash/vhash.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/shapes.h"
#include "mvcore/math/vec.h"
#include "mvcore/strings/string.h"

namespace morva {

class c_item_t;
class def_pool_t;
class file_t;

// Names, keys and class names hold at most this many characters.
constexpr unsigned DEF_NAME_MAX = 63;
// A pool keeps at most this many external definition sources.
constexpr unsigned DEF_EXTDEFS_MAX = 8;
// "No index": the key is used as it is.
constexpr unsigned DEF_NO_INDEX = ~0u;

// Normalises a key: with an index the key followed by the index as two digits, cut to
// 63 characters and in lower case. out holds DEF_NAME_MAX + 1 characters.
void def_make_key(char* out, const char* key, unsigned index);

// Block pools shared by a top-level pool, its objects and their nested pools; freed by
// the last of them.
struct def_shared_t {
    unsigned references = 0;
    bmem_manager_t bases;    // class names of objects
    bmem_manager_t entries;  // key/value entries
    bmem_manager_t strings;  // short value texts

    static def_shared_t* create();
    static void acquire(def_shared_t* shared) { ++shared->references; }
    static void release(def_shared_t* shared);
};

// One key/value pair: the value text and an untyped pointer of the user's.
struct def_entry_t {
    def_entry_t* next;  // insertion order
    def_entry_t* prev;
    void* user_data;
    char* text;
    uint32_t length;
    char key[DEF_NAME_MAX + 1];

    const char* get_text() const { return text; }
};

// A class name in an object's list of bases.
struct def_base_t {
    def_base_t* next;
    char name[DEF_NAME_MAX + 1];
};

class def_obj_t {
public:
    explicit def_obj_t(def_shared_t* shared);
    // Clears, tells the owning pool it is gone, destroys the nested pool.
    ~def_obj_t();

    // Sets the block sizes of the entry and the text pools.
    static void init_mm_only(bmem_manager_t* entries, bmem_manager_t* strings);

    // Drops the bases, every entry and every nested object.
    void clear();

    def_entry_t* find(const char* key, unsigned index = DEF_NO_INDEX) const;
    // Sets (or creates) the entry with both the text and the user data; none when out of memory.
    def_entry_t* add(const char* key, const char* text, void* user_data, unsigned index = DEF_NO_INDEX);
    // The text, or "" when the key is missing.
    const char* get_value(const char* key, unsigned index = DEF_NO_INDEX) const;
    const char* get_dvalue(const char* key, const char* default_text, unsigned index = DEF_NO_INDEX) const;
    bool set_value(const char* key, const char* text, unsigned index = DEF_NO_INDEX);
    void* get_udata(const char* key, unsigned index = DEF_NO_INDEX) const;
    bool set_udata(const char* key, void* data, unsigned index = DEF_NO_INDEX);
    bool remove(const char* key, unsigned index = DEF_NO_INDEX);

    // Typed values, held as text in the member editors' forms. A missing key or a text
    // that does not parse gives the type's zero.
    bool get_bool(const char* key, unsigned index = DEF_NO_INDEX) const;
    int get_int(const char* key, unsigned index = DEF_NO_INDEX) const;
    unsigned get_unsigned(const char* key, unsigned index = DEF_NO_INDEX) const;
    float get_real(const char* key, unsigned index = DEF_NO_INDEX) const;
    vec_t<float, 3> get_point(const char* key, unsigned index = DEF_NO_INDEX) const;
    // Written with three components; the fourth reads as 0.
    vec_t<float, 4> get_color(const char* key, unsigned index = DEF_NO_INDEX) const;
    rect_t get_rect(const char* key, unsigned index = DEF_NO_INDEX) const;
    ypr_t get_ypr(const char* key, unsigned index = DEF_NO_INDEX) const;
    // Decodes two letters ('e' to 't') per byte into buffer; *length gives the room and
    // returns the bytes decoded. False for a foreign letter, an odd count or too little room.
    bool get_binary(const char* key, void* buffer, unsigned* length, unsigned index = DEF_NO_INDEX) const;

    bool set_bool(const char* key, bool value, unsigned index = DEF_NO_INDEX);
    bool set_int(const char* key, int value, unsigned index = DEF_NO_INDEX);
    bool set_unsigned(const char* key, unsigned value, unsigned index = DEF_NO_INDEX);
    bool set_real(const char* key, float value, unsigned index = DEF_NO_INDEX);
    bool set_point(const char* key, const vec_t<float, 3>& value, unsigned index = DEF_NO_INDEX);
    bool set_color(const char* key, const vec_t<float, 4>& value, unsigned index = DEF_NO_INDEX);
    bool set_rect(const char* key, const rect_t& value, unsigned index = DEF_NO_INDEX);
    bool set_ypr(const char* key, const ypr_t& value, unsigned index = DEF_NO_INDEX);
    bool set_binary(const char* key, const void* data, unsigned length, unsigned index = DEF_NO_INDEX);

    // Whether any base equals the class name, ignoring case.
    bool based_on(const char* class_name) const;
    // Copies the parent, then adds the parent's name (as given) and all its bases to
    // this object's bases.
    bool inherit_from(const def_obj_t* parent, const char* name);
    // Copies every entry (replacing same keys) and, recursively, every nested object;
    // the bases are not copied.
    bool copy(const def_obj_t* source);
    // As copy, but skips the entries whose keys other has, and recurses with copy_unique
    // into nested objects other has as well.
    bool copy_unique(const def_obj_t* source, const def_obj_t* other);
    // Clears, then copies entries, bases and nested objects (as new objects).
    bool clone(const def_obj_t* source);

    // Walks the entries in insertion order, returning each key (in one static buffer
    // that the next call overwrites), or none at the end.
    const char* get_entry_first(void** cursor) const;
    const char* get_entry_next(void** cursor) const;

    const char* get_name() const { return m_name; }
    const def_base_t* get_bases() const { return m_bases; }
    def_pool_t* get_pool() const { return m_nested; }
    def_pool_t* get_owner() const { return m_owner; }
    unsigned get_entry_count() const { return m_entries.get_count(); }
    const def_entry_t* first_entry() const { return m_first; }

    def_obj_t(const def_obj_t&) = delete;
    def_obj_t& operator=(const def_obj_t&) = delete;

private:
    friend class def_pool_t;

    bool add_base(const char* name);
    // Whether this object is the ancestor or nested somewhere inside it.
    bool lies_within(const def_obj_t* ancestor) const;
    void free_entry(def_entry_t* entry);
    bool set_text(def_entry_t* entry, const char* text, unsigned length);
    def_entry_t* find_normalised(const char* key) const;
    def_entry_t* make_entry(const char* key);

    char m_name[DEF_NAME_MAX + 1] = {};
    def_pool_t* m_owner = nullptr;
    def_shared_t* m_shared;
    def_base_t* m_bases = nullptr;
    vptrhash_t m_entries;
    def_entry_t* m_first = nullptr;
    def_entry_t* m_last = nullptr;
    unsigned m_references = 0;
    def_pool_t* m_nested = nullptr;
    // Links among the objects the owning pool created.
    def_obj_t* m_owned_next = nullptr;
    def_obj_t* m_owned_prev = nullptr;
};

// One external definition source: the memory-manager item of a definition resource and
// the pool it holds.
struct def_extdefs_t {
    c_item_t* item;
    def_pool_t* pool;
    char name[DEF_NAME_MAX + 1];  // the item's name, as the writer names the source
};

class def_pool_t {
public:
    def_pool_t();
    ~def_pool_t();

    // A new object named by the normalised key, owned by this pool but not yet listed.
    def_obj_t* new_object(const char* name, unsigned index = DEF_NO_INDEX);
    // Lists an object (one reference more); false when it is listed already or out of memory.
    bool add_object(def_obj_t* object);
    // Unlists an object, destroying it with its last reference; false when not listed.
    bool remove_object(def_obj_t* object);
    // Unlists every object and releases every external source.
    void clear();

    // Looks a name up: "/name" from the top pool, otherwise a path of parts separated by
    // dots through the nested pools; with search_external a missing last part is looked
    // for in the external sources, the last added first.
    def_obj_t* find(const char* name, unsigned index = DEF_NO_INDEX, bool search_external = false) const;
    // Adds the definition resource of the path as an external source; the new count, or 0.
    unsigned add_extdefs(const char* path);

    // Lists (or, with copy, clones) into out every object based on the class / every object.
    bool list_by_class(const char* class_name, def_pool_t* out, bool copy) const;
    bool list_to(def_pool_t* out, bool copy) const;

    // Parses definition text in memory; relative paths are taken from directory.
    bool read_from(const char* text, unsigned length, const char* directory);
    bool read_from_file(const string& path);
    // Writes the pool as definition text; a file left empty is removed.
    bool write_to_file(const string& path) const;
    // Writes the pool into file; level -1 starts at the top without indent.
    bool write_to(file_t* file, const char* indent, int level) const;
    // The same text appended to out.
    bool write_to(mstring_t* out, const char* indent, int level) const;

    unsigned get_count() const { return m_order.count(); }
    def_obj_t* get_object(unsigned i) const { return m_order[i]; }
    unsigned get_owned_count() const { return m_owned_count; }
    unsigned get_extdefs_count() const { return m_extdefs_count; }
    const def_extdefs_t& get_extdefs(unsigned i) const { return m_extdefs[i]; }
    def_obj_t* get_owner() const { return m_owner; }
    def_shared_t* get_shared() const { return m_shared; }

    def_pool_t(const def_pool_t&) = delete;
    def_pool_t& operator=(const def_pool_t&) = delete;

private:
    friend class def_obj_t;
    // A nested pool of an object, sharing its storage.
    def_pool_t(def_shared_t* shared, def_obj_t* owner);

    def_obj_t* find_here(const char* key) const;
    void release_extdefs();

    def_shared_t* m_shared;
    vptrhash_t m_objects;
    array_dyn_t<def_obj_t*> m_order;
    unsigned m_owned_count = 0;
    def_obj_t* m_owned = nullptr;  // the objects this pool created that still exist
    def_extdefs_t m_extdefs[DEF_EXTDEFS_MAX] = {};
    unsigned m_extdefs_count = 0;
    def_obj_t* m_owner = nullptr;
};

}  // namespace morva
