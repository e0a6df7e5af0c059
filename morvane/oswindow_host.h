// the host's windows between its own files: mouse capture for the input layer and the default pump
#pragma once
#include <cstdint>

#include "host_api/oswindow.h"

namespace morva {

// The main window, or null.
oswindow_t* oswindow_main();

// Nested mouse capture of a window (null: the main window). The first capture takes the
// mouse, saves the cursor position, hides the cursor and starts the legacy cursor there;
// the last release puts the cursor back, releases the mouse and shows the cursor.
void oswindow_capture(oswindow_t* window);
void oswindow_release(oswindow_t* window);
// Puts the legacy cursor position and the cursor at the centre of the client area.
void oswindow_centre(oswindow_t* window);
// The last cursor position the legacy mouse path saw, in client pixels.
void oswindow_legacy_cursor(int32_t* x, int32_t* y);

// The host's own message pump: every pending message, then, while input is active and the
// mouse reports movements, the cursor is pulled back to the centre once it strays more
// than a quarter of the client size from it.
void oswindow_default_pump();

}  // namespace morva
