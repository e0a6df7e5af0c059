// member editors: the byte-wise element operations shared by the editors of plain types
#pragma once
#include <cstring>

#include "mvshared/editors/member_editors.h"

namespace morva::me_detail {

// Compares an element with the default: as T values (so reals compare as floats),
// always different when the record has no default.
template <class T, unsigned N>
bool plain_diff(const void* object, const evalue_def_t* def, unsigned index)
{
    if (!def->default_value)
        return true;
    const T* value = static_cast<const T*>(me_element(object, def, index));
    const T* original = static_cast<const T*>(def->default_value);
    for (unsigned i = 0; i < N; ++i)
        if (!(value[i] == original[i]))
            return true;
    return false;
}

// Fills elements with the default bytes, or zero bytes without a default.
inline void plain_constr(void* object, const evalue_def_t* def, unsigned first, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        void* element = me_element(object, def, first + i);
        if (def->default_value)
            memcpy(element, def->default_value, def->element_size);
        else
            memset(element, 0, def->element_size);
    }
}

inline bool plain_store(void* object, const evalue_def_t* def, unsigned index, unsigned size, void* context,
                        me_write_fn write)
{
    return write(context, me_element(object, def, index), size) == long(size);
}

inline bool plain_restore(void* object, const evalue_def_t* def, unsigned index, unsigned size, void* context,
                          me_read_fn read)
{
    return read(context, me_element(object, def, index), size) == long(size);
}

inline void plain_copy(void* target, const void* source, const evalue_def_t* def, unsigned index, unsigned size)
{
    memcpy(me_element(target, def, index), me_element(source, def, index), size);
}

// Formats into the caller's buffer and returns the characters written (cut at size - 1).
unsigned format_out(char* out, unsigned size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace morva::me_detail

// The byte-wise editors of one type whose element holds N values of T in size bytes.
#define MORVA_ME_PLAIN(type, T, N, size)                                                                   \
    bool me_##type##_diff_orig(const void* object, evalue_def_t* def, unsigned index)                      \
    {                                                                                                       \
        return me_detail::plain_diff<T, N>(object, def, index);                                             \
    }                                                                                                       \
    void me_##type##_constr(void* object, evalue_def_t* def, unsigned first, unsigned count)               \
    {                                                                                                       \
        me_detail::plain_constr(object, def, first, count);                                                 \
    }                                                                                                       \
    void me_##type##_destr(void*, evalue_def_t*, unsigned, unsigned) {}                                     \
    bool me_##type##_bstore(void* object, evalue_def_t* def, unsigned index, void* context, me_write_fn write) \
    {                                                                                                       \
        return me_detail::plain_store(object, def, index, size, context, write);                            \
    }                                                                                                       \
    void me_##type##_copy(void* target, const void* source, evalue_def_t* def, unsigned index)            \
    {                                                                                                       \
        me_detail::plain_copy(target, source, def, index, size);                                            \
    }
