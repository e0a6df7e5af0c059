// interface command: the "ui" console command, its parser and the window-list dump
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_manager_proc.h"
#include "mvshared/ui/zml_bin_buffer.h"

namespace morva {
namespace ui {

namespace {

constexpr unsigned WORD_SIZE = 256;

// Copies at most WORD_SIZE - 1 characters of text up to the separator into out; returns
// what follows the separator, or null when there is none.
const char* split(const char* text, char separator, char* out)
{
    const char* at = strchr(text, separator);
    size_t n = at ? size_t(at - text) : strlen(text);
    if (n >= WORD_SIZE)
        n = WORD_SIZE - 1;
    memcpy(out, text, n);
    out[n] = 0;
    return at ? at + 1 : nullptr;
}

unsigned parse_flags(const char* letters)
{
    unsigned flags = 0;
    for (; letters && *letters; ++letters) {
        switch (*letters) {
        case 'b': flags |= WF_BOTTOMMOST; break;
        case 'c': flags |= SF_CENTRE; break;
        case 'e': flags |= WF_EVENT_FILTER; break;
        case 'f': flags |= WF_NO_FOCUS; break;
        case 'l': flags |= WF_KEEP_IMPULSES; break;
        case 'm': flags |= WF_MODAL; break;
        case 't': flags |= WF_TOPMOST; break;
        case 'v': flags |= WF_HIDE_POINTER; break;
        default: break;
        }
    }
    return flags;
}

void help(manager_t* m)
{
    static const char* const lines[] = {
        "ui command[[:flags] [name[:class] [\"parameters\"]]]",
        "command",
        "'s'(how)    - shows a window. Parameters [ui_script [left=0 bottom=0]] ",
        "'h'(ide)    - hides a window",
        "'t'(oggle)  - toggles window. For parameters see 's'",
        "'i'(nsert)  - inserts a window. For parameters see 's'",
        "'r'(emove)  - removes a window",
        "'c'(ommand) - commands ui component. Parameters [component_name parameters]",
        "flags",
        "'v'(iew)   - hides a pointer atop this window",
        "'l'(ock 0) - doesn't lock input when showing this window",
        "'m'(odular)- makes a window modular",
        "'f'(ocus 0)- doesn't grab focus when showing this window",
        "'e'(vfiltr)- create as eventfilter",
        "'t'(opmost)- create as topmost",
        "'b'(ottomm)- create as bottommost",
    };
    for (const char* line : lines)
        m->message("%s", line);
}

void debug_command(manager_t* m, const char* word)
{
    if (strcasecmp(word, "!ls") == 0)
        m->dump();
}

// Inserts a hidden window kept by the command; null when the file fails.
window_u* insert(manager_t* m, const char* window_class, const char* name, unsigned flags, const char* file)
{
    if (!*file || !m->command_windows.resize(m->command_windows.count() + 1))
        return nullptr;
    owner_ptr_t<>& slot = m->command_windows.last();
    if (!slot.set(winsert(string(window_class), string(name), flags, string(file))) || !slot) {
        m->command_windows.resize(m->command_windows.count() - 1);
        return nullptr;
    }
    return m->command_windows.get(m->command_windows.count() - 1);
}

// The s command and the show half of t: false when the window cannot be found or made.
bool show_or_insert(manager_t* m, const char* window_class, const char* name, unsigned flags, const char* params)
{
    char file[WORD_SIZE], left[WORD_SIZE], bottom[WORD_SIZE];
    const char* rest = split(params, ' ', file);
    rest = rest ? split(rest, ' ', left) : (left[0] = 0, nullptr);
    if (rest)
        split(rest, ' ', bottom);
    else
        bottom[0] = 0;
    if (window_u* w = wget(window_class, name, false)) {
        if (left[0] && bottom[0])
            w->move_to(float(atof(left)), float(atof(bottom)));
        wshow(w, flags);
        return true;
    }
    return insert(m, window_class, name, flags, file) != nullptr;
}

void drop_command_window(manager_t* m, window_u* w)
{
    for (unsigned i = 0; i < m->command_windows.count(); ++i) {
        if (m->command_windows[i].raw() == w) {
            m->command_windows.remove(i);
            return;
        }
    }
}

// The handler column: the handler's type name without a leading "ui.handler.".
const char* handler_name(window_u* w)
{
    handler_u* h = w->get_handler();
    if (!h)
        return "[no handler]";
    const char* name = h->get_descriptor()->class_name->c_str();
    static const char prefix[] = "ui.handler.";
    if (strncasecmp(name, prefix, sizeof prefix - 1) == 0)
        name += sizeof prefix - 1;
    return name;
}

void dump_window(manager_t* m, window_u* w)
{
    uint32_t f = w->window_flags;
    m->message(" %-16s%-15s  %-1c%-1c     %-1s%-1s%-1s%-1s%-1s%-1s  %s", w->window_name.c_str(), w->window_class.c_str(),
               w->is_active() ? 'A' : 'a', w->is_visible() ? 'V' : 'v', (f & WF_MODAL) ? "m" : ".",
               (f & WF_HIDE_POINTER) ? "v" : ".", (f & WF_KEEP_IMPULSES) ? "l" : ".",
               (f & WF_TOPMOST) ? "t" : (f & WF_BOTTOMMOST) ? "b" : ".", (f & WF_NO_FOCUS) ? "f" : ".",
               (f & WF_EVENT_FILTER) ? "e" : ".", handler_name(w));
}

}  // namespace

void manager_t::dump()
{
    message("- name ---------- class -------- state - flags - handler name ");
    for (window_list_t* list : {&visible_windows, &hidden_windows})
        for (ref_ptr_t<window_u>& r : *list)
            if (window_u* w = r.get())
                dump_window(this, w);
    message(" ");
    message("window list: %u visible %u hidden %u self managed", visible_windows.count(), hidden_windows.count(),
            self_managed_windows.count());
    message("zml buffers: %d bytes", int(zml_buffer_t::total_bytes()));
    message("bin buffers: %d bytes", int(zml_bin_buffer_t::total_bytes()));
}

int32_t command(const cmd_fn_param_t& param)
{
    manager_t* m = manager_t::get();
    if (!m)
        return CMD_DONE;
    if (param.args.count() < 2) {
        m->error("[ui] bad command arg 0");
        return CMD_DONE;
    }
    const char* word1 = param.args[1].c_str();
    if (strcmp(word1, "?") == 0) {
        help(m);
        return CMD_DONE;
    }
    char cmd[WORD_SIZE];
    unsigned flags = parse_flags(split(word1, ':', cmd));
    if (cmd[0] == '!') {
        debug_command(m, cmd);
        return CMD_DONE;
    }
    if (param.args.count() < 3) {
        m->error("[ui] bad command arg 1");
        return CMD_DONE;
    }
    char name[WORD_SIZE], window_class[WORD_SIZE];
    const char* class_part = split(param.args[2].c_str(), ':', name);
    if (class_part)
        split(class_part, 0, window_class);
    else
        window_class[0] = 0;
    const char* params = param.args.count() >= 4 ? param.args[3].c_str() : "";
    if (strcasecmp(cmd, "i") == 0) {
        if (wget(window_class, name, false))
            m->error("[ui] (i) %s:%s already exists", name, window_class);
        else
            insert(m, window_class, name, flags, params);
    } else if (strcasecmp(cmd, "r") == 0) {
        window_u* w = wget(window_class, name, false);
        if (!w) {
            m->error("[ui] (r) %s:%s does not exist", name, window_class);
        } else {
            wremove(w);
            drop_command_window(m, w);
        }
    } else if (strcasecmp(cmd, "s") == 0) {
        if (!show_or_insert(m, window_class, name, flags, params))
            m->error("[ui] (s) %s:%s could not be created/found", name, window_class);
    } else if (strcasecmp(cmd, "h") == 0) {
        if (window_u* w = wget(window_class, name, true))
            whide(w);
        else
            m->error("[ui] (h) %s:%s was not found", name, window_class);
    } else if (strcasecmp(cmd, "t") == 0) {
        window_u* w = wget(window_class, name, false);
        if (w && list_find(m->visible_windows, w) >= 0)
            whide(w);
        else if (!show_or_insert(m, window_class, name, flags, params))
            m->error("[ui] (t) %s:%s could not be created/found", name, window_class);
    } else if (strcasecmp(cmd, "c") == 0) {
        if (name[0] == '!')
            debug_command(m, name);
        else
            wget(window_class, name, false);
    }
    return CMD_DONE;
}

}  // namespace ui
}  // namespace morva
