// editor dialogs: the base of every editor dialog, its open-dialog table, dispatch and control helpers
#pragma once

#include <cstdint>

#include "platform/dialog/dialog.h"

namespace morva {

// Control ids every editor template shares.
constexpr int EDITOR_ID_OK = 1;
constexpr int EDITOR_ID_CANCEL = 2;
constexpr int EDITOR_ID_DEFAULTS = 890;
constexpr int EDITOR_ID_SECOND = 891;

// Dialog results.
constexpr int EDITOR_RESULT_CANCEL = 0;
constexpr int EDITOR_RESULT_OK = 1;
constexpr int EDITOR_RESULT_DEFAULTS = 2;
constexpr int EDITOR_RESULT_SECOND = 3;
constexpr int EDITOR_RESULT_FAILED = -1;

// The template of that id, null when none is known. Editor templates are compiled-in tables;
// a table registered later (by id) is found as well. Registering an id again replaces it.
const plat::dialog_template_t* editor_template_find(int id);
void editor_template_register(const plat::dialog_template_t* dialog_template);

class editor_dialog_t {
public:
    editor_dialog_t();
    virtual ~editor_dialog_t();

    virtual int do_modal();
    virtual int do_modeless();
    virtual int close();
    virtual void on_init() {}
    virtual void store() {}
    virtual int get_template_id() { return 0; }
    virtual void on_select_end(int id) { (void)id; }
    virtual void on_selection_change(int id) { (void)id; }
    virtual void on_text_change(int id) { (void)id; }
    virtual void on_button(int id) { (void)id; }
    virtual void on_radio(int id) { (void)id; }
    virtual void on_check(int id) { (void)id; }
    // A scroll bar moved (plat::DIALOG_SCROLL_POSITION and its new position); bar is the
    // bar's state in the dialog's model (a plat::dialog_control_state_t, whose control
    // names its id).
    virtual void on_hscroll(int code, int position, void* bar) { (void)code, (void)position, (void)bar; }
    virtual void on_vscroll(int code, int position, void* bar) { (void)code, (void)position, (void)bar; }

    plat::dialog_t* window = nullptr;  // while open
    int slot = 0;
    intptr_t user_value = 0;           // the opener's value; may carry a pointer

    // The command dispatch: by notification, then by control id.
    void on_command(int id, int notification);

    // Control helpers on the open dialog; false when there is no such control.
    bool enable(int id, bool enabled);
    bool set_text(int id, const char* text);
    static void activate(editor_dialog_t* dialog);
    bool list_clear(int id);
    bool list_add(int id, const char* text, uint32_t datum);
    bool list_select(int id, uint32_t datum);
    bool list_get(int id, uint32_t* datum);
    bool combo_clear(int id) { return list_clear(id); }
    bool combo_add(int id, const char* text, uint32_t datum) { return list_add(id, text, datum); }
    bool combo_select(int id, uint32_t datum) { return list_select(id, datum); }
    bool combo_get(int id, uint32_t* datum) { return list_get(id, datum); }
    bool combo_get(int id, uint16_t* datum);
    bool combo_get(int id, uint8_t* datum);
    // "Default" 0, "Close" 1, "Middle" 2, "Far" 3.
    bool combo_fill_distance(int id);
    // Integers: false (target untouched) when the text is not one that fits.
    bool get_int(int id, int32_t* value);
    bool get_uint(int id, uint32_t* value);
    bool get_short(int id, int16_t* value);
    // A decimal number of at most 127 characters; false, the value left as it was, for an
    // empty text and for "nan", "inf" or a number past the float's range (said); a text
    // that is not a number reads 0.0.
    bool get_float(int id, float* value);
    // get_float for a field the map holds from low to high: a number outside is said and not
    // taken either.
    bool get_float(int id, float* value, float low, float high);
    bool set_int(int id, int32_t value);
    bool set_float(int id, float value);  // "%#.5f"
    bool set_check(int id, bool checked);
    bool get_check(int id);
    // The control's text, null when there is no such control.
    const char* control_text(int id);
    // A combo or list box with nothing selected.
    bool clear_selection(int id);

    // The open-dialog table (for the dialogs that nest).
    static editor_dialog_t* open_dialog(int entry);

private:
    class handler_t : public plat::dialog_handler_t {
    public:
        explicit handler_t(editor_dialog_t* owner) : m_owner(owner) {}
        void on_init(plat::dialog_t& dialog) override;
        void on_command(plat::dialog_t& dialog, int id, int notification) override;
        // To on_vscroll for a vertical bar, else to on_hscroll.
        void on_scroll(plat::dialog_t& dialog, int id, int code, int position) override;

    private:
        editor_dialog_t* m_owner;
    };
    handler_t m_handler;
    bool m_modeless = false;

    // Takes entry 0 when free, else entry 1; -1 (with a message) when both are taken.
    int take_entry();
    const plat::dialog_template_t* find_template();
    // Whether the open dialog has the control; a missing one is logged once.
    bool has_control(int id);
    void end(int result);
};

}  // namespace morva
