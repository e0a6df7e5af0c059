// key bindings: triggers bound to commands and impulses, their searches and their storage in a definition pool
#include <strings.h>

#include <cstring>

#include "host_api/host_api_exports.h"
#include "morvane/inp_state.h"
#include "mvcore/messages.h"
#include "mvshared/def/def_obj.h"

using namespace morva;

namespace {

// Links triggers to command texts and impulses, finds triggers by what they are bound to, and
// writes the links to a definition pool. A command text goes into the string storage of the input
// state and is given back through inp_release_command. A trigger can hold a command and an impulse
// at once but has one parameter field, set by whichever bind call came last. Text matches ignore
// case, and a null text matches nothing.
bool same_text(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

// Steps through the table by code: null starts at index 0, a trigger with code 5 leads to index 6,
// and the last one gives null. This needs each trigger's code to equal its index.
inp_trigger_t* first_after(inp_trigger_t* after)
{
    inp_state_t& state = inp_state();
    int32_t code = after ? after->code + 1 : 0;
    return code < INP_TRIGGER_COUNT ? &state.triggers[code] : nullptr;
}

// A new object of the name listed in the pool; null when it could not be made.
def_obj_t* add_object(def_pool_t* pool, const char* name)
{
    def_obj_t* object = pool->new_object(name);
    if (!object)
        return nullptr;
    // The object belongs to this function until the pool accepts it, so a refused one must be
    // deleted here.
    if (!pool->add_object(object)) {
        delete object;
        return nullptr;
    }
    return object;
}

bool store_command(def_pool_t* pool, const inp_trigger_t& trigger)
{
    def_obj_t* object = add_object(pool, trigger.name);
    if (!object || !object->set_value("command", trigger.command_text()))
        return false;
    if (trigger.privileged && !object->set_bool("privileged", true))
        return false;
    return trigger.parameter == 0 || object->set_int("id", trigger.parameter);
}

bool store_impulse(def_pool_t* pool, const inp_trigger_t& trigger)
{
    def_obj_t* object = add_object(pool, trigger.name);
    if (!object || !object->set_value("impulse", trigger.impulse->name))
        return false;
    return trigger.parameter == 0 || object->set_int("id", trigger.parameter);
}

}  // namespace

void _inp_bind_command(inp_trigger_t* trigger, const char* text, bool privileged, int32_t parameter)
{
    if (!trigger)
        return;
    // The old text is released even when the new one is null or empty; that is how a command gets
    // unbound.
    inp_release_command(trigger);
    if (text && *text) {
        trigger->command = inp_state().strings.insert(text, static_cast<unsigned>(strlen(text) + 1));
        if (!trigger->command)
            error("[inp] no memory for the command of trigger '%s'", trigger->name);
    }
    trigger->privileged = privileged ? 1 : 0;
    trigger->parameter = parameter;
}

void _inp_bind_impulse(inp_trigger_t* trigger, inp_impulse_t* impulse, int32_t parameter)
{
    if (!trigger)
        return;
    trigger->impulse = impulse;
    trigger->parameter = parameter;
}

void _inp_unbind_impulse(inp_impulse_t* impulse)
{
    if (!impulse)
        return;
    for (inp_trigger_t& trigger : inp_state().triggers) {
        if (trigger.impulse == impulse) {
            trigger.impulse = nullptr;
            trigger.parameter = 0;
        }
    }
}

void inp_unbind_command(const char* text)
{
    if (!text)
        return;
    for (inp_trigger_t& trigger : inp_state().triggers)
        if (same_text(trigger.command_text(), text))
            inp_release_command(&trigger);
}

// Pass null for the first match, then the previous result for the next one; null means there are
// no more.
inp_trigger_t* _inp_search_trigger_impulse(inp_impulse_t* impulse, inp_trigger_t* after)
{
    if (!impulse)
        return nullptr;
    for (inp_trigger_t* trigger = first_after(after); trigger; trigger = first_after(trigger))
        if (trigger->impulse == impulse)
            return trigger;
    return nullptr;
}

inp_trigger_t* _inp_search_trigger_command(const char* text, inp_trigger_t* after)
{
    if (!text)
        return nullptr;
    for (inp_trigger_t* trigger = first_after(after); trigger; trigger = first_after(trigger))
        if (same_text(trigger->command_text(), text))
            return trigger;
    return nullptr;
}

// Empties the pool first and again after a failure, so the caller ends up with the whole set or
// with nothing. A trigger that has both a command and an impulse gets an entry in each of the two
// sub-pools.
bool inp_store_bindings(def_pool_t* pool)
{
    if (!pool)
        return false;
    pool->clear();
    def_obj_t* commands = add_object(pool, "commands");
    def_obj_t* impulses = add_object(pool, "impulses");
    bool stored = commands && impulses;
    for (const inp_trigger_t& trigger : inp_state().triggers) {
        if (!stored)
            break;
        // Restoring finds triggers by their entry's name, so a trigger without a name has nothing
        // to be stored under.
        if (!trigger.name[0])
            continue;
        if (trigger.command)
            stored = store_command(commands->get_pool(), trigger);
        if (stored && trigger.impulse)
            stored = store_impulse(impulses->get_pool(), trigger);
    }
    if (!stored) {
        error("[inp] cannot store the trigger bindings");
        pool->clear();
    }
    return stored;
}
