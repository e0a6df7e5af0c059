// member editors: records that describe an object's editable members and the editor functions per type
#pragma once
#include <cstdint>

namespace morva {

struct evalue_def_t;

using me_get_fn = unsigned (*)(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size);
using me_set_fn = bool (*)(void* object, evalue_def_t* def, unsigned index, const char* text);
using me_range_fn = void (*)(void* object, evalue_def_t* def, unsigned first, unsigned count);
using me_insert_fn = bool (*)(void* object, evalue_def_t* def, unsigned first, unsigned count);
using me_realloc_fn = void (*)(void* object, evalue_def_t* def, unsigned count);
using me_diff_fn = bool (*)(const void* object, evalue_def_t* def, unsigned index);
using me_write_fn = long (*)(void* context, const void* data, unsigned size);
using me_read_fn = long (*)(void* context, void* data, unsigned size);
using me_bstore_fn = bool (*)(void* object, evalue_def_t* def, unsigned index, void* context, me_write_fn write);
using me_brestore_fn = bool (*)(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read);
using me_copy_fn = void (*)(void* target, const void* source, evalue_def_t* def, unsigned index);

// Value kinds of the records; other codes belong to the records' owners.
enum : uint32_t {
    ME_TYPE_BOOL = 2,
    ME_TYPE_INT = 3,
    ME_TYPE_UNSIGNED = 4,
    ME_TYPE_S16 = 5,
    ME_TYPE_REAL = 8,
    ME_TYPE_POINT = 9,
    ME_TYPE_STRING = 14,
    ME_TYPE_RECT = 15,
    ME_TYPE_UIRECT = 16,
    ME_TYPE_COLOR = 18,
};

// Flag bits of the records; other bits belong to the records' owners.
enum : uint32_t {
    ME_FLAG_HEAP_ARRAY = 2,  // the member is a pointer to a heap array of elements
    ME_FLAG_HASHED = 4,      // the name hash is set
};

// One editable member. Element i lies at object + offset + i * element_size, or for a
// heap array at the array pointer stored at object + offset, plus i * element_size.
struct evalue_def_t {
    evalue_def_t* previous;  // the record chained before this one (a base class's table)
    const char* name;
    uint32_t name_hash;
    const void* default_value;  // the member's default, or none
    uint32_t type;
    uint32_t flags;
    uint32_t element_size;
    int32_t capacity;     // heap array: growth step (power of two); inline array: elements; scalar: -1
    int32_t offset;       // of the member or of the array pointer
    int32_t change_byte;  // offset of the change-flags byte, or -1
    int32_t count;        // offset of the 32-bit element count of an array member, or -1
    uintptr_t reserved0;
    me_get_fn get;
    me_set_fn set;
    me_range_fn remove;
    me_insert_fn insert;
    me_realloc_fn realloc;
    me_diff_fn diff_orig;
    me_range_fn constr;
    me_range_fn destr;
    me_bstore_fn bstore;
    me_brestore_fn brestore;
    me_copy_fn copy;
    uintptr_t reserved1;
};

// Sets the name hash and marks it set.
void evaluedef_update(evalue_def_t* def);

// The address of element index of the record's member.
void* me_element(void* object, const evalue_def_t* def, unsigned index);
const void* me_element(const void* object, const evalue_def_t* def, unsigned index);
// Marks the record's change byte (when it names one) with the given bits.
void me_mark_change(void* object, const evalue_def_t* def, uint8_t bits);

// The editors of one type, declared for each type below: get writes the text form
// (returning the characters written), set parses it (true on success, marking the change
// byte with 6), diff_orig compares with the default, constr/destr build or tear down
// elements in place, bstore/brestore move the binary form through the caller's writer
// and reader, copy copies one element.
#define MORVA_ME_DECLARE(type)                                                                           \
    unsigned me_##type##_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size); \
    bool me_##type##_set(void* object, evalue_def_t* def, unsigned index, const char* text);            \
    bool me_##type##_diff_orig(const void* object, evalue_def_t* def, unsigned index);                  \
    void me_##type##_constr(void* object, evalue_def_t* def, unsigned first, unsigned count);           \
    void me_##type##_destr(void* object, evalue_def_t* def, unsigned first, unsigned count);            \
    bool me_##type##_bstore(void* object, evalue_def_t* def, unsigned index, void* context, me_write_fn write); \
    bool me_##type##_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read); \
    void me_##type##_copy(void* target, const void* source, evalue_def_t* def, unsigned index);

MORVA_ME_DECLARE(bool)
MORVA_ME_DECLARE(int)
MORVA_ME_DECLARE(s16)
MORVA_ME_DECLARE(u32)
MORVA_ME_DECLARE(u32_hex)
MORVA_ME_DECLARE(unsigned)
MORVA_ME_DECLARE(real)
MORVA_ME_DECLARE(point)
MORVA_ME_DECLARE(point4)
MORVA_ME_DECLARE(rect)
MORVA_ME_DECLARE(uirect)
MORVA_ME_DECLARE(string)

// Array editors shared by every type. Insert grows a heap array in whole growth steps
// (or fails when an inline array would overflow), moves the later elements up and
// constructs the new ones; remove destroys, moves down and marks the change byte with 4;
// realloc resizes the heap array through the host's system allocator.
bool me_gen_insert(void* object, evalue_def_t* def, unsigned first, unsigned count);
void me_gen_remove(void* object, evalue_def_t* def, unsigned first, unsigned count);
void me_gen_realloc(void* object, evalue_def_t* def, unsigned count);
// Byte-wise versions for plain element types.
bool me_gen_diff_orig(const void* object, evalue_def_t* def, unsigned index);
void me_gen_constr(void* object, evalue_def_t* def, unsigned first, unsigned count);
void me_gen_copy(void* target, const void* source, evalue_def_t* def, unsigned index);
// Placeholders that do nothing.
bool me_gen_bstore(void* object, evalue_def_t* def, unsigned index, void* context, me_write_fn write);
bool me_gen_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read);
void me_gen_destr(void* object, evalue_def_t* def, unsigned first, unsigned count);
void me_invalid_call();

}  // namespace morva
