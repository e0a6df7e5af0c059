// editor dialogs: the open-dialog table, modal and modeless runs, the command dispatch and the control helpers
#include "game/editor/dialogs/editor_dialog.h"

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "game/editor/dialogs/editor_templates.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Runs the editor's dialogs on the platform's dialog windows. Opening finds a template, takes one
// of the two entries of the open table and hands the inner handler to the platform, which calls
// back with init, command and scroll events. The handler records the window and passes each event
// to the owning dialog, whose virtual hooks do the specific work. The control helpers act on that
// window's model, so they give false or null while no window is set. Closing clears the entry and
// the window again.
constexpr int OPEN_ENTRIES = 2;
// The pointers are not owned: an entry must be cleared before its dialog object goes away, which
// do_modal and close take care of.
editor_dialog_t* open_table[OPEN_ENTRIES] = {};

constexpr int REGISTERED_MAX = 64;
// Templates are kept by pointer and not copied, so a registered one must stay alive for as long as
// it can be looked up.
const plat::dialog_template_t* registered[REGISTERED_MAX] = {};
int registered_count = 0;

// Both ends of each range are included: on_command sends 1050 to 1069 to on_button, 1090 to 1109
// to on_radio and 1130 to 1139 to on_check.
constexpr int BUTTON_FIRST = 1050, BUTTON_LAST = 1069;
constexpr int RADIO_FIRST = 1090, RADIO_LAST = 1109;
constexpr int CHECK_FIRST = 1130, CHECK_LAST = 1139;
constexpr size_t FLOAT_TEXT_MAX = 127;
// The template and control ids already reported missing.
constexpr size_t MISSING_SAID_MAX = 256;
std::vector<std::pair<int, int>> missing_said;

// The whole text as a decimal integer within the range; false for anything else.
bool parse_integer(const char* text, long long low, long long high, long long* out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // make a good number fail.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // The end check refuses "12a" and "12 ", while strtoll itself skips leading white space. The
    // range check refuses "-1" for an unsigned field, whose low is 0.
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return false;
    *out = value;
    return true;
}

}  // namespace

const plat::dialog_template_t* editor_template_find(int id)
{
    int builtin_count = 0;
    const plat::dialog_template_t* const* builtin = editor_builtin_templates(&builtin_count);
    // Registered templates are searched first, so one with the id of a built-in template takes its
    // place.
    for (int i = 0; i < registered_count; ++i)
        if (registered[i]->id == id)
            return registered[i];
    for (int i = 0; i < builtin_count; ++i)
        if (builtin[i]->id == id)
            return builtin[i];
    return nullptr;
}

void editor_template_register(const plat::dialog_template_t* dialog_template)
{
    if (!dialog_template)
        return;
    // This search comes before the check for a full table, so a known id can still be replaced
    // when all 64 places are taken.
    for (int i = 0; i < registered_count; ++i)
        if (registered[i]->id == dialog_template->id) {
            registered[i] = dialog_template;
            return;
        }
    if (registered_count == REGISTERED_MAX) {
        error("[editor] Too many dialog templates (%d).", dialog_template->id);
        return;
    }
    registered[registered_count++] = dialog_template;
}

// The handler keeps a raw pointer to this dialog, so the object must stay at its address while its
// window is open.
editor_dialog_t::editor_dialog_t() : m_handler(this) {}

// At this point the derived part is already gone, so the virtual call below reaches this class's
// close and not an override.
editor_dialog_t::~editor_dialog_t()
{
    // A modeless dialog destroyed while open gives its window and entry back.
    if (m_modeless && window)
        close();
}

editor_dialog_t* editor_dialog_t::open_dialog(int entry)
{
    return entry >= 0 && entry < OPEN_ENTRIES ? open_table[entry] : nullptr;
}

int editor_dialog_t::take_entry()
{
    for (int entry = 0; entry < OPEN_ENTRIES; ++entry)
        if (!open_table[entry]) {
            open_table[entry] = this;
            slot = entry;
            return entry;
        }
    error("[editor] A third dialog (template %d) cannot open while two are open.", get_template_id());
    return -1;
}

const plat::dialog_template_t* editor_dialog_t::find_template()
{
    // Only the low 16 bits count as the id: 65537 would look up template 1.
    const int id = get_template_id() & 0xffff;
    const plat::dialog_template_t* dialog_template = editor_template_find(id);
    if (!dialog_template)
        error("[editor] Dialog template %d cannot be created.", id);
    return dialog_template;
}

