// item dialog runner: the map editor's dialogs behind the map items' edit_properties
#pragma once

namespace morva {

// Makes the editor's dialogs the ones map items open (once is enough; again does nothing).
void editor_install_item_dialogs();

}  // namespace morva
