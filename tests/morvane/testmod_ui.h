// test plug-in, interface part: the commands that draw the interface manager's windows into the main window
#pragma once

namespace testmod {

// "t_base" (the base archive), "t_gfx" (device, context and effects), "t_ui" (templates and manager), "t_panel NAME
// TEXT" (a text panel over a window) and "t_shot PATH" (the next frame as a PNG file).
void ui_register();
void ui_unregister();

}  // namespace testmod