int editor_dialog_t::do_modal()
{
    const plat::dialog_template_t* dialog_template = find_template();
    // The entry is taken only after the template is found, so a failed lookup leaves the open
    // table untouched.
    if (!dialog_template || take_entry() < 0)
        return EDITOR_RESULT_FAILED;
    const int entry = slot;
    const int result = plat::dialog_run_modal(*dialog_template, &m_handler);
    // The run is over and its window must not be used again; with null here the control helpers
    // simply return false.
    window = nullptr;
    open_table[entry] = nullptr;
    // Keys pressed while the dialog held the frame loop are meant for the dialog, not for
    // the editor underneath.
    if (inp_reset_keycode_queue)
        inp_reset_keycode_queue();
    // A dialog in entry 1 ran above the one in entry 0, so that one is made active again.
    if (entry == 1 && open_table[0])
        activate(open_table[0]);
    return result;
}

int editor_dialog_t::do_modeless()
{
    const plat::dialog_template_t* dialog_template = find_template();
    if (!dialog_template || take_entry() < 0)
        return EDITOR_RESULT_FAILED;
    // The flag tells close() and the destructor that the window is theirs to close. It is taken
    // back together with the entry when opening fails.
    m_modeless = true;
    plat::dialog_t* opened = plat::dialog_open_modeless(*dialog_template, &m_handler);
    if (!opened) {
        open_table[slot] = nullptr;
        m_modeless = false;
        return EDITOR_RESULT_FAILED;
    }
    window = opened;
    return 0;
}

int editor_dialog_t::close()
{
    if (window && m_modeless)
        plat::dialog_close_modeless(window);
    // A dialog that was never opened still has slot 0, which may belong to another dialog; the
    // comparison keeps that entry from being cleared.
    if (open_table[slot] == this)
        open_table[slot] = nullptr;
    window = nullptr;
    m_modeless = false;
    return 0;
}

void editor_dialog_t::handler_t::on_init(plat::dialog_t& dialog)
{
    // The window is set before the dialog's own on_init, because the helpers that fill the
    // controls there need it.
    m_owner->window = &dialog;
    m_owner->on_init();
}

void editor_dialog_t::handler_t::on_command(plat::dialog_t& dialog, int id, int notification)
{
    m_owner->window = &dialog;
    m_owner->on_command(id, notification);
}

void editor_dialog_t::handler_t::on_scroll(plat::dialog_t& dialog, int id, int code, int position)
{
    m_owner->window = &dialog;
    plat::dialog_control_state_t* bar = dialog.model.find(id);
    if (!bar)
        return;
    if (bar->control->vertical)
        m_owner->on_vscroll(code, position, bar);
    else
        m_owner->on_hscroll(code, position, bar);
}

void editor_dialog_t::end(int result)
{
    if (window)
        plat::dialog_end(*window, result);
}

void editor_dialog_t::on_command(int id, int notification)
{
    // The notification hook runs first and does not end the dispatch: a text change from control
    // 1060 reaches on_text_change and then on_button.
    switch (notification) {
    case plat::DIALOG_NOTIFY_SELECTION: on_selection_change(id); break;
    case plat::DIALOG_NOTIFY_SELECT_END: on_select_end(id); break;
    case plat::DIALOG_NOTIFY_TEXT: on_text_change(id); break;
    default: break;
    }
    switch (id) {
    // store() runs before end() so that the values are read from the controls while the dialog is
    // still running. Cancel skips store(), so nothing is read back.
    case EDITOR_ID_DEFAULTS: store(); end(EDITOR_RESULT_DEFAULTS); return;
    case EDITOR_ID_OK: store(); end(EDITOR_RESULT_OK); return;
    case EDITOR_ID_CANCEL: end(EDITOR_RESULT_CANCEL); return;
    case EDITOR_ID_SECOND: store(); end(EDITOR_RESULT_SECOND); return;
    default: break;
    }
    if (id >= BUTTON_FIRST && id <= BUTTON_LAST)
        on_button(id);
    else if (id >= RADIO_FIRST && id <= RADIO_LAST)
        on_radio(id);
    else if (id >= CHECK_FIRST && id <= CHECK_LAST)
        on_check(id);
}

void editor_dialog_t::activate(editor_dialog_t* dialog)
{
    if (dialog && dialog->window)
        plat::dialog_activate(*dialog->window);
}

bool editor_dialog_t::has_control(int id)
{
    if (!window)
        return false;
    if (window->model.find(id))
        return true;
    // A template without a control the dialog uses: said once per template and id, and
    // the dialog goes on without it.
    const int template_id = window->model.dialog_template().id;
    for (const auto& said : missing_said)
        if (said.first == template_id && said.second == id)
            return false;
    // The cap bounds the list and the log: once 256 pairs are recorded, further missing controls
    // still return false but are no longer reported.
    if (missing_said.size() < MISSING_SAID_MAX) {
        missing_said.push_back({template_id, id});
        warning("[editor] Dialog template %d has no control %d; the dialog goes on without it.", template_id, id);
    }
    return false;
}

bool editor_dialog_t::enable(int id, bool enabled)
{
    return has_control(id) && window->model.enable(id, enabled);
}

bool editor_dialog_t::set_text(int id, const char* text)
{
    return has_control(id) && window->model.set_text(id, text);
}

