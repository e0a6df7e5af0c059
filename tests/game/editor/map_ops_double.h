// test support: the double of the editor's map operations (copy, export, deletion, whole-map rebuild) that records the calls
#pragma once

#include "game/editor/edit_ctrl.h"

// The double of the map operations the editor hands copying, export, deletion and the
// whole-map rebuild to: it records the calls.
class map_ops_double_t : public morva::edit_map_ops_t {
public:
    void copy_selection(morva::edit_ctrl_u&) override { ++copies; }
    void export_selection(morva::edit_ctrl_u&) override { ++exports; }
    void delete_selection(morva::edit_ctrl_u& editor) override
    {
        ++deletions;
        selected_at_deletion = editor.selection.count();
    }
    void rebuild_all(morva::edit_ctrl_u&) override { ++rebuilds; }

    unsigned copies = 0, exports = 0, deletions = 0, rebuilds = 0;
    unsigned selected_at_deletion = 0;
};
