// editor selection: adding and removing selected nodes, and selecting the first node of every item of a view class or a type
#include <cstdlib>
#include <cstring>

#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_names.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "mvcore/messages.h"

namespace morva {

// Keeps a list of selected nodes in step with the marks on map items. Adding a node puts it in the
// list once and then marks the item on its forward side; removing it undoes both in the same
// order. The two bulk selections clear the list first and then feed the first node of each
// accepted item through that same adding path. A word parser turns a type's name or number into
// the datum the type selection compares.
void edit_ctrl_u::select_node(node_item_u* node)
{
    if (!node)
        return;
    for (unsigned i = 0; i < selection.count(); ++i)
        if (selection[i].node.raw() == node)
            return;
    edit_selection_entry_t entry;
    entry.node.set(node);
    entry.work = 1;
    // The item is marked only after the append succeeded, so no mark exists for a node missing
    // from the list.
    if (!selection.append(entry))
        return;
    if (kdop_item_u* item = node->forward_item.get())
        item->set_node_selected(true, node);
}

void edit_ctrl_u::deselect_node(node_item_u* node)
{
    // A null node ends the loop before its first step.
    for (unsigned i = 0; node && i < selection.count(); ++i)
        if (selection[i].node.raw() == node) {
            selection.remove(i);
            if (kdop_item_u* item = node->forward_item.get())
                item->set_node_selected(false, node);
            return;
        }
}

namespace {

// The first node of every map item the test accepts joins the selection, in map order.
template <typename accept_t>
void select_first_nodes(edit_ctrl_u& editor, accept_t accept)
{
    // Clearing first makes the result replace the old selection instead of extending it.
    editor.clear_selection();
    for (unsigned i = 0; i < editor.items.count(); ++i) {
        kdop_item_u* item = editor.items.get(i);
        if (item && accept(*item) && item->get_node_count() > 0)
            editor.select_node(item->get_node(0));
    }
}

}  // namespace

void edit_ctrl_u::select_items_by_distance(uint32_t view_class)
{
    select_first_nodes(*this, [view_class](const kdop_item_u& item) { return item.get_view_distance() == view_class; });
}

void edit_ctrl_u::select_items_by_type(uint32_t type)
{
    select_first_nodes(*this, [type](const kdop_item_u& item) { return item.get_type() == type; });
}

bool edit_type_from_word(const char* word, uint32_t* type)
{
    if (!word || !*word)
        return false;
    for (size_t i = 0; i < EDITOR_ITEM_TYPE_COUNT; ++i)
        if (std::strcmp(word, EDITOR_ITEM_TYPES[i].name) == 0) {
            *type = EDITOR_ITEM_TYPES[i].datum;
            return true;
        }
    // Base 0 takes "16", "0x10" and "020" all as 16. Trailing characters, as in "16a", leave end
    // before the terminator and the word is refused, with *type untouched.
    char* end = nullptr;
    const unsigned long value = std::strtoul(word, &end, 0);
    if (*end != '\0' || value > 0xFFFFFFFFul)
        return false;
    *type = uint32_t(value);
    return true;
}

}  // namespace morva