const char* editor_dialog_t::control_text(int id)
{
    return has_control(id) ? window->model.text(id) : nullptr;
}

bool editor_dialog_t::clear_selection(int id)
{
    // Here -1 stands for no selection; list_select goes through select_datum instead, which looks
    // for a line by its datum.
    return has_control(id) && window->model.select(id, -1);
}

bool editor_dialog_t::list_clear(int id)
{
    return has_control(id) && window->model.clear_items(id);
}

bool editor_dialog_t::list_add(int id, const char* text, uint32_t datum)
{
    return has_control(id) && window->model.add_item(id, text, datum);
}

bool editor_dialog_t::list_select(int id, uint32_t datum)
{
    return has_control(id) && window->model.select_datum(id, datum);
}

bool editor_dialog_t::list_get(int id, uint32_t* datum)
{
    return has_control(id) && window->model.selected_datum(id, datum);
}

bool editor_dialog_t::combo_get(int id, uint16_t* datum)
{
    uint32_t value = 0;
    // The value goes through a local, so the target stays untouched on failure. Only the low 16
    // bits are kept, so the list's data must stay below 65536.
    if (!list_get(id, &value))
        return false;
    *datum = static_cast<uint16_t>(value);
    return true;
}

bool editor_dialog_t::combo_get(int id, uint8_t* datum)
{
    uint32_t value = 0;
    // As above, but with the low 8 bits, so the list's data must stay below 256.
    if (!list_get(id, &value))
        return false;
    *datum = static_cast<uint8_t>(value);
    return true;
}

bool editor_dialog_t::combo_fill_distance(int id)
{
    static const char* const names[] = {"Default", "Close", "Middle", "Far"};
    for (uint32_t i = 0; i < 4; ++i)
        if (!combo_add(id, names[i], i))
            return false;
    return true;
}

bool editor_dialog_t::get_int(int id, int32_t* value)
{
    long long read = 0;
    // A missing control gives a null text, which parse_integer refuses like an empty one.
    if (!parse_integer(control_text(id), INT32_MIN, INT32_MAX, &read))
        return false;
    *value = static_cast<int32_t>(read);
    return true;
}

bool editor_dialog_t::get_uint(int id, uint32_t* value)
{
    long long read = 0;
    if (!parse_integer(control_text(id), 0, UINT32_MAX, &read))
        return false;
    *value = static_cast<uint32_t>(read);
    return true;
}

bool editor_dialog_t::get_short(int id, int16_t* value)
{
    long long read = 0;
    if (!parse_integer(control_text(id), INT16_MIN, INT16_MAX, &read))
        return false;
    *value = static_cast<int16_t>(read);
    return true;
}

bool editor_dialog_t::get_float(int id, float* value)
{
    const char* text = control_text(id);
    if (!text || !*text)
        return false;
    char buffer[FLOAT_TEXT_MAX + 1];
    // Text past 127 characters is cut off here. strtof then reads the leading number and the rest
    // is ignored, so "12abc" gives 12.
    std::snprintf(buffer, sizeof buffer, "%s", text);
    // "nan", "inf" and numbers past the float's range are no value a map can keep.
    const float read = std::strtof(buffer, nullptr);
    if (!std::isfinite(read)) {
        warning("[editor] '%s' is no finite number: the value stays %g.", buffer, double(*value));
        return false;
    }
    *value = read;
    return true;
}

bool editor_dialog_t::get_float(int id, float* value, float low, float high)
{
    // Starts from the current value because the inner get_float names its target's value in the
    // warning as the one that stays.
    float read = *value;
    if (!get_float(id, &read))
        return false;
    // Both limits are allowed values: with 0 to 10, a typed 10 is taken and 10.5 is refused.
    if (!(read >= low && read <= high)) {
        warning("[editor] %g is outside %g to %g: the value stays %g.", double(read), double(low), double(high),
                double(*value));
        return false;
    }
    *value = read;
    return true;
}

bool editor_dialog_t::set_int(int id, int32_t value)
{
    char text[16];
    // The longest value, "-2147483648", takes 12 bytes with its terminator.
    std::snprintf(text, sizeof text, "%d", value);
    return set_text(id, text);
}

bool editor_dialog_t::set_float(int id, float value)
{
    char text[64];
    // Digits past the fifth decimal are rounded: 0.1234567 is shown as "0.12346", and get_float
    // reads that back. The largest float has 39 digits before the point, so 64 bytes are enough.
    std::snprintf(text, sizeof text, "%#.5f", static_cast<double>(value));
    return set_text(id, text);
}

bool editor_dialog_t::set_check(int id, bool checked)
{
    return has_control(id) && window->model.set_checked(id, checked);
}

bool editor_dialog_t::get_check(int id)
{
    // False means either an unchecked box or a missing control; the caller cannot tell them apart.
    return has_control(id) && window->model.checked(id);
}

}  // namespace morva
