// world container: the controller that holds the map's items and nodes, their trees, the definitions and the physics world
#pragma once
#include <cstdint>

#include "game/management/controller_unit.h"
#include "game/management/resource_server.h"
#include "game/management/unit_loading.h"
#include "game/management/world_batches.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/math/placement.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/spatial/kdop.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class driver_data_u;
class environment_u;
class file_t;
class game_actor_u;
class kdop_item_u;
class light_timer_state_t;
class model_template_u;
class node_item_u;
class physics_scene_t;
class physics_server_t;
class projected_texture;
class registrable_item_u;
class r_context_t;
class r_proto_t;
class road_item_u;
class segment_cache_cube_u;
class segment_cache_u;
class segment_t;
class traffic_light_timer_u;
class vehicle_accessory_u;
class traffic_u;
class vehicle_storage_u;
struct render_batch_t;
struct segment_vegetation_t;
class road_network_parts_t;

// The version word that opens every binary map.
constexpr uint32_t MAP_FILE_VERSION = 213;
// The frame of a binary map: version and the two counts; the start position ends it.
constexpr uint32_t MAP_HEADER_SIZE = 12;
constexpr uint32_t MAP_START_POSITION_SIZE = 12;
// Item trees by tree class: 0 static geometry, 1 places and movers, 2 cut planes.
constexpr unsigned ITEM_TREE_COUNT = 3;
// View classes with view volumes: close, middle, far.
constexpr unsigned VIEW_CLASS_COUNT = 3;
// The storages of vehicle definitions, in loading order.
constexpr unsigned VEHICLE_STORAGE_COUNT = 6;
// The view distance of view class 0, in metres.
constexpr float BASE_VIEW_DISTANCE = 350.0f;
// The frame's budget for item work, in milliseconds.
constexpr float ITEM_TIME_BUDGET_MS = 20.0f;

// The controller that holds a world: every map item and node read from the binary map,
// the k-DOP trees over the items, the segment caches, the world definitions, the vehicle
// and definition storages, the physics world, the items that asked for an update this
// frame and the registered items ticked every frame. The game, menu and editor
// controllers derive from it; the items reach it through current_controller
// (base_ctrl_current). Constructing one makes it current; destroying one always leaves
// no current controller, even when another was created after it. Nothing of it is
// written to unit files.
class base_ctrl_u : public controller_u {
    MV_UNIT_CLASS_CORE(base_ctrl_u, controller_u)
public:
    // Current at once; empty arrays, empty view volumes, both segment caches made by their
    // type names (left null while those classes are not registered).
    explicit base_ctrl_u(unit_system_t* system);
    ~base_ctrl_u() override;
    // Lets go of the world (clear_world), then the controller's part.
    void destroy() override;

    // The world start: the world utilities' noise tables and scatter tree, the game
    // process's world units, then the physics world.
    void start() override;
    // Every frame: the queued items' updates, the budget counter reset, the registered
    // items' ticks.
    void update() override;
    // The base container draws nothing.
    void render() override {}

    // Reads a binary map from the file's position and appends it to the world; with an
    // offset every item's bounds and every node's position move by it. A damaged file is
    // reported with its path and the byte offset of the record and changes nothing: what
    // was appended is released, the counts, the start position and the trees stay. So is a
    // map with a node or a start outside the world (WORLD_EXTENT), also once moved by the
    // offset, or a node without a direction.
    virtual bool load_map(file_t& file, const vec3* offset = nullptr);
    // Numbers items and nodes by position and writes the whole world as a binary map.
    // Every write is attempted; false (reported) when any failed. A world with a node or a
    // start the loader would refuse writes nothing and answers false (reported).
    virtual bool save_map(file_t& file);
    // A segment tells the world its geometry goes, before its pieces are freed: the owner's
    // pieces leave the segment cache and the reflection cube's cache. A segment the owner
    // built for a moment beside its own touches neither.
    virtual void segment_destroyed(segment_t* segment);
    // Records a flare of the model at the placement for this frame's flare batches. Modes
    // (flare_mode_t): 0 the same from every side, 1 full within about 78 degrees of the
    // placement's forward direction and none from 90 on, 2 by the raw cosine of that
    // angle; these are dropped beyond 400 m and fade from 300 m, and sit 0.5 m in front of
    // the light towards the camera in view axes. Mode 3: the placement is in view axes,
    // no tests, and a colour's top byte is the alpha. A model without a usable first piece
    // draws nothing (reported once per model).
    virtual void render_flare(model_template_u* model, const placement_t& placement, uint32_t mode, float scale,
                              uint32_t colour);
    // The player's actor; a bare world has none.
    virtual game_actor_u* get_actor() const { return nullptr; }
    virtual game_actor_u* get_player_actor() const { return nullptr; }
    // True while the world plays a map on which the career's places (companies, garages,
    // parkings) may be missing without fault: a preview of a map being edited.
    virtual bool career_places_optional() const { return false; }
    // The junction light timer of crossings of that many roads (3 or 4); null for any
    // other count and while the world has no light timers.
    virtual const light_timer_state_t* junction_light_timer(uint32_t roads) const;
    // The timer junction lights of that many approaches follow (2: crossings of four roads,
    // 3: of three), or null.
    traffic_light_timer_u* light_timer(uint32_t approaches) const;

