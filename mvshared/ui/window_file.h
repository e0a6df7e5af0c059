// window files: reading a window tree from a unit text file
#pragma once
#include "mvcore/mvutils/ufs/file.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// Opens a window file in the union file system and reads its one tree into the default
// unit system. The root must be a window: any other root (a group, a view, an unknown
// class) fails the load with a message, and nothing of the file stays behind.
owner_ptr_ret_t<window_u> load_window_file(const string& path);
// The same over an open file, for readers that already hold one.
owner_ptr_ret_t<window_u> load_window_file(file_t& file);

}  // namespace ui
}  // namespace morva
