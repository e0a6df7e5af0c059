// entity pins: typed value slots that other entities set, and wires that pass output changes on once a frame
#pragma once
#include <cstdint>

namespace morva {

class entity_base_t;
struct pin_def_t;

// How a sent value is represented.
enum pin_kind_t : uint32_t { PIN_BYTE = 0, PIN_INT = 1, PIN_REAL = 2, PIN_TEXT = 3 };

enum : uint32_t {
    PIN_OUTPUT = 0x02,      // sent along the wires when changed
    PIN_KEEP_MARK = 0x04,   // the change mark stays after sending
    PIN_COMPARE = 0x08,     // set only on a different value
    PIN_ACCUMULATE = 0x10,  // numbers received are added to the value
};

// Bit of the change-mark byte: changed and not yet sent.
constexpr uint8_t PIN_MARK_CHANGED = 0x01;

using pin_setter_fn = bool (*)(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                               uint32_t kind, const void* value);

// One pin of a class; the records of a class chain through next, base pins after own ones.
struct pin_def_t {
    pin_def_t* next;
    const char* name;
    const void* def_value;
    uint32_t kind;
    uint32_t flags;
    uint32_t size;
    int32_t offset;
    int32_t mark_offset;
    int32_t origin_offset;  // entity pointer slot of the value's origin, or -1
    int32_t sender_offset;  // entity pointer slot of the last sender, or -1
    int32_t wires_offset;   // wire list head, or -1 for a pin without wires
    pin_setter_fn setter;
};

// A connection from an output pin to a pin of another entity; the output pin's list is
// singly linked, newest first.
struct wire_t {
    entity_base_t* target;
    pin_def_t* target_pin;
    wire_t* next;
};

void pin_gen_init(entity_base_t* entity, pin_def_t* pin);
void pin_gen_reinit(entity_base_t* entity, pin_def_t* pin);
void mp_gen_reset(entity_base_t* entity, pin_def_t* pin);
void pin_gen_ent_unlock(entity_base_t* entity, pin_def_t* pin);
void pin_gen_changed(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender);
void pin_gen_destroy(entity_base_t* entity, pin_def_t* pin);
// The address of the pin's list head in the entity; null for a pin without wires.
wire_t** pin_get_wires(entity_base_t* entity, pin_def_t* pin);
// A wire from the core allocator, or null.
wire_t* pin_wire_alloc();
void pin_wire_free(wire_t* wire);
void pin_wire_add(entity_base_t* entity, pin_def_t* pin, entity_base_t* target, pin_def_t* target_pin, wire_t* wire);
// Unlinks the wire from the pin's list when the entity is given (a wire not in the list
// is left there alone), then frees it in every case.
void pin_wire_remove(entity_base_t* entity, pin_def_t* pin, wire_t* wire);

// Setters: convert the received value of kind to the pin's type, add it with the
// accumulate flag, refuse an equal value with the compare flag, else store, mark the
// change and report true.
bool mp_gen_set_bool(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                     uint32_t kind, const void* value);
bool mp_gen_set_int(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, uint32_t kind,
                    const void* value);
bool mp_gen_set_real(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                     uint32_t kind, const void* value);
bool mp_gen_set_string(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                       uint32_t kind, const void* value);
// The raw form: length bytes copied into the value.
bool mp_gen_set(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                const void* bytes, uint32_t length);

}  // namespace morva
