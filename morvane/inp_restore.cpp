// key bindings restored from three levels: the application's, the user's and a modal set
#include <cstring>

#include "host_api/host_api_exports.h"
#include "morvane/inp_state.h"
#include "mvcore/messages.h"
#include "mvshared/def/def_obj.h"

using namespace morva;

namespace {

// The levels of the three pools; marks 0 (bound now, named by no pool) and 1 (keep) come first.
constexpr int LEVEL_SYSTEM = 2;
// Each pool's marks overwrite those of the pools before it, so the user's entries beat the
// application's and the modal ones beat both.
constexpr int LEVEL_USER = 3;
constexpr int LEVEL_MODAL = 4;

// One mark for each trigger code, kept apart for commands and impulses because a trigger may take
// them from different pools.
struct marks_t {
    int command[INP_TRIGGER_COUNT];
    int impulse[INP_TRIGGER_COUNT];
};

// Sets the starting marks: 0 for a binding that goes away unless a pool names it, 1 where nothing
// is bound and so nothing needs removing.
void current_marks(marks_t& marks)
{
    for (const inp_trigger_t& trigger : inp_state().triggers) {
        const char* text = trigger.command_text();
        marks.command[trigger.code] = (!text || !*text) ? 1 : 0;
        marks.impulse[trigger.code] = trigger.impulse ? 0 : 1;
    }
}

def_pool_t* sub_pool(def_pool_t* pool, const char* name)
{
    def_obj_t* object = pool->find(name);
    return object ? object->get_pool() : nullptr;
}

// Exact comparison, including letter case; a trigger without a command counts as having an empty
// text.
bool same_command(const inp_trigger_t& trigger, const char* text, bool privileged)
{
    const char* current = trigger.command_text();
    if (!current)
        current = "";
    return strcmp(current, text) == 0 && (trigger.privileged != 0) == privileged;
}

// The check run of one pool: marks every entry's trigger with 1 when the entry equals the
// current binding, else with the level. False when the pool lacks its two objects or names
// an unknown trigger or impulse (after warning about every one of them).
bool check_pool(def_pool_t* pool, int level, marks_t& marks)
{
    // A level that is not given passes and marks nothing.
    if (!pool)
        return true;
    def_pool_t* commands = sub_pool(pool, "commands");
    def_pool_t* impulses = sub_pool(pool, "impulses");
    if (!commands || !impulses)
        return false;
    bool passed = true;
    for (unsigned i = 0; i < commands->get_count(); ++i) {
        def_obj_t* entry = commands->get_object(i);
        inp_trigger_t* trigger = _inp_get_trigger_name(entry->get_name());
        if (!trigger) {
            warning("[inp] Unknown trigger name '%s'", entry->get_name());
            passed = false;
            continue;
        }
        // An entry without a command value leaves the mark as it was, so it does not protect a
        // current binding from removal.
        if (!entry->find("command"))
            continue;
        bool equal = same_command(*trigger, entry->get_value("command"), entry->get_bool("privileged"));
        // Say the command is now "b", the system pool has "a" and the user pool "b": the mark goes
        // from 0 to 2 and then to 1, so neither pool is applied and "b" stays.
        marks.command[trigger->code] = equal ? 1 : level;
    }
    for (unsigned i = 0; i < impulses->get_count(); ++i) {
        def_obj_t* entry = impulses->get_object(i);
        inp_trigger_t* trigger = _inp_get_trigger_name(entry->get_name());
        if (!trigger) {
            warning("[inp] Unknown trigger name '%s'", entry->get_name());
            passed = false;
            continue;
        }
        const char* name = entry->get_value("impulse");
        if (!*name)
            continue;
        inp_impulse_t* impulse = _inp_get_impulse_name(name);
        if (!impulse) {
            warning("[inp] Unknown impulse name '%s'", name);
            passed = false;
            continue;
        }
        // The parameter counts too: the same impulse with another "id" is bound again.
        bool equal = trigger->impulse == impulse && trigger->parameter == entry->get_int("id");
        marks.impulse[trigger->code] = equal ? 1 : level;
    }
    return passed;
}

// A trigger whose press was handled already gives its new impulse nothing until released.
void suppress_if_held(inp_trigger_t* trigger)
{
    // A suppressed trigger adds nothing to its impulse in feed_impulses, and the mark is dropped
    // when the trigger is cleared on release.
    if (trigger->down && trigger->handled)
        trigger->suppressed = 1;
}

// Binds every entry whose trigger's mark is the pool's level.
bool apply_pool(def_pool_t* pool, int level, const marks_t& marks)
{
    if (!pool)
        return true;
    // The sub-pools are used without a null check, so a pool may come here only after it has
    // passed check_pool.
    def_pool_t* commands = sub_pool(pool, "commands");
    def_pool_t* impulses = sub_pool(pool, "impulses");
    bool applied = true;
    for (unsigned i = 0; i < commands->get_count(); ++i) {
        def_obj_t* entry = commands->get_object(i);
        inp_trigger_t* trigger = _inp_get_trigger_name(entry->get_name());
        if (!trigger || marks.command[trigger->code] != level || !entry->find("command"))
            continue;
        const char* text = entry->get_value("command");
        _inp_bind_command(trigger, text, entry->get_bool("privileged"), entry->get_int("id"));
        // An empty text is a valid entry that removes the command, so only a text that could not
        // be stored counts as a failure.
        if (*text && !trigger->command)
            applied = false;
        suppress_if_held(trigger);
    }
    for (unsigned i = 0; i < impulses->get_count(); ++i) {
        def_obj_t* entry = impulses->get_object(i);
        inp_trigger_t* trigger = _inp_get_trigger_name(entry->get_name());
        if (!trigger || marks.impulse[trigger->code] != level)
            continue;
        inp_impulse_t* impulse = _inp_get_impulse_name(entry->get_value("impulse"));
        if (!impulse)
            continue;
        _inp_bind_impulse(trigger, impulse, entry->get_int("id"));
        // An activation left from before the new binding must not fire through it.
        impulse->activated = 0;
        suppress_if_held(trigger);
    }
    return applied;
}

}  // namespace

