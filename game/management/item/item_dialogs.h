// item dialogs: the map editor's property dialogs as the map items reach them
#pragma once
#include <cstdint>

namespace morva {

class kdop_item_u;
class node_item_u;
class road_item_u;

// The editor's side of an item's edit_properties. Map items do not know the editor: they
// ask the registered dialogs, and without them (the game, or no editor yet) edit nothing.
class item_dialogs_t {
public:
    virtual ~item_dialogs_t() = default;
    // Runs the property dialog of the item's kind modally and answers its result (0
    // Cancel, 1 OK, 2 "Use as defaults", 3 the second confirming button, -1 when none
    // could be shown). small asks for the reduced form where the kind has one.
    virtual int32_t item_dialog(kdop_item_u& item, bool small) = 0;
    // Whether the last item dialog changed its item while it was open (an action that
    // takes effect at once), whatever its result: the item is then placed and built anew
    // as after OK.
    virtual bool changed_at_once() const = 0;
    // The "Signs Properties" dialog of a road.
    virtual int32_t signs_dialog(road_item_u& road) = 0;
    // The node dialog; a changed road name is passed on along the road whatever the result.
    virtual int32_t node_dialog(node_item_u& node) = 0;
};

// The dialogs items use, or null; set by the map editor.
item_dialogs_t* item_dialogs();
void set_item_dialogs(item_dialogs_t* dialogs);

}  // namespace morva
