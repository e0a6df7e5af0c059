// fuzzing target: a binary map, or a prefab descriptor (FUZZ_PREFAB) placed by the sample map, read into the world of the sample definitions with the segments of what it changed built
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/game_fuzz_host.h"
#include "fuzz/map_oracle.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/resource_server.h"
#include "game/physics/physics_scene.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/mem_file.h"
#include "mvcore/units/unit_system.h"

using namespace morva;

namespace {

#ifdef FUZZ_PREFAB
const char* const PREFAB_FILE = "fuzz/input.zdd";
#endif
std::string g_sample_map;

// A file in memory that keeps what is written to it: an item's or a node's record.
class record_file_t : public file_t {
public:
    record_file_t() : file_t(string("<record>")) {}
    bool io_write(const void* buffer, uint32_t count, uint64_t position) override
    {
        if (bytes.size() < position + count)
            bytes.resize(size_t(position + count));
        bytes.replace(size_t(position), count, static_cast<const char*>(buffer), count);
        return true;
    }

    std::string bytes;
};

template <class T>
size_t record_size(T& record)
{
    record_file_t file;
    record.save(file);
    return file.bytes.size();
}

// Where the sample map's item and node records lie in its file, and the items on each node.
// The sample's segments are built once, at the start; an input's item whose record and
// nodes' records hold the sample's bytes at the sample's places builds the same segment and
// is left out, so that each input builds only what it changed.
struct sample_layout_t {
    bool known = false;
    std::vector<size_t> item_ends, node_ends;
    size_t items_begin = 0;
    std::vector<std::vector<unsigned>> items_on_node;
};
sample_layout_t g_layout;

void learn_layout(base_ctrl_u& world)
{
    // Header: version, node count and item count.
    size_t at = 12;
    g_layout = sample_layout_t();
    g_layout.items_begin = at;
    g_layout.items_on_node.resize(world.nodes.count());
    for (unsigned i = 0; i < world.items.count(); ++i) {
        kdop_item_u* item = world.items.get(i);
        at += item ? record_size(*item) : 0;
        g_layout.item_ends.push_back(at);
        for (uint32_t k = 0; item && k < item->get_node_count(); ++k)
            if (const node_item_u* node = item->get_node(k); node && node->get_node_index() < world.nodes.count())
                g_layout.items_on_node[node->get_node_index()].push_back(i);
    }
    for (unsigned i = 0; i < world.nodes.count(); ++i) {
        at += world.nodes.get(i) ? record_size(*world.nodes.get(i)) : 0;
        g_layout.node_ends.push_back(at);
    }
    // The start position closes the file: the records must have given its every byte.
    g_layout.known = at + 12 == g_sample_map.size();
}

#ifndef FUZZ_PREFAB
// The items whose segments an input may change: those whose record, or whose nodes'
// records, hold other bytes than the sample's. From a change of the file's length on, every
// record counts as changed.
std::vector<bool> changed_items(const uint8_t* data, size_t size)
{
    const size_t items = g_layout.item_ends.size();
    std::vector<bool> changed(items, !g_layout.known);
    if (!g_layout.known)
        return changed;
    const uint8_t* sample = reinterpret_cast<const uint8_t*>(g_sample_map.data());
    const size_t common = std::min(size, g_sample_map.size());
    auto mark = [&](size_t at) {
        if (at < g_layout.items_begin)
            return;
        const size_t item = size_t(std::upper_bound(g_layout.item_ends.begin(), g_layout.item_ends.end(), at) -
                                   g_layout.item_ends.begin());
        if (item < items) {
            changed[item] = true;
            return;
        }
        const size_t node = size_t(std::upper_bound(g_layout.node_ends.begin(), g_layout.node_ends.end(), at) -
                                   g_layout.node_ends.begin());
        if (node < g_layout.items_on_node.size())
            for (unsigned i : g_layout.items_on_node[node])
                changed[i] = true;
    };
    for (size_t at = 0; at < common; ++at)
        if (data[at] != sample[at])
            mark(at);
    if (size != g_sample_map.size()) {
        // Past the shorter file, and after a difference in length, the records are moved.
        size_t first = common;
        for (size_t at = 0; at < common; ++at)
            if (data[at] != sample[at]) {
                first = at;
                break;
            }
        for (size_t i = 0; i < items; ++i)
            if (g_layout.item_ends[i] > first)
                changed[i] = true;
        if (first < (g_layout.node_ends.empty() ? 0 : g_layout.node_ends.back()))
            std::fill(changed.begin(), changed.end(), true);
    }
    return changed;
}
#endif

#ifdef FUZZ_PREFAB
// Whether the item is a prefab or shares a node with one (a fuzzed descriptor changes both).
bool touches_prefab(kdop_item_u& item)
{
    if (as_prefab(&item))
        return true;
    for (uint32_t k = 0; k < item.get_node_count(); ++k)
        if (const node_item_u* node = item.get_node(k))
            if (as_prefab(node->forward_item.get()) || as_prefab(node->backward_item.get()))
                return true;
    return false;
}
#endif

// The map read from memory into the world as a world start reads it, then the static items
// it changed (with a fuzzed descriptor: the prefabs and their neighbours; with learn: every
// one, and the sample's layout is learnt) build their segments (with their collision) as the
// view reaching them would make them, and the physics steps with them; the world is emptied
// again.
void read_map(base_ctrl_u& world, const uint8_t* data, size_t size, bool learn = false)
{
    if (size > 0xFFFFFFFFu)
        return;
    mem_file_t file(data, uint32_t(size));
    if (world.load_map(file)) {
        map_oracle_check(world);
        if (learn)
            learn_layout(world);
#ifndef FUZZ_PREFAB
        const std::vector<bool> changed = learn ? std::vector<bool>() : changed_items(data, size);
#endif
        for (unsigned i = 0; i < world.items.count(); ++i) {
            kdop_item_u* item = world.items.get(i);
            if (!item || item->get_tree_index() != 0)
                continue;
#ifdef FUZZ_PREFAB
            const bool build = learn || touches_prefab(*item);
#else
            const bool build = learn || i >= changed.size() || changed[i];
#endif
            if (build)
                item->create_segment();
        }
        if (world.physics_scene)
            world.physics_scene->step(0.1f);
    }
    // The segments go back to the pool and let go of their items, which go with the map:
    // nothing of an input outlives it.
    for (unsigned i = 0; i < world.items.count(); ++i)
        if (kdop_item_u* item = world.items.get(i))
            item->release_segment();
    world.clear_map();
    unit_system_t::clean_garbage();
}

}  // namespace

