// definition objects: typed values held as text in the member editors' forms, and binary data as letters
#include <cstring>

#include "mvshared/def/def_obj.h"
#include "mvshared/editors/member_editors.h"

namespace morva {

namespace {

// Room of the text a typed setter formats.
constexpr unsigned VALUE_TEXT_MAX = 128;

// A record for a value of one type held alone in a local variable.
evalue_def_t value_record(uint32_t size, me_get_fn get, me_set_fn set)
{
    // The braces zero every field not set below. Offset 0 makes the editor function work directly
    // at the address it is given, without an enclosing structure.
    evalue_def_t def{};
    def.element_size = size;
    def.capacity = -1;
    def.offset = 0;
    def.change_byte = -1;
    def.count = -1;
    def.get = get;
    def.set = set;
    return def;
}

// Parses the text of the key into value (left as it is when missing or unparsable).
bool read_value(const def_obj_t* object, const char* key, unsigned index, void* value, uint32_t size, me_set_fn set)
{
    const def_entry_t* entry = object->find(key, index);
    if (!entry)
        return false;
    evalue_def_t def = value_record(size, nullptr, set);
    // The result tells whether the text was parsed; a missing key gives false as well.
    return set(value, &def, 0, entry->text);
}

bool write_value(def_obj_t* object, const char* key, unsigned index, const void* value, uint32_t size, me_get_fn get)
{
    // Bounds the text of every setter built on this function; set_binary() has no such bound and
    // allocates its own.
    char text[VALUE_TEXT_MAX];
    evalue_def_t def = value_record(size, get, nullptr);
    get(value, &def, 0, text, sizeof text);
    return object->set_value(key, text, index);
}

// Binary data: each four bits as a letter, 0 as 'e' up to 15 as 't'.
constexpr char NIBBLE_BASE = 'e';

}  // namespace

bool def_obj_t::get_bool(const char* key, unsigned index) const
{
    // The setter writes a single byte, so the value is held in a uint8_t and turned into a bool
    // afterwards.
    uint8_t value = 0;
    if (!read_value(this, key, index, &value, 1, me_bool_set))
        return false;
    return value != 0;
}

int def_obj_t::get_int(const char* key, unsigned index) const
{
    int32_t value = 0;
    // The result is ignored: a missing or unparsable key gives the initial 0, which a caller can't
    // tell from a stored 0. The other numeric getters work the same way.
    read_value(this, key, index, &value, 4, me_int_set);
    return value;
}

unsigned def_obj_t::get_unsigned(const char* key, unsigned index) const
{
    uint32_t value = 0;
    read_value(this, key, index, &value, 4, me_unsigned_set);
    return value;
}

float def_obj_t::get_real(const char* key, unsigned index) const
{
    float value = 0;
    read_value(this, key, index, &value, 4, me_real_set);
    return value;
}

vec_t<float, 3> def_obj_t::get_point(const char* key, unsigned index) const
{
    vec_t<float, 3> value(0, 0, 0);
    // The 12 bytes are three floats written straight into the vector's storage.
    read_value(this, key, index, value.data(), 12, me_point_set);
    return value;
}

vec_t<float, 4> def_obj_t::get_color(const char* key, unsigned index) const
{
    vec_t<float, 3> rgb = get_point(key, index);
    // Only three components are held in the text, so the fourth is 0 here, and set_color() drops
    // it when writing.
    return vec_t<float, 4>(rgb.x, rgb.y, rgb.z, 0);
}

rect_t def_obj_t::get_rect(const char* key, unsigned index) const
{
    float fields[4] = {0, 0, 0, 0};
    read_value(this, key, index, fields, 16, me_rect_set);
    // The values go in by position, so the member order of rect_t must match the order left,
    // right, top, bottom that set_rect() writes.
    return rect_t{fields[0], fields[1], fields[2], fields[3]};
}

ypr_t def_obj_t::get_ypr(const char* key, unsigned index) const
{
    vec_t<float, 3> v = get_point(key, index);  // pitch, yaw, roll
    // The text holds pitch first while ypr_t takes yaw first, so the first two are swapped:
    // components 10, 90, 5 give yaw 90, pitch 10, roll 5. set_ypr() swaps them back.
    return ypr_t(v.y, v.x, v.z);
}

// On entry *length is the room in the buffer, on return the number of bytes written. After a
// failure inside the loop it counts the bytes decoded before the bad pair, and these are already
// in the buffer.
bool def_obj_t::get_binary(const char* key, void* buffer, unsigned* length, unsigned index) const
{
    const def_entry_t* entry = find(key, index);
    unsigned room = *length;
    *length = 0;
    // Each byte takes two letters, so an odd length can't be valid.
    if (!entry || entry->length % 2)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    for (unsigned i = 0; i < entry->length; i += 2) {
        // The cast wraps letters below 'e' to large values: 'a' gives -4, which becomes 252. The
        // one test against 15 thus rejects letters on both sides of the range.
        unsigned high = uint8_t(entry->text[i] - NIBBLE_BASE);
        unsigned low = uint8_t(entry->text[i + 1] - NIBBLE_BASE);
        if (high > 15 || low > 15 || *length >= room)
            return false;
        // "ot" gives 10 and 15, which make the byte 175.
        out[(*length)++] = uint8_t(high << 4 | low);
    }
    return true;
}

bool def_obj_t::set_bool(const char* key, bool value, unsigned index)
{
    // Stored as exactly 0 or 1 in one byte, matching the element size passed on.
    uint8_t v = value ? 1 : 0;
    return write_value(this, key, index, &v, 1, me_bool_get);
}

bool def_obj_t::set_int(const char* key, int value, unsigned index)
{
    int32_t v = value;
    return write_value(this, key, index, &v, 4, me_int_get);
}

bool def_obj_t::set_unsigned(const char* key, unsigned value, unsigned index)
{
    uint32_t v = value;
    return write_value(this, key, index, &v, 4, me_unsigned_get);
}

bool def_obj_t::set_real(const char* key, float value, unsigned index)
{
    return write_value(this, key, index, &value, 4, me_real_get);
}

bool def_obj_t::set_point(const char* key, const vec_t<float, 3>& value, unsigned index)
{
    return write_value(this, key, index, value.data(), 12, me_point_get);
}

bool def_obj_t::set_color(const char* key, const vec_t<float, 4>& value, unsigned index)
{
    return set_point(key, vec_t<float, 3>(value.x, value.y, value.z), index);
}

bool def_obj_t::set_rect(const char* key, const rect_t& value, unsigned index)
{
    // Copied into an array so that the order in the text is fixed here and not by the layout of
    // rect_t.
    float fields[4] = {value.left, value.right, value.top, value.bottom};
    return write_value(this, key, index, fields, 16, me_rect_get);
}

bool def_obj_t::set_ypr(const char* key, const ypr_t& value, unsigned index)
{
    return set_point(key, vec_t<float, 3>(value.pitch, value.yaw, value.roll), index);
}

bool def_obj_t::set_binary(const char* key, const void* data, unsigned length, unsigned index)
{
    // Two letters for each byte and one place for the terminating zero; 3 bytes need 7 characters.
    char* text = new (std::nothrow) char[size_t(length) * 2 + 1];
    if (!text)
        return false;
    const auto* in = static_cast<const uint8_t*>(data);
    for (unsigned i = 0; i < length; ++i) {
        // The high half comes first, as get_binary() expects: 175 is written as 'o' for 10 and
        // then 't' for 15. The letters used include neither a quote nor a backslash, so the text
        // writer need not escape them.
        text[2 * i] = char(NIBBLE_BASE + (in[i] >> 4));
        text[2 * i + 1] = char(NIBBLE_BASE + (in[i] & 15));
    }
    text[size_t(length) * 2] = 0;
    bool ok = set_value(key, text, index);
    delete[] text;
    return ok;
}

}  // namespace morva
