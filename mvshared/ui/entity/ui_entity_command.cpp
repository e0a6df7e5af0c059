// entity interface manager: its side of the "ui" console command, the window list and the command's registration
#include "host_api/c_item.h"
#include "host_api/host_api_binder.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/ui_command.h"
#include "mvshared/entity/entity_reg.h"
#include "mvshared/ui/entity/ui_entity_manager.h"
#include "mvshared/ui/entity/ui_entity_view.h"
#include "mvshared/ui/ui_resources.h"

namespace morva {

namespace {

// Connects the "ui" console command to the entity interface manager. A command arrives at
// entity_command, which wraps the manager in an entity_target_t and lets the shared
// ui::run_command parse it and call back through that adapter. The dump callback lists the
// manager's windows. Registration needs a manager and the host's command functions, and it treats
// the address of entity_ui_cmd as proof of ownership, so a "ui" command registered by someone else
// is neither replaced nor removed.
int32_t entity_command(const cmd_fn_param_t& param);

cmd_t entity_ui_cmd("ui", entity_command);

// Null and empty text both become null, so a filter left out and one given as "" reach ui_wget
// alike.
const char* or_any(const char* text)
{
    return text && *text ? text : nullptr;
}

// Lives on the stack for one command and borrows the manager. Apart from reporting, its operations
// go through the ui_w functions or the window itself.
class entity_target_t : public ui::command_target_t<c_item_t> {
public:
    explicit entity_target_t(ui_entity_proc_t* manager) : m(manager) {}
    vprocess_t* reporter() override { return m; }
    c_item_t* find(const char* window_class, const char* name, bool visible_only) override
    {
        return ui_wget(or_any(window_class), or_any(name), visible_only);
    }
    bool is_shown(c_item_t* w) override { return ui_wvisible(w); }
    bool insert(const char* window_class, const char* name, unsigned flags, const char* file) override
    {
        // A script's second top-level entity, when it is a handler, serves the window.
        return ui_winsert(window_class, name, flags, file, true) != nullptr;
    }
    void remove(c_item_t* w) override { ui_wremove(w); }
    void show(c_item_t* w, unsigned flags) override { ui_wshow(w, flags); }
    void hide(c_item_t* w) override { ui_whide(w); }
    void move_to(c_item_t* w, float left, float bottom) override
    {
        // An item that holds no window is left alone, without a message.
        if (ui_window_t* window = ui_window_of(w))
            window->move_to(left, bottom);
    }
    void dump() override { ui_entity_dump(); }

private:
    ui_entity_proc_t* m;
};

int32_t entity_command(const cmd_fn_param_t& param)
{
    ui_entity_proc_t* m = ui_entity_proc();
    // With no manager the command still counts as handled and does nothing.
    if (!m)
        return CMD_DONE;
    entity_target_t target(m);
    return ui::run_command(param, target);
}

// The handler column: the class of the handler entity.
const char* handler_name(ui_window_t* w)
{
    c_item_t* h = w->handler_item();
    // The cast is unchecked and relies on a handler item's unit being an entity. A handler item
    // without a unit or class gives an empty name, which keeps it apart from a window with no
    // handler.
    entity_u* unit = h ? static_cast<entity_u*>(h->unit) : nullptr;
    if (!h)
        return "[no handler]";
    return unit && unit->eclass ? unit->eclass->name : "";
}

}  // namespace

int32_t ui_command(const cmd_fn_param_t& param)
{
    return entity_command(param);
}

void ui_entity_dump()
{
    ui_entity_proc_t* m = ui_entity_proc();
    if (!m)
        return;
    ui::dump_heading(m);
    // Visible windows are listed before hidden ones. Entries that are not windows get no row but
    // still count in the totals, and self-managed windows appear only as a total.
    for (vptrlist_t* list : {&m->visible, &m->hidden})
        for (vptrlist_node_t* node = list->get_first(); node; node = node->next)
            if (ui_window_t* w = ui_window_of(static_cast<c_item_t*>(node->ptr)))
                ui::dump_window(m, w->name, w->wclass, w->is_active(), w->is_visible(), w->window_flags,
                                handler_name(w));
    ui::dump_totals(m, m->visible.get_count(), m->hidden.get_count(), m->self_managed.get_count());
}

bool ui_entity_register_command()
{
    ui_entity_proc_t* m = ui_entity_proc();
    if (!m || !_cmd_register_command || !cmd_get)
        return false;
    // Finding this very object means an earlier call succeeded, so registering again is harmless.
    if (cmd_get(string(entity_ui_cmd.name)) == &entity_ui_cmd)
        return true;
    if (cmd_get(string(entity_ui_cmd.name))) {
        m->error("[ui] The console command \"ui\" is already registered; the interface goes on without it.");
        return false;
    }
    _cmd_register_command(&entity_ui_cmd, CMD_IMMEDIATE);
    // Success is judged by looking the name up again, not by anything the registration call
    // returns.
    return cmd_get(string(entity_ui_cmd.name)) == &entity_ui_cmd;
}

void ui_entity_unregister_command()
{
    // Unregistering goes by name: another owner's "ui" stays.
    if (cmd_unregister_command && cmd_get && cmd_get(string(entity_ui_cmd.name)) == &entity_ui_cmd)
        cmd_unregister_command(&entity_ui_cmd);
}

}  // namespace morva