    // Whether the view looks from so high above that items leave out their details (the
    // editor's top camera zoomed out); never in a bare world.
    virtual bool view_from_high_above() const { return false; }
    // The world's environment (time of day and weather) made in the default unit system;
    // empty when it cannot be made. The game and the editor make theirs with it.
    owner_ptr_ret_t<environment_u> create_environment();

    // The item's 24-bit index, -1 for no item.
    virtual int32_t get_item_index(const kdop_item_u* item) const;
    // The node's 24-bit index, -1 for no node.
    virtual int32_t get_node_index(const node_item_u* node) const;
    // Takes the node out of the node array, destroying it; a node that is not there is
    // reported ("Cannot find given node to remove !") and nothing changes.
    virtual void remove_node(node_item_u* node);
    // Takes the item out of the world: out of the registered items, the visible cut planes,
    // the item array, the visible items and the active items; the environment forgets it.
    // False, reported, when the item array does not hold it.
    bool remove_item(kdop_item_u* item);
    // Whether a cut plane in view cuts the whole item away: an item without nodes is cut
    // away by any cut plane in view, another when every node lies on the cut-away side of
    // one of them.
    virtual bool is_cut_by_cut_plane(kdop_item_u* item);
    // AI traffic's item group and traffic sources: a bare world keeps neither.
    // The AI traffic of the running game; a bare world has none.
    virtual traffic_u* get_traffic() const { return nullptr; }
    virtual void add_traffic_item(kdop_item_u*) {}
    virtual void remove_traffic_item(kdop_item_u*) {}
    virtual void add_traffic_source(unit_base_t*) {}
    virtual bool remove_traffic_source(unit_base_t*) { return false; }
    // Where the viewer stands and looks: the origin and no rotation in a bare world.
    virtual const vec3* get_view_position() const;
    virtual quat_t get_view_orientation() const;
    // The camera position and, per view class, the view volume around the view pyramid up
    // to the class's distance and the wide one up to 1.31 times it, from the current
    // viewport, the camera and the drawing surface's proportions.
    virtual void update_view_frustum();
    // Whether the k-DOP lies wholly outside the wide view volume of the view class (a class
    // above 2 counts as 2).
    virtual bool kdop_outside_class_bounds(const kdop_node_t& bounds, uint32_t view_class) const;

    // The road look record of a road's look index from the world definitions: null for
    // 0xFFFFFFFF, for an index outside the road looks and without definitions. Road items
    // ask with their look index.
    const road_look_t* road_record_of(uint32_t look) const;
    // The road look record of the road's look index (null as above, and for no road).
    const road_look_t* road_record_of(const road_item_u* road) const;

    // Appends a counted reference to the update list; the item has set its queued bit.
    // False when the list cannot grow.
    bool add_active_item(kdop_item_u* item);
    // Clears the queued bit of every listed item, then empties the list.
    void clear_active_items();
    // Appends the item to the registered list and marks it registered (also when the list
    // cannot grow).
    void register_item(registrable_item_u* item);
    // The registered item of that type registered last, or null.
    registrable_item_u* find_registered_item(uint32_t type) const;
    // Ticks the registered items from the last to the first; an item whose tick answers
    // false is marked unregistered and leaves the list at once.
    void tick_registered_items();
    // The first node in array order within 0.1 m of the position, else a new node there
    // appended to the node array. Null (reported) when no node can be made.
    ref_ptr_t<node_item_u> find_or_create_node(const vec3& position);
    // Every item's and node's index becomes its position in its array.
    void assign_item_indices();