// Works in three steps: check the pools, remove bindings that no pool names, then apply what
// differs. Bindings that already match are not touched, so their held triggers carry on
// undisturbed.
bool _inp_restore_bindings(def_pool_t* system, def_pool_t* user, def_pool_t* modal)
{
    marks_t storage;
    marks_t* marks = &storage;
    current_marks(*marks);
    // All three pools are checked before any decision, so the warnings cover every level at once.
    bool system_ok = check_pool(system, LEVEL_SYSTEM, *marks);
    bool user_ok = check_pool(user, LEVEL_USER, *marks);
    bool modal_ok = check_pool(modal, LEVEL_MODAL, *marks);
    // A bad system pool ends the restore before any binding has changed. A bad user or modal pool
    // is merely left out and does not make the result false.
    if (!system_ok) {
        error("[inp] Malformed system trigger bindings compiled in the application!");
        return false;
    }
    // Afresh, with only the pools that passed.
    current_marks(*marks);
    // The first run may have left marks from a pool that then failed; they would keep or skip
    // bindings on behalf of a pool that is not applied.
    check_pool(system, LEVEL_SYSTEM, *marks);
    if (user_ok)
        check_pool(user, LEVEL_USER, *marks);
    if (modal_ok)
        check_pool(modal, LEVEL_MODAL, *marks);

    for (inp_trigger_t& trigger : inp_state().triggers) {
        // Still 0 means bound but named by no accepted pool, so the binding is removed.
        if (marks->command[trigger.code] == 0) {
            inp_release_command(&trigger);
            trigger.privileged = 0;
            trigger.parameter = 0;
        }
        if (marks->impulse[trigger.code] == 0) {
            trigger.impulse = nullptr;
            trigger.parameter = 0;
        }
    }

    bool restored = true;
    // Pools are applied from the lowest level up. The first failure skips the levels after it, and
    // what was bound until then stays.
    if (!apply_pool(system, LEVEL_SYSTEM, *marks)) {
        error("[inp] Could not restore system bindings.");
        restored = false;
    } else if (user_ok && !apply_pool(user, LEVEL_USER, *marks)) {
        error("[inp] Could not restore user bindings.");
        restored = false;
    } else if (modal_ok && !apply_pool(modal, LEVEL_MODAL, *marks)) {
        error("[inp] Could not restore modal bindings.");
        restored = false;
    }
    return restored;
}
