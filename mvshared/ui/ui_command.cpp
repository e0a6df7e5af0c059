// interface command: the "ui" console command's parser and window-list lines, and the unit manager's side of it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "mvshared/ui/ui_command.h"

#include "host_api/c_item.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_manager_proc.h"
#include "mvshared/ui/zml/zml_bin_buffer.h"

namespace morva {
namespace ui {

namespace {

// Parses a "ui" console line into a command word, flag letters, a window name and a class, then
// carries it out through a command_target_t, so one parser serves two window types. The unit
// manager's target, built anew for each command, turns those requests into window calls and keeps
// ownership of the windows it inserts. Mistakes in the line are reported as messages, while the
// result is CMD_DONE either way. The window list is printed by separate line functions that take
// plain values, so they do not depend on the window type.
constexpr unsigned WORD_SIZE = 256;

// Copies at most WORD_SIZE - 1 characters of text up to the separator into out; returns
// what follows the separator, or null when there is none.
const char* split(const char* text, char separator, char* out)
{
    // For "s:mt" and ':' out becomes "s" and the result points to "mt". A first part of 300
    // characters is cut to 255, but the result still follows the separator in the full text.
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
    // A null pointer, which split returns when there is no ':', gives no flags. Letters are
    // case-sensitive, may come in any order, and unknown ones are skipped: "mt" gives WF_MODAL and
    // WF_TOPMOST.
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

void help(vprocess_t* m)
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

template <class W>
void debug_command(command_target_t<W>& target, const char* word)
{
    // Other words starting with '!' are ignored without a message.
    if (strcasecmp(word, "!ls") == 0)
        target.dump();
}

// The s command and the show half of t: false when the window cannot be found or made.
template <class W>
bool show_or_insert(command_target_t<W>& target, const char* window_class, const char* name, unsigned flags,
                    const char* params)
{
    char file[WORD_SIZE], left[WORD_SIZE], bottom[WORD_SIZE];
    // The parameters are a file, a left and a bottom separated by single spaces, as in "main.zml
    // 10 20". A doubled space yields an empty word, so "main.zml  10 20" leaves left empty and an
    // existing window is not moved.
    const char* rest = split(params, ' ', file);
    // The buffers are not initialised, so a missing word has to be ended by hand before it is
    // tested below.
    rest = rest ? split(rest, ' ', left) : (left[0] = 0, nullptr);
    if (rest)
        split(rest, ' ', bottom);
    else
        bottom[0] = 0;
    // For a window that already exists the file name is ignored, and it moves only when both
    // coordinates were given. The move comes before the show, so the window appears in its new
    // place.
    if (W* w = target.find(window_class, name, false)) {
        if (left[0] && bottom[0])
            target.move_to(w, float(atof(left)), float(atof(bottom)));
        target.show(w, flags);
        return true;
    }
    // Without a file name there is nothing to build a window from, so the result is false and the
    // caller prints the error.
    return *file && target.insert(window_class, name, flags, file);
}

// The unit manager's side of the command.
class unit_target_t : public command_target_t<window_u> {
public:
    // The manager is only borrowed; the target must not outlive it.
    explicit unit_target_t(manager_t* manager) : m(manager) {}
    vprocess_t* reporter() override { return m; }
    window_u* find(const char* window_class, const char* name, bool visible_only) override
    {
        return wget(window_class, name, visible_only);
    }
    bool is_shown(window_u* w) override { return list_find(m->visible_windows, w) >= 0; }
    bool insert(const char* window_class, const char* name, unsigned flags, const char* file) override
    {
        // The slot is made before the window, so a window that has been created is sure of an
        // owner.
        if (!m->command_windows.resize(m->command_windows.count() + 1))
            return false;
        owner_ptr_t<>& slot = m->command_windows.last();
        if (!slot.set(winsert(string(window_class), string(name), flags, string(file))) || !slot) {
            // The new last slot is taken back when no window came out, so a failed insert leaves
            // the array at its former length.
            m->command_windows.resize(m->command_windows.count() - 1);
            return false;
        }
        return true;
    }
    void remove(window_u* w) override
    {
        // The window leaves the manager first, and only then is its owning slot dropped. A window
        // that was not inserted by this command has no slot here, so the loop ends without finding
        // one.
        wremove(w);
        for (unsigned i = 0; i < m->command_windows.count(); ++i) {
            if (m->command_windows[i].raw() == w) {
                m->command_windows.remove(i);
                return;
            }
        }
    }
    void show(window_u* w, unsigned flags) override { wshow(w, flags); }
    void hide(window_u* w) override { whide(w); }
    void move_to(window_u* w, float left, float bottom) override { w->move_to(left, bottom); }
    void dump() override { m->dump(); }

private:
    manager_t* m;
};

// The handler column: the handler's type name without a leading "ui.handler.".
const char* handler_name(window_u* w)
{
    handler_u* h = w->get_handler();
    if (!h)
        return "[no handler]";
    const char* name = h->get_descriptor()->class_name->c_str();
    // The prefix has 11 characters and is compared without regard to case: "ui.handler.menu" is
    // listed as "menu", while a name without the prefix is shown whole.
    static const char prefix[] = "ui.handler.";
    if (strncasecmp(name, prefix, sizeof prefix - 1) == 0)
        name += sizeof prefix - 1;
    return name;
}

}  // namespace

void dump_heading(vprocess_t* out)
{
    out->message("- name ---------- class -------- state - flags - handler name ");
}

void dump_window(vprocess_t* out, const char* name, const char* window_class, bool active, bool visible, uint32_t f,
                 const char* handler)
{
    // Capital A and V mean active and visible. The flag columns use the letters of the command's
    // own flags, with topmost and bottommost sharing one column where topmost wins: a modal
    // topmost window shows "m..t..". Widths are minimums, so a long name shifts the columns and is
    // not cut.
    out->message(" %-16s%-15s  %-1c%-1c     %-1s%-1s%-1s%-1s%-1s%-1s  %s", name, window_class, active ? 'A' : 'a',
                 visible ? 'V' : 'v', (f & WF_MODAL) ? "m" : ".", (f & WF_HIDE_POINTER) ? "v" : ".",
                 (f & WF_KEEP_IMPULSES) ? "l" : ".", (f & WF_TOPMOST) ? "t" : (f & WF_BOTTOMMOST) ? "b" : ".",
                 (f & WF_NO_FOCUS) ? "f" : ".", (f & WF_EVENT_FILTER) ? "e" : ".", handler);
}

void dump_totals(vprocess_t* out, size_t visible, size_t hidden, size_t self_managed)
{
    out->message(" ");
    out->message("window list: %zu visible %zu hidden %zu self managed", visible, hidden, self_managed);
    // The casts match %d, which expects an int.
    out->message("zml buffers: %d bytes", int(zml_buffer_t::total_bytes()));
    out->message("bin buffers: %d bytes", int(zml_bin_buffer_t::total_bytes()));
}

void manager_t::dump()
{
    dump_heading(this);
    for (window_list_t* list : {&visible_windows, &hidden_windows})
        for (ref_ptr_t<window_u>& r : *list)
            if (window_u* w = r.get())
                dump_window(this, w->window_name.c_str(), w->window_class.c_str(), w->is_active(), w->is_visible(),
                            w->window_flags, handler_name(w));
    // These totals count list entries, including any whose window is gone, so they can exceed the
    // number of lines above. Self-managed windows enter only as a number.
    dump_totals(this, visible_windows.count(), hidden_windows.count(), self_managed_windows.count());
}

template <class W>
int32_t run_command(const cmd_fn_param_t& param, command_target_t<W>& target)
{
    vprocess_t* m = target.reporter();
    if (param.args.count() < 2) {
        m->error("[ui] bad command arg 0");
        return CMD_DONE;
    }
    const char* word1 = param.args[1].c_str();
    // The question mark is compared with the whole word, before flags are split off.
    if (strcmp(word1, "?") == 0) {
        help(m);
        return CMD_DONE;
    }
    char cmd[WORD_SIZE];
    // One call does two jobs: it fills cmd with the part before ':' and hands the rest to
    // parse_flags. "s:mt" gives the command "s" with two flags.
    unsigned flags = parse_flags(split(word1, ':', cmd));
    // Debug words need no window name, so they are handled before the check for a third argument.
    if (cmd[0] == '!') {
        debug_command(target, cmd);
        return CMD_DONE;
    }
    if (param.args.count() < 3) {
        m->error("[ui] bad command arg 1");
        return CMD_DONE;
    }
    char name[WORD_SIZE], window_class[WORD_SIZE];
    // "main:dialog" gives the name "main" and the class "dialog"; plain "main" leaves the class
    // empty, which matches any.
    const char* class_part = split(param.args[2].c_str(), ':', name);
    // With separator 0 strchr finds the terminator, so this is a bounded copy of the whole rest.
    // The returned pointer lies past the end of the text and must not be read.
    if (class_part)
        split(class_part, 0, window_class);
    else
        window_class[0] = 0;
    const char* params = param.args.count() >= 4 ? param.args[3].c_str() : "";
    if (strcasecmp(cmd, "i") == 0) {
        // The lookup includes hidden windows, so a hidden one also counts as existing.
        if (target.find(window_class, name, false))
            m->error("[ui] (i) %s:%s already exists", name, window_class);
        else if (*params)
            target.insert(window_class, name, flags, params);
    } else if (strcasecmp(cmd, "r") == 0) {
        if (W* w = target.find(window_class, name, false))
            target.remove(w);
        else
            m->error("[ui] (r) %s:%s does not exist", name, window_class);
    } else if (strcasecmp(cmd, "s") == 0) {
        if (!show_or_insert(target, window_class, name, flags, params))
            m->error("[ui] (s) %s:%s could not be created/found", name, window_class);
    } else if (strcasecmp(cmd, "h") == 0) {
        // Here only visible windows are searched, so hiding one that is already hidden is reported
        // as not found.
        if (W* w = target.find(window_class, name, true))
            target.hide(w);
        else
            m->error("[ui] (h) %s:%s was not found", name, window_class);
    } else if (strcasecmp(cmd, "t") == 0) {
        W* w = target.find(window_class, name, false);
        // A shown window is hidden. A hidden or unknown one takes the same path as "s", which
        // looks it up again and may insert it.
        if (w && target.is_shown(w))
            target.hide(w);
        else if (!show_or_insert(target, window_class, name, flags, params))
            m->error("[ui] (t) %s:%s could not be created/found", name, window_class);
    } else if (strcasecmp(cmd, "c") == 0) {
        // "c !ls" prints the same list as "!ls" alone.
        if (name[0] == '!')
            debug_command(target, name);
        else
            target.find(window_class, name, false);
    }
    return CMD_DONE;
}

// The template's body is in this source file, so each window type used elsewhere needs its own
// instantiation here.
template int32_t run_command<window_u>(const cmd_fn_param_t&, command_target_t<window_u>&);
template int32_t run_command<c_item_t>(const cmd_fn_param_t&, command_target_t<c_item_t>&);

int32_t command(const cmd_fn_param_t& param)
{
    // Before a manager exists the command does nothing and still reports completion.
    manager_t* m = manager_t::get();
    if (!m)
        return CMD_DONE;
    unit_target_t target(m);
    return run_command(param, target);
}

}  // namespace ui
}  // namespace morva
