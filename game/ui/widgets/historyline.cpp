// history line: the console's command line with the last 25 submitted lines and name completion
#include <algorithm>
#include <cstring>

#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/widget_common.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE_NAMED(historyline_u, "ui::historyline_u")

void historyline_u::store(const string& line)
{
    // An entry keeps at most ENTRY_LENGTH characters; the fixed string cuts the rest.
    if (history_count < HISTORY_SIZE) {
        history[history_count].copy(line);
        ++history_count;
        write_position = history_count;
    } else {
        history[write_position % HISTORY_SIZE].copy(line);
        ++write_position;
    }
    write_position %= history_count;
    read_position = write_position;
}

void historyline_u::complete()
{
    const char* typed = text.c_str();
    const size_t typed_length = strlen(typed);
    array_dyn_t<const char*> names;
    for (cmd_t* c = cmd_get_list ? cmd_get_list() : nullptr; c; c = c->next)
        if (c->name && strncmp(c->name, typed, typed_length) == 0)
            names.append(c->name);
    for (cvar_t* v = cvar_get_list ? cvar_get_list() : nullptr; v; v = v->next)
        if (strncmp(v->name, typed, typed_length) == 0)
            names.append(v->name);
    if (names.is_empty())
        return;
    string_dyn_t<> line;
    if (names.count() == 1) {
        line.printf("%s ", names[0]);
    } else {
        std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return strcmp(a, b) < 0; });
        // Sorted, the first and the last name share the prefix all of them share.
        const char* first = names[0];
        const char* last = names.last();
        unsigned common = 0;
        while (first[common] && first[common] == last[common])
            ++common;
        line.copy(string(first), 0, 0, common);
        verbose(" ");
        for (const char* name : names)
            verbose("%s", name);
    }
    set_text(line, false);
    set_cursor(0, true);
}

void historyline_u::handle_event(event_t* event)
{
    if (event->alive() && event->type == EV_KEY && is_active()) {
        ctrl_callback_t classify = get_ctrlcallback();
        const int bits = classify ? classify(event) : 0;
        if (bits & (CTRL_UP | CTRL_DOWN)) {
            // The key's release, taken here, also ends its repeat.
            key_held = false;
            if (history_count == 0) {
                clear_text();
            } else {
                read_position = (bits & CTRL_UP) ? (read_position + history_count - 1) % history_count
                                                 : (read_position + 1) % history_count;
                set_text(history[read_position], false);
                set_cursor(0, true);
            }
            event->consume();
        } else if (event->key.pressed && event->key.code == KEY_TAB && !(event->key.modifiers & MOD_ALT)) {
            // Completion takes the Tab: the focus stays on the line.
            complete();
            event->consume();
        }
    }
    inputline_u::handle_event(event);
}

bool historyline_u::action(view_u* view, action_type_t code, act_param_t* param)
{
    if (view == this && code == act_activated) {
        // The handler sees the submitted text first.
        inputline_u::action(view, code, param);
        store(text);
        clear_text();
        return true;
    }
    return inputline_u::action(view, code, param);
}

}  // namespace ui
}  // namespace morva
