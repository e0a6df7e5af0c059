// map building: a read map source made into the world's nodes and items and saved as a binary map
#include "tools/mapgen/map_build.h"

#include <cstring>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_values.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/registrable_item.h"
#include "game/management/item/road_item.h"
#include "game/management/map_work.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/units/unit_system.h"
#include "tools/mapgen/map_kinds.h"

namespace morva::mapgen {

namespace {

// A file in memory that the map saver writes into.
class memory_file_t : public file_t {
public:
    explicit memory_file_t(std::vector<uint8_t>& bytes) : file_t("<mapgen memory>"), m_bytes(bytes) {}

    bool io_write(const void* buffer, uint32_t count, uint64_t position) override
    {
        if (position + count > m_bytes.size())
            m_bytes.resize(position + count);
        if (count)
            memcpy(m_bytes.data() + position, buffer, count);
        return true;
    }
    bool io_stat(fs_stat_t* out) override
    {
        if (out)
            *out = {0, m_bytes.size(), FS_TYPE_FILE};
        return true;
    }

private:
    std::vector<uint8_t>& m_bytes;
};

// Places a new item on its nodes as the editor does: between two nodes with link_nodes,
// otherwise node by node.
bool place(kdop_item_u& item, const map_item_source_t& source, const std::vector<node_item_u*>& nodes,
           const std::string& path)
{
    if (source.kind->link_nodes) {
        item.link_nodes(nodes[source.nodes[0]], nodes[source.nodes[1]]);
        return true;
    }
    if (source.kind->place_from_first) {
        if (source.nodes.size() != 1)
            return report(path, source.line, "'" + source.name + "' is placed from one node, nodes=A");
        item.link_nodes(nodes[source.nodes[0]], nullptr);
        return true;
    }
    if (source.kind->node_list) {
        // As the editor leaves a list item: node 0 starts it, every node names it.
        for (size_t i = 0; i < source.nodes.size(); ++i) {
            node_item_u* node = nodes[source.nodes[i]];
            item.set_node(uint32_t(i), node);
            node->forward_item = &item;
            if (i == 0)
                node->flags |= NF_ITEM_START;
        }
        if (item.get_node_count() != source.nodes.size())
            return report(path, source.line, "'" + source.name + "' cannot take its nodes");
        return true;
    }
    if (source.nodes.size() > item.get_node_count())
        return report(path, source.line,
                      "'" + source.name + "' takes " + std::to_string(item.get_node_count()) + " nodes, " +
                          std::to_string(source.nodes.size()) + " are given");
    for (size_t i = 0; i < source.nodes.size(); ++i)
        item.set_node(uint32_t(i), nodes[source.nodes[i]]);
    return true;
}

}  // namespace

const std::vector<map_kind_t>& known_kinds()
{
    // Each item class brings its kind here, with keys named after the fields of its record.
    static const std::vector<map_kind_t> kinds = {
        road_kind(),      prefab_kind(),       model_kind(),       buildings_kind(),
        cut_plane_kind(), no_weather_kind(), animated_model_kind(), mover_kind(),
        city_kind(),      company_kind(),    hq_kind(),             parking_kind(), services_kind(),
    };
    return kinds;
}

bool build_map(const map_source_t& source, base_ctrl_u& world)
{
    world.start_position = source.start;
    std::vector<node_item_u*> nodes;
    for (const map_node_source_t& n : source.nodes) {
        node_item_u* node = world.find_or_create_node(n.position).get();
        if (!node)
            return report(source.path, n.line, "node '" + n.name + "' could not be made");
        node->direction = n.direction;
        node->flags = n.flags;
        node->road_name_index = n.road_name;
        nodes.push_back(node);
    }
    for (const map_item_source_t& i : source.items) {
        owner_ptr_ret_t<kdop_item_u> created = create_item_by_type(i.type);
        kdop_item_u* item = created.get();
        if (!item)
            return report(source.path, i.line, "no item of the class '" + i.kind->type_name + "' could be made");
        const unsigned index = world.items.count();
        if (!world.items.resize(index + 1) || !world.items[index].set(std::move(created)))
            return report(source.path, i.line, "no room for item '" + i.name + "'");
        item->set_item_index(index);
        item->view_class = i.view_class;
        item->flags = i.flags;
        std::string what;
        if (i.kind->fill && !i.kind->fill(*item, i.keys, what))
            return report(source.path, i.line, i.kind->type_name + " '" + i.name + "': " + what);
        if (!place(*item, i, nodes, source.path))
            return false;
        if (i.kind->placed && !i.kind->placed(*item, i.keys, what))
            return report(source.path, i.line, i.kind->type_name + " '" + i.name + "': " + what);
        item->update_bounds();
        // Markers belong to the running game, not to the file.
        if (unit_system_t::inherits_from(item->get_descriptor(), &registrable_item_u::unit_descriptor))
            static_cast<registrable_item_u*>(item)->marker.clear();
    }
    // Roads without a "chain" key are numbered as the editor numbers them when it saves: each
    // road string one chain, which AI traffic keeps one queue for.
    number_road_chains(world.items);
    return true;
}

bool check_item_values(const map_source_t& source, const base_ctrl_u& world)
{
    // build_map appended the items in the source's order.
    for (size_t k = 0; k < source.items.size() && k < world.items.count(); ++k) {
        const kdop_item_u* item = world.items.get(unsigned(k));
        item_value_fault_t fault;
        if (item && !item_values_hold(*item, &fault)) {
            const map_item_source_t& i = source.items[k];
            return report(source.path, i.line, i.kind->type_name + " '" + i.name + "' " + fault.text);
        }
    }
    // What the items build where they are seen, the square kilometre's line the one of the
    // item that took it past a bound.
    map_work_fault_t work;
    if (map_work_holds(world.items, &work))
        return true;
    if (work.item >= source.items.size())
        return report(source.path, 0, "item " + std::to_string(work.item) + " " + work.text);
    const map_item_source_t& i = source.items[work.item];
    return report(source.path, i.line, i.kind->type_name + " '" + i.name + "' " + work.text);
}

bool save_map_bytes(base_ctrl_u& world, std::vector<uint8_t>& out)
{
    out.clear();
    memory_file_t file(out);
    return world.save_map(file);
}

}  // namespace morva::mapgen
