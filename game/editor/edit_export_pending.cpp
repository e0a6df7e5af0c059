// editor copy and export of the selection: the steps the shortcut table calls, said once while the map export is missing
#include "game/editor/edit_ctrl.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// A step the editor cannot take yet, said once per kind.
void missing_step(bool& said, const char* what)
{
    if (said)
        return;
    said = true;
    warning("[editor] %s is not available in this editor yet.", what);
}

}  // namespace

void edit_ctrl_u::copy_selection()
{
    static bool said = false;
    missing_step(said, "Copying the selection");
}

void edit_ctrl_u::export_selection()
{
    static bool said = false;
    missing_step(said, "Exporting the selection");
}

}  // namespace morva
