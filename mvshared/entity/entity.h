// entities: objects whose named values are described by chains of value records and read or written as text
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "mvcore/math/vec.h"
#include "mvshared/editors/member_editors.h"

namespace morva {

class c_item_t;
class file_t;
class r_context_t;
class vptrlist_t;
class entity_proc_t;
class entity_base_t;
struct pin_def_t;
struct wire_t;
struct edit_draw_command_t;
struct editor_placement_scale_t;

enum edit_draw_state_t : int32_t { EDIT_DRAW_NORMAL = 0 };

using ev_tabsize_t = uint32_t;
class entity_t;
using entity_destroy_fn = void (*)(entity_t* entity, void* placement);
using edit_place_test_fn = bool (*)(const vec_t<float, 3>* a, const vec_t<float, 3>* b, editor_placement_scale_t* scale);
using edit_list_fn = vptrlist_t* (*)(void* context);
using edit_point_fn = void (*)(const vec_t<float, 3>* point);
using edit_out_fn = void (*)(void* context, const char* text);

// The levels at which a class is initialised or destroyed. A class's level set is the
// union of its list and every list up the parent chain.
constexpr int32_t LEVEL_LIST_MAX = 5;
struct level_list_t {
    const level_list_t* parent;
    int32_t count;
    int32_t levels[LEVEL_LIST_MAX];
};

// Names hold at most 63 characters and a terminator.
constexpr unsigned ENTITY_NAME_SIZE = 64;
// Entity messages are cut to this many bytes, terminator included.
constexpr unsigned ENTITY_MESSAGE_SIZE = 10240;
// Values are copied between entities as text of at most this many bytes.
constexpr unsigned ENTITY_COPY_BUFFER = 2048;

// Marks of the match modes of match_type_user.
enum : int { MATCH_USER_WITHIN = 0, MATCH_USER_ALL = 1, MATCH_USER_ANY = 2, MATCH_USER_NONE = 3 };

// The root of every entity class: a name, class and user bits, its side and its item.
class entity_base_t {
public:
    entity_base_t();

    // [0], [1]: the first value record and the first pin record of the class chain.
    virtual evalue_def_t* get_evalue_root();
    virtual pin_def_t* get_pin_root();
    // [2]
    virtual ~entity_base_t();
    // [3] Empties every table value of the chain (and frees heap arrays).
    virtual void pre_destructor();
    // [4] to [19] editor hooks; empty here, kept for classes that take part in editing.
    virtual void edit_init() {}
    virtual void edit_destroy() {}
    virtual bool edit_evalue_valid(evalue_def_t*) { return true; }
    virtual int edit_draw(edit_draw_command_t*, vec_t<float, 3>*, edit_draw_state_t, vec_t<float, 3>) { return 0; }
    virtual void edit_draw_3d(r_context_t*, edit_draw_state_t, vec_t<float, 3>, vec_t<float, 3>) {}
    virtual bool edit_draw_icon() { return true; }
    virtual void edit_get_range(vec_t<float, 3>*, vec_t<float, 3>*) {}
    virtual void edit_post_init(edit_place_test_fn, edit_list_fn) {}
    virtual void edit_set_initial(evalue_def_t*, int) {}
    virtual bool edit_val_changed(const char*, int, const char*, const char*, edit_place_test_fn, edit_point_fn)
    {
        return false;
    }
    virtual int edit_camera_ctrl() { return 0; }
    virtual bool edit_get_camera(vec_t<float, 3>*, vec_t<float, 3>*, float*, float) { return false; }
    virtual bool edit_check_me(char*, unsigned) { return false; }
    virtual bool edit_save(void*, const char*, int, vec_t<float, 3>*, edit_out_fn) { return false; }
    virtual void edit_post_save(void*, const char*, int, vec_t<float, 3>*, edit_out_fn) {}
    virtual void edit_nothing() {}
    // [20], [21]
    virtual const char* get_default_name();
    // Copies every value of this class chain that source also names (types other than 0),
    // as text. Always true.
    virtual bool copy_from(entity_base_t* source);

    // The record of the value name, the class's own records before its bases'; null.
    evalue_def_t* get_evalue_def(const char* name);
    // The value as text; 0 and the buffer untouched for an unknown name.
    unsigned get_value(const char* name, unsigned index, char* buffer, unsigned size);
    bool set_value(const char* name, const char* text);
    bool set_value(const char* name, unsigned index, const char* text);
    // A single value is set (0); a table gains an element set from the text (its index).
    // -1 for an unknown name or a refused value.
    int set_value_table(const char* name, const char* text);
    bool set_value_size(evalue_def_t* def, ev_tabsize_t size);
    bool set_value_size(const char* name, ev_tabsize_t size);
    void free_evalue_table(evalue_def_t* def);
    // Element count of a table value (1 for a single value).
    unsigned value_count(const evalue_def_t* def) const;