    // Empties the world before another map is read into it: nodes, items, the update and
    // registered lists and the trees. Definitions, storages and physics stay.
    void clear_map();
    // Copies the file at the union path to the same path with the extension ".bak".
    static bool make_backup_copy(const string& path);

    // Rebuilds the three item trees from the items (an item goes into the tree of its
    // tree class; a class outside 0 to 2 leaves it out, reported).
    void rebuild_item_trees();
    // Every static item whose bounds touch the cube around the point (half the smallest
    // extent to each side) makes sure it has its segment; the time spent counts against
    // the frame's item budget.
    void visit_items_near(const vec3& point, const vec3& extents);
    // Hands every item of the tree below root whose bounds overlap the box to visit, leaf
    // by leaf; a tree node that misses the box on an axis is skipped with its subtree.
    // True when an overlapping leaf was reached.
    bool visit_tree_items(const kdop_node_t* root, const kdop_node_t& box, void (*visit)(kdop_item_u* item, void* user),
                          void* user) const;
    // Whether roads and prefabs join the two items through their nodes (as the walk
    // road_network_joins answers), from the parts of the road network, made on the first
    // question and again after the items changed (a rebuild of the trees, another count).
    bool road_network_joined(kdop_item_u* from, kdop_item_u* to) const;
    // The visibility step of a rendered frame: view volumes, cut planes and places in view
    // (full update only), the static items' visibility steps, the segment pool drawn,
    // deactivated or freed by distance and view class, the segment cache queued, and the
    // visible places' extras drawn or let go.
    void update_visibility();
    // The places of tree 1 in view get their visibility step under the budget and join
    // the visible list.
    void collect_visible_items();
    // The reduced visibility of a mirror view: one volume 300 m deep, the places in it
    // collected (full update only), the static items in it visited and their segments drawn
    // whole, and the visible places in it drawing their extras.
    void render_mirror_visibility();
    // The segments of the pool whose owners lie within 80 m of the centre join the cache
    // and their owners the list; out takes the extra proto of the last one that has one
    // (null when none has).
    void collect_cube_segments(segment_cache_cube_u* cache, const vec3& centre, ref_array_t<kdop_item_u>* list,
                               r_proto_t** out);
    // Whether the frame's visibility may collect, deactivate and free: no window holds
    // the world's visibility (the game process's suspend count is 0, or there is no game
    // process).
    static bool visibility_update_full();
    // A segment's sprite records join the sprite batches as it becomes active: each goes
    // into the first batch of its definition's material with room for its vertices, or a
    // new one, and into the list of sprites drawn.
    void add_segment_batches(segment_vegetation_t* records, unsigned count);
    // The records leave the sprites drawn and their batches; a batch no record uses any
    // more is deleted.
    void remove_segment_batches(segment_vegetation_t* records, unsigned count);
    // Draws the sprites of the active segments, farthest first, turned towards the camera.
    void render_segment_batches();
    // The sprites of segment_sprites by decreasing distance from the camera: a full sort
    // when the set changed, else neighbour passes.
    void order_sprites(const vec3& camera);
    // A model instance of this frame, in view axes, in the first flare batch whose material
    // has the same first texture (the flare drawer's records); false (reported) for a mesh
    // that no batch can take.
    bool add_instance(model_template_u* model, const batch_mesh_t& mesh, const vec3& position, float scale,
                      uint8_t alpha, uint32_t colour);
    // A tree's leaves facing the camera this frame, unless farther than
    // facing_distance_limit or out of view.
    void render_tree_leaves(model_template_u* model, const placement_t& placement, uint32_t colour);
    void render_tree_leaves(model_template_u* model, const batch_mesh_t& mesh, const placement_t& placement,
                            uint32_t colour);
    // Writes and queues the frame's instances (triangles turned round with flip) and the
    // camera-facing instances; both lists are emptied.
    void flush_instance_batches(bool flip);
    void flush_facing_batches();
    // The start of a frame drawn sky first: the view cleared to black, the camera applied,
    // the environment's sky box and sun drawn and flushed on their own.
    void render_sky_first(r_context_t* context, const placement_t& view);
    // Empties the frame's instances without drawing them (what a view that draws no
    // flares filed meanwhile), so the list does not grow from frame to frame.
    void drop_instance_batches();
    // The sprite definition of the index, its template made when it is not loaded; null
    // (reported once) when the definition has no usable mesh.
    const batch_mesh_t* sprite_definition(uint32_t index);
    // Offers the projected texture the segment of every static item (tree 0) that has one
    // and whose bounds overlap the k-DOP on all five axes.
    void query_items_at(const kdop_node_t& bounds, projected_texture* receiver);
    // A new registered segment of the segment pool. A full pool (as many segments as the
    // pool array's capacity) first deletes its least recently used segment, whose owner is
    // told; when that one still has collision the pool is exhausted: reported, null.
    segment_t* alloc_segment();
    // Takes the segment out of the pool and deletes it; a segment that is not in the pool
    // is reported and left alone.
    void free_segment(segment_t* segment);
    // A new registered segment in the old one's place in the pool, the old one deleted
    // (its owner is told). Null, the old one kept, when it is not in the pool (reported)
    // or no segment can be made.
    segment_t* replace_pool_segment(segment_t* old);
    // The world's one preview segment outside the pool, made afresh (the one before is
    // deleted): items build bounds-only and preview geometry into it.
    segment_t* new_preview_segment();
    // The progressive day and night switch of the building segments, dt game seconds on:
    // while a switch is pending, once more than a second has passed the next pool segment
    // is looked at (one per call); a buildings or model segment switches its building
    // effects (day while the lamps are off) and restarts the second. It ends when the walk
    // reaches the end of the pool.
    void advance_lamp_switch(float dt);

