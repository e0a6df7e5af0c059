// cvar registry: registration with shadows and links, lookup by name, unregistration
#include <cstring>
#include <new>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/messages.h"
#include "mvshared/cvar/cvar.h"

using namespace morva;

namespace {

// The registry: most recently registered first.
cvar_t* cvar_head = nullptr;

// The name's key: the sum of its bytes as signed values, 13385 for a sum of 0.
int32_t cvar_hash(const char* name)
{
    // Bytes are added as signed values whatever the platform's plain char is: "ab" gives 97 + 98 =
    // 195, and a byte 0xE9 adds -23.
    int32_t sum = 0;
    for (const char* p = name; *p; ++p)
        sum += static_cast<signed char>(*p);
    // A result of 0 is replaced because registry_hash 0 marks a record that is not registered.
    return sum == 0 ? 13385 : sum;
}

cvar_t* cvar_find(const char* name)
{
    int32_t hash = cvar_hash(name);
    // The sum ignores byte order, so "ab" and "ba" share a key; strcmp settles it, and runs only
    // when the keys agree.
    for (cvar_t* cvar = cvar_head; cvar; cvar = cvar->next)
        if (cvar->registry_hash == hash && strcmp(cvar->name, name) == 0)
            return cvar;
    return nullptr;
}

void cvar_enter(cvar_t* cvar)
{
    if (cvar->registry_hash != 0) {
        warning("[cvar] Ignoring attempt to register a cvar '%s' for the second time.", cvar->name);
        return;
    }
    cvar->previous = nullptr;
    cvar->next = cvar_head;
    if (cvar_head)
        cvar_head->previous = cvar;
    cvar_head = cvar;
    // The key is taken from the name once, so a name changed while registered would no longer be
    // found.
    cvar->registry_hash = cvar_hash(cvar->name);
}

}  // namespace

void _cvar_register_variable(cvar_t* cvar, bool shadow)
{
    if (!cvar)
        return;
    // A registered record keeps its value: only the warning.
    if (cvar->registry_hash != 0) {
        cvar_enter(cvar);
        return;
    }
    cvar->shadow = shadow ? 1 : 0;
    // Both pointers aim into this record's own buffers, so a bytewise copy of the record would
    // still point at the original.
    cvar->value_text = cvar->value;
    cvar->default_ptr = cvar->default_text;
    if (!cvar->read_only)
        cvar_copy_text(cvar->value, cvar->default_text, CVAR_VALUE_SIZE);

    // Looked up before the record is entered, so that the search can only meet another record of
    // the same name.
    cvar_t* registered = cvar_find(cvar->name);
    if (shadow) {
        if (registered) {
            error("[cvar] error registering shadow variable '%s'", cvar->name);
            return;
        }
    } else if (registered && !registered->shadow) {
        // Two modules share one name: the registered record forwards to the new one.
        cvar_link(registered, cvar);
        // The new record stays out of the list with its key still 0; lookups by this name go on
        // returning the registered one.
        return;
    } else if (registered) {
        if (cvar->read_only)
            return;
        // A shadow held the name until now: its text replaces the default just copied. With a
        // shadow at "5" and a default of "1", the cvar starts at "5". The shadow must leave the
        // list before cvar_enter, and it is deleted, so it has to come from new, as in
        // cvar_create_shadow.
        char value[CVAR_VALUE_SIZE];
        cvar_copy_text(value, registered->get_text(), CVAR_VALUE_SIZE);
        cvar->set(value);
        cvar_unregister_variable(registered);
        delete registered;
    }
    cvar_enter(cvar);
}

void cvar_unregister_variable(cvar_t* cvar)
{
    if (!cvar)
        return;
    if (cvar->registry_hash == 0) {
        warning("[cvar] Ignoring attempt to unregister an unregistered cvar '%s'.", cvar->name);
        return;
    }
    // No previous record means this one is the head, so the head moves on instead.
    if (cvar->previous)
        cvar->previous->next = cvar->next;
    else
        cvar_head = cvar->next;
    if (cvar->next)
        cvar->next->previous = cvar->previous;
    // The record that forwards here is detached first, while forwarded_from still names it; the
    // fields are cleared only afterwards.
    if (cvar->forwarded_from)
        cvar->forwarded_from->unlink();
    cvar->unlink();
    // With the key back at 0 the same record can be registered again.
    cvar->registry_hash = 0;
    cvar->master = nullptr;
    cvar->forwarded_from = nullptr;
    cvar->next = nullptr;
    cvar->previous = nullptr;
}

cvar_t* cvar_get(const char* name)
{
    return name ? cvar_find(name) : nullptr;
}

cvar_t* cvar_get_list()
{
    return cvar_head;
}

void cvar_link(cvar_t* cvar, cvar_t* target)
{
    if (!cvar)
        return;
    // A chain that came back to its start would forward for ever.
    for (const cvar_t* walk = target; walk; walk = walk->master) {
        // If a already forwards to b, linking b to a starts at a, reaches b through its master and
        // is refused; linking a record to itself is refused at the first step.
        if (walk == cvar) {
            error("[cvar] Refusing to link '%s' into a loop", cvar->name);
            return;
        }
    }
    // The old link goes first, so a null target simply ends forwarding.
    cvar->unlink();
    if (target)
        cvar->link(target);
}

void cvar_unlink(cvar_t* cvar)
{
    if (cvar)
        cvar->unlink();
}

namespace morva {

cvar_t* cvar_create_shadow(const char* name, const char* default_value)
{
    // The lookup uses the name as it will be stored, so that two long names equal up to the cut do
    // not both get a record.
    char cut[CVAR_NAME_SIZE];
    cvar_copy_text(cut, name, CVAR_NAME_SIZE);
    if (cvar_find(cut))
        return nullptr;
    cvar_t* cvar = new (std::nothrow) cvar_t;
    if (!cvar)
        return nullptr;
    cvar->reset();
    cvar_copy_text(cvar->name, cut, CVAR_NAME_SIZE);
    cvar_copy_text(cvar->default_text, default_value, CVAR_VALUE_SIZE);
    _cvar_register_variable(cvar, true);
    return cvar;
}

void cvar_delete_shadows()
{
    cvar_t* cvar = cvar_head;
    while (cvar) {
        // Read before the record goes: unregistering clears its next, and the delete frees it.
        cvar_t* next = cvar->next;
        if (cvar->shadow) {
            cvar_unregister_variable(cvar);
            delete cvar;
        }
        cvar = next;
    }
}

}  // namespace morva
