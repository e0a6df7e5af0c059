// editor settings dialog: "Editor Settings", the editor's background, time of day, weather and the sun profiles' lighting
#pragma once
#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"

namespace morva {

class environment_u;
class edit_ctrl_u;

constexpr int EDITOR_SETTINGS_TEMPLATE = 111;
extern const plat::dialog_template_t editor_settings_template;

// Works on the current editor and its world's environment. Nearly everything acts at
// once; "Close" stores only "Show map".
class editor_settings_dialog_t : public editor_dialog_t {
public:
    int get_template_id() override { return EDITOR_SETTINGS_TEMPLATE; }
    void on_init() override;
    void store() override;
    void on_select_end(int id) override;
    void on_text_change(int id) override;
    void on_radio(int id) override;
    void on_button(int id) override;

private:
    void fill_profiles();
    // The selected profile's fog densities and skybox names.
    void show_profile();
    // The selected profile, false when none is.
    bool selected_profile(uint32_t* profile);
    // The colour chooser on the colour (0xFFBBGGRR); false when cancelled.
    static bool choose(const char* title, uint32_t* colour);
};

// The first profile of the environment that covers the hour: its hours run from the start
// (end - start + 1 of them, end - start + 25 when the end lies below the start); -1 when
// none does.
int32_t editor_profile_covering(const environment_u& environment, uint32_t hour);

}  // namespace morva