    bool parent_type(uint64_t mask) const { return (uint32_t(mask) & type_mask) != 0; }
    bool match_type_user(uint32_t bits, int mode) const;
    void set_name(const char* text);
    void set_namef(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* get_name() const { return name; }

    // Link an item under, or take it from under, this entity's item.
    void add_child(c_item_t* child);
    void remove_child(c_item_t* child);

    // Pins: the record of a name, the first wire of a pin and setting a pin from text.
    pin_def_t* get_pin_def(const char* name);
    wire_t* get_pin_wires(pin_def_t* pin);
    bool set_pin(const char* name, entity_base_t* origin, entity_base_t* sender, const char* text);

    static evalue_def_t evd_name;

    char name[ENTITY_NAME_SIZE];
    uint32_t name_hash = 0;
    uint32_t type_mask = 0;
    uint32_t user_mask = 0;
    int32_t side = -1;
    entity_destroy_fn destroy_fn = nullptr;
    c_item_t* item = nullptr;

    entity_base_t(const entity_base_t&) = delete;
    entity_base_t& operator=(const entity_base_t&) = delete;
};

// The entity the process runs: a number within its block, state bits, and its process.
class entity_t : public entity_base_t {
public:
    entity_t();

    evalue_def_t* get_evalue_root() override;
    // [22] every frame while awake.
    virtual void handler() {}
    // [23], [24] one call per level; a negative result is an error.
    virtual int init(int level);
    virtual int destroy(int level);
    // [25] to [35]
    virtual void pre_draw() {}
    virtual void draw() {}
    virtual void precache() {}
    virtual void use(entity_t*) {}
    // Passes every changed output pin on along its wires.
    virtual void pin_io();
    virtual void net_send() {}
    virtual void net_receive(void*) {}
    virtual void store_state(file_t&) {}
    virtual void restore_state(file_t&) {}
    virtual void store_user_state(file_t&) {}
    virtual void restore_user_state(file_t&) {}
    // [36] The memory holding the entity moved by delta bytes.
    virtual void mem_move(ptrdiff_t) {}
    // [37], [38]
    virtual const level_list_t* get_init_list();
    virtual const level_list_t* get_destroy_list();

    // Messages prefixed with "[name] ", cut at 10239 characters.
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vmessage(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void vwarning(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void verror(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void vverbose(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    static evalue_def_t evd_rid;
    static const level_list_t init_list;
    static const level_list_t destroy_list;

    int16_t rid = -1;
    uint8_t state = 1;
    entity_proc_t* proc = nullptr;
};

// Every level of a class's level set, each once, ascending, added to levels (count in
// *count, at most max). False when the set has more than max levels.
bool level_set_collect(const level_list_t* list, int32_t* levels, unsigned* count, unsigned max);

// Value records of a class: offsets inside the class. Entity classes use single
// inheritance without virtual bases, for which offsetof is supported even with a virtual
// table; the files that define records wrap them in MV_ENTITY_RECORDS_BEGIN/END, which
// quiet the compiler's warning about offsetof on such classes.
#define MV_ENTITY_OFFSET(cls, field) int32_t(offsetof(cls, field))
#define MV_ENTITY_RECORDS_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define MV_ENTITY_RECORDS_END _Pragma("GCC diagnostic pop")

// The editors of a type in record order (get, set, remove, insert, realloc, diff_orig,
// constr, destr, bstore, brestore, copy).
#define MV_EVD_EDITORS(type)                                                                                 \
    me_##type##_get, me_##type##_set, me_gen_remove, me_gen_insert, me_gen_realloc, me_##type##_diff_orig, \
        me_##type##_constr, me_##type##_destr, me_##type##_bstore, me_##type##_brestore, me_##type##_copy

// One single value record (capacity -1, no count) with the type's editors.
constexpr evalue_def_t evd_single(evalue_def_t* next, const char* name, uint32_t type, uint32_t flags, uint32_t elem_size,
                        int32_t offset, int32_t mark_offset, const void* def_value, me_get_fn get, me_set_fn set,
                        me_range_fn remove, me_insert_fn insert, me_realloc_fn realloc_fn, me_diff_fn diff,
                        me_range_fn constr, me_range_fn destr, me_bstore_fn bstore, me_brestore_fn brestore,
                        me_copy_fn copy)
{
    evalue_def_t d{};
    d.previous = next;
    d.name = name;
    d.default_value = def_value;
    d.type = type;
    d.flags = flags;
    d.element_size = elem_size;
    d.capacity = -1;
    d.offset = offset;
    d.change_byte = mark_offset;
    d.count = -1;
    d.get = get;
    d.set = set;
    d.remove = remove;
    d.insert = insert;
    d.realloc = realloc_fn;
    d.diff_orig = diff;
    d.constr = constr;
    d.destr = destr;
    d.bstore = bstore;
    d.brestore = brestore;
    d.copy = copy;
    return d;
}

}  // namespace morva
