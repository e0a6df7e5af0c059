// test support: the editor's dialogs on the current editor with a hand-filled definition store, run by a dialog script
#pragma once
#include <string>
#include <vector>

#include <cstdint>

#include "game/management/resource_server.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_script.h"
#include "tests/game/editor/editor_fixture.h"

// A dialog whose controls are copied after it opened and after each radio, button, check
// box and combo selection it handled, so a test reads what the user saw then.
template <class D>
class dialog_probe_t : public D {
public:
    using D::D;
    void on_init() override { D::on_init(), keep(); }
    void on_radio(int id) override { D::on_radio(id), keep(); }
    void on_button(int id) override { D::on_button(id), keep(); }
    void on_check(int id) override { D::on_check(id), keep(); }
    void on_select_end(int id) override { D::on_select_end(id), keep(); }
    void on_selection_change(int id) override { D::on_selection_change(id), keep(); }

    // The control as last seen (null when never seen or missing).
    const plat::dialog_control_state_t* seen(int id) const
    {
        for (const auto& state : m_seen)
            if (state.control->id == id)
                return &state;
        return nullptr;
    }
    std::string text(int id) const { return seen(id) ? seen(id)->text : "(missing)"; }
    bool enabled(int id) const { return seen(id) && seen(id)->enabled; }
    bool checked(int id) const { return seen(id) && seen(id)->checked; }
    int selection(int id) const { return seen(id) ? seen(id)->selection : -2; }
    // The selected item's text, "" when none.
    std::string selected(int id) const
    {
        const plat::dialog_control_state_t* state = seen(id);
        return state && state->selection >= 0 ? state->items[state->selection].text : "";
    }
    std::vector<std::string> items(int id) const
    {
        std::vector<std::string> texts;
        if (const plat::dialog_control_state_t* state = seen(id))
            for (const auto& item : state->items)
                texts.push_back(item.text);
        return texts;
    }

private:
    void keep()
    {
        if (this->window)
            m_seen = this->window->model.controls();
    }
    std::vector<plat::dialog_control_state_t> m_seen;
};

// The editor fixture with an editor made current, a definition store filled by hand and
// a dialog script set for every dialog the test runs.
//
// The store: road looks "Plain" (no centre part) and "Median" (a centre 2 m wide); road,
// terrain and sidewalk materials named by the lists below (slot 0 the not-found
// material); two terrain profiles, two railings, three sign definitions (kinds 0, 1, 2;
// the last without a model), two vegetation schemes, the road names "Route 1" and
// "Route 2".
class editor_dialog_fixture_t : public editor_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A material of that union path (a file made for it) added to the list.
    void add_material(morva::array_dyn_t<morva::resource_tie_t<morva::material_u>>& list, const std::string& path);
    // A new road item of the editor's world between two new nodes.
    morva::road_item_u* add_road();
    // A new item of the type in the editor's world on a new node (null when none).
    morva::kdop_item_u* add_item(uint32_t type);
    // A model descriptor written from a model source as "/model/<name>.zmd".
    morva::resource_tie_t<morva::model_desc_u> define_model(const std::string& name, const std::string& source);
    // Prefab definition index from a prefab source ("/prefab/<index>.zdd").
    void define_prefab(unsigned index, const std::string& source);

    // Script steps.
    void type(int id, const std::string& text) { script.steps.push_back({plat::dialog_step_kind_t::type, id, text, 0}); }
    void pick(int id, int index) { script.steps.push_back({plat::dialog_step_kind_t::pick, id, "", index}); }
    void click(int id) { script.steps.push_back({plat::dialog_step_kind_t::click, id, "", 0}); }
    void close_box() { script.steps.push_back({plat::dialog_step_kind_t::close, 0, "", 0}); }
    // Whether the script's record holds the call ("modal 104", "ask ...").
    bool called(const std::string& call) const;

    morva::edit_ctrl_u* editor = nullptr;
    morva::resource_server_u* store = nullptr;
    plat::dialog_script_t script;
};
