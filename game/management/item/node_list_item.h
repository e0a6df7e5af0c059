// node list items: the map items whose nodes form a list that the editor lengthens and shortens
#pragma once
#include <cstdint>

#include "game/management/item/kdop_item.h"
#include "game/management/item/registrable_item.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class file_t;

// The node list of an item that stands on node 0 and lists further nodes after it
// (companies, parkings, movers, animated models). Not a unit class of its own: the layer
// sits between the item's class and its unit parent, so the class tree the unit system
// and the map file know stays as it is. An item class names the layer's alias as the
// parent in its unit class macro; the descriptor's parent is then the layer's base.
template <class base_t>
class node_list_item_t : public base_t {
public:
    using base_t::base_t;

    // The nodes go, then the base's part.
    void destroy() override;

    uint32_t get_node_count() const override { return nodes.count(); }
    // Null past the list.
    node_item_u* get_node(uint32_t index) const override;
    // Grows the list to index + 1 when needed (reported when there is no room).
    void set_node(uint32_t index, node_item_u* node) override;
    // The editor's new item at a: a appended and marked as the item's start, then one node
    // appended after it.
    void link_nodes(node_item_u* a, node_item_u* b) override;
    // A listed node turns by delta.x degrees of yaw.
    void rotate(const vec3& delta, node_item_u* node) override;

    // A new node of the world 10 m along +x from the last one (at the origin for an empty
    // list), with this item as its forward item, appended; null when none could be made.
    virtual node_item_u* append_node();
    // Only with three nodes or more: the last node leaves the list and the map, and true.
    virtual bool remove_last_node();

    // The node list of the item's record: the u32 count, then each node's index in the
    // world's node array (-1 for none).
    bool write_nodes(file_t& file) const;
    // Reads the node list of the record, replacing the list: a count the rest of the file
    // cannot hold fails at once, an index past the nodes of the map file fails the load
    // (both reported with the item's type name and index), a negative index adds no node.
    bool read_nodes(file_t& file, uint32_t node_base);

    ref_array_t<node_item_u> nodes;
};

extern template class node_list_item_t<kdop_item_u>;
extern template class node_list_item_t<registrable_item_u>;

// The bases of list items that the controller does not tick and of those it does.
using node_list_kdop_t = node_list_item_t<kdop_item_u>;
using node_list_registrable_t = node_list_item_t<registrable_item_u>;

// A node's position and direction into the pointers given; false for no node.
bool node_placement(const node_item_u* node, vec3* position, vec3* direction);

}  // namespace morva
