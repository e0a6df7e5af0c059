// attribute accessors for texts: heap strings, and tokens read and written as text
#include "mvcore/units/unit_fields.h"

namespace morva {

using namespace unit_fields;

namespace {

// Reads, writes and inserts the text values of unit attributes, converting where the field holds a
// token instead of a string. Each accessor that does any work first has accepts or accepts_array
// match the attribute against the unit and the allowed codes, and touches the field only after
// that. Appending and prepending share insert_text. False stands alike for a refused attribute, a
// bad index and a failed conversion or copy.
constexpr uint64_t TEXT_CODES = codes({UA_TEXT, UA_TOKEN});

// Reads the element or field of a text or token code into out.
bool read_text(uint32_t code, const void* slot, mstring_t* out)
{
    // Only the code tells what slot points to, so both must come from the same attribute; array
    // codes work too, as they are reduced to the element.
    if (ua_element(code) == UA_TOKEN)
        return token_to_string(out, *static_cast<const token_t*>(slot));
    return out->copy(*static_cast<const mstring_t*>(slot));
}

}  // namespace

bool unit_base_t::get_value(const unit_attribute_t* attr, mstring_t* out) const
{
    if (!accepts(this, attr, TEXT_CODES))
        return false;
    return read_text(attr->type, attribute_field(attr), out);
}

bool unit_base_t::set_value(const unit_attribute_t* attr, const string& value)
{
    if (!accepts(this, attr, TEXT_CODES))
        return false;
    if (attr->type == UA_TOKEN)
        return string_to_token(&field<token_t>(this, attr), value);
    return field<mstring_t>(this, attr).copy(value);
}

bool unit_base_t::get_value(const unit_attribute_t* attr, unsigned index, mstring_t* out) const
{
    if (!accepts_array(this, attr, TEXT_CODES))
        return false;
    if (attr->type == UA_TOKEN_ARRAY) {
        const array_t<token_t>& a = array_field<token_t>(this, attr);
        // The index test comes first and cuts the expression short, so no element past the end is
        // reached.
        return index < a.count() && read_text(attr->type, &a[index], out);
    }
    const array_t<string_dyn_t<>>& a = array_field<string_dyn_t<>>(this, attr);
    return index < a.count() && read_text(attr->type, &a[index], out);
}

bool unit_base_t::set_value(const unit_attribute_t* attr, unsigned index, const string& value)
{
    if (!accepts_array(this, attr, TEXT_CODES))
        return false;
    if (attr->type == UA_TOKEN_ARRAY) {
        array_t<token_t>& a = array_field<token_t>(this, attr);
        return index < a.count() && string_to_token(&a[index], value);
    }
    array_t<string_dyn_t<>>& a = array_field<string_dyn_t<>>(this, attr);
    return index < a.count() && a[index].copy(value);
}

namespace {

// Inserts a text (or the token of a text) at the position the index gives.
bool insert_text(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, const string& value, bool after)
{
    if (!accepts_array(unit, attr, TEXT_CODES))
        return false;
    if (attr->type == UA_TOKEN_ARRAY) {
        token_t token;
        // Converted before the array is touched, so a text that makes no token leaves the array as
        // it was.
        if (!string_to_token(&token, value))
            return false;
        array_t<token_t>& a = array_field<token_t>(unit, attr);
        unsigned position;
        // The position is worked out from the count before the insertion, and the slot is opened
        // only if that succeeds.
        if (!(after ? append_position(a.count(), index, &position) : prepend_position(a.count(), index, &position)) ||
            !open_slot(a, position))
            return false;
        a[position] = token;
        return true;
    }
    // The copy is made first, so a failed allocation changes nothing.
    string_dyn_t<> text;
    if (!text.copy(value))
        return false;
    array_t<string_dyn_t<>>& a = array_field<string_dyn_t<>>(unit, attr);
    unsigned position;
    if (!(after ? append_position(a.count(), index, &position) : prepend_position(a.count(), index, &position)) ||
        !open_slot(a, position))
        return false;
    // The slot is already open, so the finished text is moved in; a copy at this point could still
    // fail.
    text.move_to(&a[position]);
    return true;
}

}  // namespace

bool unit_base_t::append_value(const unit_attribute_t* attr, unsigned index, const string& value)
{
    return insert_text(this, attr, index, value, true);
}

bool unit_base_t::prepend_value(const unit_attribute_t* attr, unsigned index, const string& value)
{
    return insert_text(this, attr, index, value, false);
}

// Hands out the address of the unit's own string, not a copy, so the pointer must not outlive the
// unit. Tokens are excluded because their field holds no string to point to.
bool unit_base_t::get_value(const unit_attribute_t* attr, const mstring_t** out) const
{
    if (!accepts(this, attr, codes({UA_TEXT})))
        return false;
    *out = &field<mstring_t>(this, attr);
    return true;
}

// Elements are not handed out by address: this refuses every call and leaves the output unwritten,
// while the copying overload reads elements.
bool unit_base_t::get_value(const unit_attribute_t*, unsigned, const mstring_t**) const
{
    return false;
}

}  // namespace morva