// A smaller quarantine of freed memory than AddressSanitizer's default: every input builds
// and frees the same large blocks, which would otherwise come from fresh pages each time.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    base_ctrl_u& world = game_fuzz_world();
    g_sample_map = game_fuzz_read("/map/sample.mbd");
    read_map(world, reinterpret_cast<const uint8_t*>(g_sample_map.data()), g_sample_map.size(), true);
    // Registered after the first build made the pools the segments draw from: the world with
    // its segments, and the resources the inputs left loaded, go before those pools do.
    atexit([] {
        game_fuzz_drop_world();
        fuzz_host_free_all();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    base_ctrl_u& world = game_fuzz_world();
#ifdef FUZZ_PREFAB
    // The input stands in for prefab descriptors of the definitions while the sample map,
    // whose prefab items name them, is read.
    fuzz_host_write(PREFAB_FILE, data, size);
    resource_tie_t<prefab_desc_u> input = obtain_prefab_desc(string((std::string("/") + PREFAB_FILE).c_str()));
    resource_server_u* server = world.resource_server.get();
    if (input && server) {
        // It stands in for the descriptors of its node count, whose items the map's records
        // fit, or for all of them when none has it.
        bool matched = false;
        for (const prefab_def_t& def : server->prefabs)
            matched = matched || (def.prefab && def.prefab->node_count() == input->node_count());
        std::vector<resource_tie_t<prefab_desc_u>> kept;
        for (prefab_def_t& def : server->prefabs) {
            kept.push_back(def.prefab);
            if (!matched || (def.prefab && def.prefab->node_count() == input->node_count()))
                def.prefab = input;
        }
        read_map(world, reinterpret_cast<const uint8_t*>(g_sample_map.data()), g_sample_map.size());
        for (size_t i = 0; i < kept.size(); ++i)
            server->prefabs[unsigned(i)].prefab = kept[i];
    }
    input = resource_tie_t<prefab_desc_u>();
    // The descriptor goes, so that the next input is read afresh at its path.
    fuzz_host_free_all();
#else
    // The resources the map's items use stay loaded for the next input: their set is the
    // definitions', so they are freed once, at the end.
    read_map(world, data, size);
#endif
    return 0;
}
