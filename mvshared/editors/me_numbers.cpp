// member editors: Booleans, whole numbers and reals
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mvshared/editors/me_plain.h"

namespace morva {

namespace me_detail {

// Converts one-byte Booleans, 16-bit and 32-bit whole numbers and floats between their place in an
// object, a text form and a raw binary form. A get prints through the bounded formatter here,
// which the vector editors share; a set parses, stores into the element and then marks the change
// byte with 6. Restores read bytes straight into the element and leave the change byte alone. The
// other editors of a type come from the MORVA_ME_PLAIN line that closes its group.
unsigned format_out(char* out, unsigned size, const char* format, ...)
{
    // With no room there is no byte for a terminator, and size - 1 below would wrap.
    if (size == 0)
        return 0;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out, size, format, args);
    va_end(args);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    // vsnprintf returns the length the whole text would need, so a cut result is reported as what
    // fits: 10 characters into size 8 give 7.
    return unsigned(n) < size ? unsigned(n) : size - 1;
}

}  // namespace me_detail

namespace {

template <class T>
T& element(void* object, const evalue_def_t* def, unsigned index)
{
    // Nothing checks T against the record: it must be as wide as the element the record describes.
    return *static_cast<T*>(me_element(object, def, index));
}

template <class T>
const T& element(const void* object, const evalue_def_t* def, unsigned index)
{
    return *static_cast<const T*>(me_element(object, def, index));
}

// Exactly one of the accepted spellings of a Boolean.
bool parse_bool(const char* text, bool* out)
{
    static const struct {
        const char* text;
        bool value;
    } forms[] = {{"true", true}, {"false", false}, {"1", true}, {"0", false}, {"TRUE", true}, {"FALSE", false}};
    // strcmp wants the whole text to match, so "True" or "1 " is refused.
    for (const auto& form : forms)
        if (strcmp(text, form.text) == 0) {
            *out = form.value;
            return true;
        }
    return false;
}

}  // namespace

// bool: one byte

unsigned me_bool_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    return me_detail::format_out(out, size, "%s", element<uint8_t>(object, def, index) ? "true" : "false");
}

bool me_bool_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    bool value;
    // A refused text returns before the store, so the element and its change byte stay as they
    // were.
    if (!parse_bool(text, &value))
        return false;
    element<uint8_t>(object, def, index) = value ? 1 : 0;
    me_mark_change(object, def, 6);
    return true;
}

bool me_bool_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    // Cleared first, so a read that delivers nothing leaves false rather than the old value.
    element<uint8_t>(object, def, index) = 0;
    return me_detail::plain_restore(object, def, index, 1, context, read);
}

// constr fills element_size bytes from the record, while bstore and copy move the fixed size given
// here, so the record's element_size has to agree with it.
MORVA_ME_PLAIN(bool, uint8_t, 1, 1)

// int: signed 32-bit

unsigned me_int_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    return me_detail::format_out(out, size, "%d", element<int32_t>(object, def, index));
}

bool me_int_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    // Base 0 lets the prefix pick the base: "0x10" stores 16 and "010" stores 8. Text with no
    // number stores 0 and still succeeds.
    element<int32_t>(object, def, index) = int32_t(strtol(text, nullptr, 0));
    me_mark_change(object, def, 6);
    return true;
}

bool me_int_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    return me_detail::plain_restore(object, def, index, 4, context, read);
}

MORVA_ME_PLAIN(int, int32_t, 1, 4)

// s16: 16 bits, written and read as an unsigned short

unsigned me_s16_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    return me_detail::format_out(out, size, "%hu", element<uint16_t>(object, def, index));
}

bool me_s16_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    unsigned short value;
    // %hu takes a minus sign and wraps, so "-1" is stored as 65535 and get prints it that way.
    if (sscanf(text, "%hu", &value) != 1)
        return false;
    element<uint16_t>(object, def, index) = value;
    me_mark_change(object, def, 6);
    return true;
}

bool me_s16_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    return me_detail::plain_restore(object, def, index, 2, context, read);
}

MORVA_ME_PLAIN(s16, uint16_t, 1, 2)

// u32: unsigned 32-bit, decimal

unsigned me_u32_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    return me_detail::format_out(out, size, "%u", element<uint32_t>(object, def, index));
}

bool me_u32_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    // Hexadecimal and octal prefixes are accepted here too, though get prints decimal: "0x1F"
    // comes back as "31".
    element<uint32_t>(object, def, index) = uint32_t(strtoul(text, nullptr, 0));
    me_mark_change(object, def, 6);
    return true;
}

bool me_u32_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    return me_detail::plain_restore(object, def, index, 4, context, read);
}

MORVA_ME_PLAIN(u32, uint32_t, 1, 4)

// u32_hex: unsigned 32-bit, capital hexadecimal digits

unsigned me_u32_hex_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    return me_detail::format_out(out, size, "%X", element<uint32_t>(object, def, index));
}

bool me_u32_hex_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    unsigned value;
    // Either letter case and an optional 0x are read: "ff" and "0xFF" both store 255, which get
    // prints as "FF".
    if (sscanf(text, "%X", &value) != 1)
        return false;
    element<uint32_t>(object, def, index) = value;
    me_mark_change(object, def, 6);
    return true;
}

bool me_u32_hex_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    return me_detail::plain_restore(object, def, index, 4, context, read);
}

MORVA_ME_PLAIN(u32_hex, uint32_t, 1, 4)

// unsigned: unsigned 32-bit

unsigned me_unsigned_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    return me_detail::format_out(out, size, "%u", element<uint32_t>(object, def, index));
}

bool me_unsigned_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    element<uint32_t>(object, def, index) = uint32_t(strtoul(text, nullptr, 0));
    me_mark_change(object, def, 6);
    return true;
}

bool me_unsigned_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    return me_detail::plain_restore(object, def, index, 4, context, read);
}

MORVA_ME_PLAIN(unsigned, uint32_t, 1, 4)

// real: a float

unsigned me_real_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    // Five decimals are kept, so 0.000001 prints as "0.00000"; the binary form carries the exact
    // float.
    return me_detail::format_out(out, size, "%.5f", double(element<float>(object, def, index)));
}

bool me_real_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    element<float>(object, def, index) = float(strtod(text, nullptr));
    me_mark_change(object, def, 6);
    return true;
}

bool me_real_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    return me_detail::plain_restore(object, def, index, 4, context, read);
}

// diff_orig compares these as floats, so -0.0 equals a default of 0.0 and a NaN always differs.
MORVA_ME_PLAIN(real, float, 1, 4)

}  // namespace morva
