// entity pins: the generic pin operations, the setters of the pin types, wires and the sending step
#include "mvshared/entity/entity_pins.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "mvshared/entity/entity.h"

namespace morva {

namespace {

// Treats an entity as raw memory in which a pin record gives the byte offsets of the value, the
// change mark, the origin and sender slots and the wire list head. The setters convert a received
// value to the pin's own type, store it and mark it through pin_gen_changed. entity_t::pin_io
// later hands each marked output value to the setters of the wired pins, which may mark those in
// turn. A negative offset means that the pin lacks that part, so it is tested before an address is
// built from it.
char* at(entity_base_t* entity, int32_t offset)
{
    return reinterpret_cast<char*>(entity) + offset;
}

entity_base_t** slot(entity_base_t* entity, int32_t offset)
{
    return reinterpret_cast<entity_base_t**>(at(entity, offset));
}

void clear_links(entity_base_t* entity, pin_def_t* pin)
{
    if (pin->origin_offset >= 0)
        *slot(entity, pin->origin_offset) = nullptr;
    if (pin->sender_offset >= 0)
        *slot(entity, pin->sender_offset) = nullptr;
}

void copy_default(entity_base_t* entity, pin_def_t* pin)
{
    if (pin->def_value)
        memcpy(at(entity, pin->offset), pin->def_value, pin->size);
    else
        memset(at(entity, pin->offset), 0, pin->size);
}

bool starts_with_digit(const char* text)
{
    return isdigit(static_cast<unsigned char>(text[0])) != 0;
}

// The first character decides: with a digit the text is read in base 0, so "0x10" gives 16 and
// "010" gives 8. Other text gives 1 for "true" in any letter case and 0 for the rest, a leading
// sign or space included.
long text_to_long(const char* text)
{
    if (starts_with_digit(text))
        return strtol(text, nullptr, 0);
    return strcasecmp(text, "true") == 0 ? 1 : 0;
}

double text_to_double(const char* text)
{
    if (starts_with_digit(text))
        return strtod(text, nullptr);
    return strcasecmp(text, "true") == 0 ? 1.0 : 0.0;
}

}  // namespace

// Meant for memory without a wire list yet: the head is overwritten, not walked, so wires already
// hanging there would be lost. pin_gen_reinit is the form for a pin in use.
void pin_gen_init(entity_base_t* entity, pin_def_t* pin)
{
    copy_default(entity, pin);
    clear_links(entity, pin);
    if (pin->mark_offset >= 0)
        *at(entity, pin->mark_offset) = 0;
    if (wire_t** head = pin_get_wires(entity, pin))
        *head = nullptr;
}

// Leaves the change mark and the wires as they are, so the connections survive and a pending
// change is still sent, now with the default value.
void pin_gen_reinit(entity_base_t* entity, pin_def_t* pin)
{
    copy_default(entity, pin);
    clear_links(entity, pin);
}

// Restores the value alone and does not mark a change, so the reset by itself sends nothing.
void mp_gen_reset(entity_base_t* entity, pin_def_t* pin)
{
    copy_default(entity, pin);
}

void pin_gen_ent_unlock(entity_base_t* entity, pin_def_t* pin)
{
    clear_links(entity, pin);
}

void pin_gen_changed(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender)
{
    // The bit is or-ed in so that other bits of the mark byte survive.
    if (pin->mark_offset >= 0)
        *at(entity, pin->mark_offset) |= PIN_MARK_CHANGED;
    if (pin->origin_offset >= 0)
        *slot(entity, pin->origin_offset) = origin;
    if (pin->sender_offset >= 0)
        *slot(entity, pin->sender_offset) = sender;
}

// Frees the wires that leave this pin. Wires of other pins that target this entity are in those
// pins' lists and are not touched here.
void pin_gen_destroy(entity_base_t* entity, pin_def_t* pin)
{
    clear_links(entity, pin);
    wire_t** head = pin_get_wires(entity, pin);
    if (!head)
        return;
    // The head moves on before the wire is freed, because next cannot be read afterwards.
    while (wire_t* wire = *head) {
        *head = wire->next;
        pin_wire_free(wire);
    }
}

wire_t** pin_get_wires(entity_base_t* entity, pin_def_t* pin)
{
    if (!entity || !pin || pin->wires_offset < 0)
        return nullptr;
    return reinterpret_cast<wire_t**>(at(entity, pin->wires_offset));
}

wire_t* pin_wire_alloc()
{
    return new (std::nothrow) wire_t{nullptr, nullptr, nullptr};
}

void pin_wire_free(wire_t* wire)
{
    delete wire;
}

void pin_wire_add(entity_base_t* entity, pin_def_t* pin, entity_base_t* target, pin_def_t* target_pin, wire_t* wire)
{
    wire_t** head = pin_get_wires(entity, pin);
    // On this return the wire has not been taken over and still belongs to the caller.
    if (!head || !wire)
        return;
    wire->target = target;
    wire->target_pin = target_pin;
    wire->next = *head;
    *head = wire;
}

void pin_wire_remove(entity_base_t* entity, pin_def_t* pin, wire_t* wire)
{
    // link is the address of the pointer that leads to the wire, either the list head or a next
    // field, so removing the first wire needs no case of its own.
    if (wire_t** link = pin_get_wires(entity, pin)) {
        for (; *link; link = &(*link)->next) {
            if (*link == wire) {
                *link = wire->next;
                break;
            }
        }
    }
    pin_wire_free(wire);
}

// A byte is stored as it comes, so 2 stays 2, while the other kinds are reduced to 0 or 1: the
// text "0x10" gives 1 and "0" gives 0.
bool mp_gen_set_bool(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                     uint32_t kind, const void* value)
{
    uint8_t result;
    switch (kind) {
    case PIN_BYTE:
        result = *static_cast<const uint8_t*>(value);
        break;
    case PIN_INT:
        result = *static_cast<const int32_t*>(value) != 0;
        break;
    case PIN_REAL:
        result = *static_cast<const float*>(value) != 0.0f;
        break;
    default: {
        const char* text = static_cast<const char*>(value);
        result = starts_with_digit(text) ? strtol(text, nullptr, 0) != 0 : strcasecmp(text, "true") == 0;
    }
    }
    uint8_t* current = reinterpret_cast<uint8_t*>(at(entity, pin->offset));
    if ((pin->flags & PIN_COMPARE) && *current == result)
        return false;
    *current = result;
    pin_gen_changed(entity, pin, origin, sender);
    return true;
}

bool mp_gen_set_int(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, uint32_t kind,
                    const void* value)
{
    int32_t result;
    switch (kind) {
    case PIN_BYTE:
        result = *static_cast<const uint8_t*>(value);
        break;
    case PIN_INT:
        result = *static_cast<const int32_t*>(value);
        break;
    case PIN_REAL:
        // The conversion drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        result = int32_t(*static_cast<const float*>(value));
        break;
    default:
        result = int32_t(text_to_long(static_cast<const char*>(value)));
    }
    int32_t* current = reinterpret_cast<int32_t*>(at(entity, pin->offset));
    // The sum is built in unsigned arithmetic, where overflow wraps instead of being undefined. It
    // comes before the comparison, so with both flags set a received 0 is refused as no change,
    // while 3 on a stored 5 stores 8.
    if (pin->flags & PIN_ACCUMULATE)
        result = int32_t(uint32_t(*current) + uint32_t(result));
    if ((pin->flags & PIN_COMPARE) && *current == result)
        return false;
    *current = result;
    pin_gen_changed(entity, pin, origin, sender);
    return true;
}

bool mp_gen_set_real(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                     uint32_t kind, const void* value)
{
    float result;
    switch (kind) {
    case PIN_BYTE:
        result = float(*static_cast<const uint8_t*>(value));
        break;
    case PIN_INT:
        result = float(*static_cast<const int32_t*>(value));
        break;
    case PIN_REAL:
        result = *static_cast<const float*>(value);
        break;
    default:
        result = float(text_to_double(static_cast<const char*>(value)));
    }
    float* current = reinterpret_cast<float*>(at(entity, pin->offset));
    if (pin->flags & PIN_ACCUMULATE)
        result += *current;
    // As for integers, the comparison sees the sum and not the received number: 0.5 received on
    // 1.5 compares 2.0 with 1.5.
    if ((pin->flags & PIN_COMPARE) && *current == result)
        return false;
    *current = result;
    pin_gen_changed(entity, pin, origin, sender);
    return true;
}

bool mp_gen_set_string(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                       uint32_t kind, const void* value)
{
    // Without a single byte there is no room for the terminator, and size - 1 below would wrap
    // round.
    if (pin->size == 0)
        return false;
    char number[64];
    const char* text = number;
    switch (kind) {
    case PIN_BYTE:
        snprintf(number, sizeof number, "%d", int(*static_cast<const uint8_t*>(value)));
        break;
    case PIN_INT:
        snprintf(number, sizeof number, "%d", int(*static_cast<const int32_t*>(value)));
        break;
    case PIN_REAL:
        snprintf(number, sizeof number, "%g", double(*static_cast<const float*>(value)));
        break;
    default:
        text = static_cast<const char*>(value);
    }
    char* current = at(entity, pin->offset);
    // Longer text is cut to leave a byte for the terminator: a size of 8 keeps 7 characters.
    const size_t n = strnlen(text, pin->size - 1);
    // Equal first n characters are not enough, the stored text must also end there. With "door"
    // stored and "do" received, n is 2 and current[2] is 'o', so the new text is stored.
    if ((pin->flags & PIN_COMPARE) && strncmp(current, text, n) == 0 && current[n] == 0)
        return false;
    // memmove allows for a text that overlaps the value itself, as when a pin is wired to itself.
    memmove(current, text, n);
    current[n] = 0;
    pin_gen_changed(entity, pin, origin, sender);
    return true;
}

bool mp_gen_set(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                const void* bytes, uint32_t length)
{
    // The value holds size bytes; more is refused rather than written past it.
    if (length > pin->size)
        return false;
    char* current = at(entity, pin->offset);
    // Only the first length bytes are compared and written; after a shorter value the rest of the
    // slot keeps its old content.
    if ((pin->flags & PIN_COMPARE) && memcmp(current, bytes, length) == 0)
        return false;
    memmove(current, bytes, length);
    pin_gen_changed(entity, pin, origin, sender);
    return true;
}

pin_def_t* entity_base_t::get_pin_def(const char* wanted)
{
    if (!wanted)
        return nullptr;
    // The first match wins, and own pins come before base pins in the chain, so a class can hide a
    // base pin by reusing its name. Letter case counts.
    for (pin_def_t* pin = get_pin_root(); pin; pin = pin->next)
        if (strcmp(pin->name, wanted) == 0)
            return pin;
    return nullptr;
}

wire_t* entity_base_t::get_pin_wires(pin_def_t* pin)
{
    wire_t** head = pin_get_wires(this, pin);
    return head ? *head : nullptr;
}

// False covers an unknown name, a pin without a setter and a null text, but also a value that the
// setter refused as equal.
bool entity_base_t::set_pin(const char* wanted, entity_base_t* origin, entity_base_t* sender, const char* text)
{
    pin_def_t* pin = get_pin_def(wanted);
    if (!pin || !pin->setter || !text)
        return false;
    return pin->setter(this, pin, origin, sender, PIN_TEXT, text);
}

void entity_t::pin_io()
{
    for (pin_def_t* pin = get_pin_root(); pin; pin = pin->next) {
        // A pin without a mark byte has nowhere to record a change, so it is not sent even with
        // the output flag.
        if (!(pin->flags & PIN_OUTPUT) || pin->mark_offset < 0)
            continue;
        uint8_t* mark = reinterpret_cast<uint8_t*>(at(this, pin->mark_offset));
        if (!(*mark & PIN_MARK_CHANGED))
            continue;
        // The origin travels on unchanged over several hops, while the sender is the entity of the
        // current hop. A pin without an origin slot names this entity as the origin.
        entity_base_t* origin = pin->origin_offset >= 0 ? *slot(this, pin->origin_offset) : this;
        const void* value = at(this, pin->offset);
        for (wire_t* wire = get_pin_wires(pin); wire; wire = wire->next)
            if (wire->target && wire->target_pin && wire->target_pin->setter)
                wire->target_pin->setter(wire->target, wire->target_pin, origin, this, pin->kind, value);
        // With the keep flag the value goes out again on each call until something else clears the
        // mark.
        if (!(pin->flags & PIN_KEEP_MARK))
            *mark &= uint8_t(~PIN_MARK_CHANGED);
    }
}

}  // namespace morva