    // The definition storages, in their order; the accessory templates' result.
    bool load_definitions();
    // Appends (counted links) every live accessory template of the accessory storage.
    void collect_accessory_templates(ref_array_t<vehicle_accessory_u>* out) const;
    // Makes the six vehicle storages afresh and loads each from its file.
    void load_vehicle_storages();
    // Makes the world definitions afresh and runs the full load (or the reduced load of
    // the menu); the reduced load's result, true after a full load, false when no server
    // could be made.
    bool load_resource_server(bool full);
    // Makes the two traffic-light timers afresh and sets up their cycles.
    void make_light_timers();
    // A new physics server with one scene set up for the game: 60 steps, gravity, the
    // five ground materials and the collision groups. Earlier ones are deleted.
    void setup_physics_world();

    // The map items in map-file order (an item's position is its index) and the nodes.
    owner_array_t<kdop_item_u> items;
    owner_array_t<node_item_u> nodes;
    // Items that asked for an update in this frame.
    ref_array_t<kdop_item_u> active_items;
    // Items ticked every frame until their tick answers false.
    ref_array_t<registrable_item_u> registered_items;
    // The trees over the items by tree class.
    kdop_tree_t item_trees[ITEM_TREE_COUNT];
    float base_view_distance = BASE_VIEW_DISTANCE;
    // The view volumes per view class and the same reaching further.
    kdop_node_t view_bounds[VIEW_CLASS_COUNT];
    kdop_node_t wide_view_bounds[VIEW_CLASS_COUNT];
    // The segment caches of the world and of the reflection cube, by their type names.
    owner_ptr_t<segment_cache_u> segment_cache;
    owner_ptr_t<segment_cache_cube_u> cube_segment_cache;
    // The world definitions, made afresh and loaded when a world starts.
    owner_ptr_t<resource_server_u> resource_server;
    // The position stored at the end of the binary map.
    vec3 start_position{0.0f, 0.0f, 0.0f};
    vec3 camera_position{0.0f, 0.0f, 0.0f};
    // The definition storages: chassis, vehicle sounds, the interior, the cameras, the
    // unsorted units with tyre data, the accessory templates and the gear texts; the names
    // of hired drivers.
    unit_owner_array_t chassis_storage;
    unit_owner_array_t sound_storage;
    unit_owner_array_t interior_storage;
    unit_owner_array_t camera_storage;
    unit_owner_array_t unsorted_storage;
    unit_owner_array_t accessory_storage;
    unit_owner_array_t transmission_storage;
    owner_ptr_t<driver_data_u> driver_data;
    owner_ptr_t<vehicle_storage_u> vehicle_storages[VEHICLE_STORAGE_COUNT];
    // The camera the game renders from.
    ref_ptr_t<> active_camera;
    // The time of day and the weather of the world; the game controller makes it when a
    // world starts.
    owner_ptr_t<environment_u> environment;
    // Milliseconds of item work since the last update, and the frame's budget.
    float time_used_ms = 0.0f;
    float time_budget_ms = ITEM_TIME_BUDGET_MS;
    // The places and cut planes in view; an item in the list has its KIS_VISIBLE bit set.
    ref_array_t<kdop_item_u> visible_items;
    ref_array_t<kdop_item_u> visible_cut_planes;
    // Every live segment of the world; the array's capacity is the pool size (the game
    // and the editor reserve theirs).
    array_dyn_t<segment_t*> segment_pool;
    // The preview segment, owned; null until an item asks for one.
    segment_t* preview_segment = nullptr;
    // The night lamp state the environment writes, and the progressive switch of the
    // building segments it starts: pending, the next pool index, game seconds since the
    // last switched segment.
    uint8_t lamps_on = 0;
    uint8_t lamp_switch_pending = 0;
    uint32_t lamp_switch_index = 0;
    float lamp_switch_timer = 0.0f;
    // The two traffic-light timers, owned while the world runs: two approaches, then three.
    owner_ptr_t<traffic_light_timer_u> light_timers[2];
    // The world's render batches: the sprite batches (a deleted batch leaves a null
    // slot; a sprite record names its batch by slot + 1), the sprite records of the active
    // segments and whether they are in order, the sprite definitions by index, and the
    // frame's instance and camera-facing batches with their records.
    array_dyn_t<render_batch_t*> sprite_batches;
    array_dyn_t<segment_vegetation_t*> segment_sprites;
    bool sprites_sorted = false;
    vec3 sprite_reference{0.0f, 0.0f, 0.0f};
    array_dyn_t<batch_sprite_def_t> sprite_defs;
    array_dyn_t<render_batch_t*> instance_batches;
    array_dyn_t<batch_instance_t> instance_records;
    array_dyn_t<render_batch_t*> facing_batches;
    array_dyn_t<batch_facing_t> facing_records;
    float facing_distance_limit = FACING_DISTANCE_LIMIT;
    // The flare models reported for having no usable first piece.
    array_dyn_t<const model_template_u*> flare_reported;
    // The physics world, owned: the scene goes before its server.
    physics_server_t* physics_server = nullptr;
    physics_scene_t* physics_scene = nullptr;

private:
    // The destroy step: everything the container holds, in release order.
    void clear_world();
    void delete_physics_world();
    // Deletes every segment of the pool.
    void release_segment_pool();
    // Releases every render batch and record.
    void release_render_batches();
    // The least recently used segment that is in the pool, or null.
    segment_t* oldest_pool_segment() const;
    bool in_pool(const segment_t* segment) const;
    // The records of a map file after its checked counts, appended to the world.
    bool read_map_records(file_t& file, uint32_t node_count, uint32_t item_count, const vec3* offset);
    // Releases what a failed map load appended.
    void undo_map_load(unsigned item_base, unsigned node_base);

    // Whether start holds the world utilities (released once by clear_world).
    bool m_utilities_held = false;
    // The parts of the road network, made on the first question.
    mutable auto_ptr_t<road_network_parts_t> m_road_parts;
};

// The current controller when it holds a world, else null.
base_ctrl_u* base_ctrl_current();

// Whether two k-DOPs overlap on all five axes; touching bounds overlap.
bool kdop_overlap(const kdop_node_t& a, const kdop_node_t& b);
// Every static item of the tree below node whose bounds overlap the k-DOP gets its
// visibility update with the over-budget flag false. True when a leaf was reached.
bool walk_query_visibility(const kdop_node_t* node, const kdop_node_t& bounds);

}  // namespace morva
