// editor controller: the world controller of the map editor, its cameras, tool, templates, selection, settings file and frame
#pragma once
#include <cstdint>

#include "game/management/base_ctrl.h"
#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_ptr.h"
#include "mvshared/ui/window.h"

namespace morva {

class bindery_t;
class edit_camera_u;
class edit_ctrl_u;
struct edit_overlays_t;
class file_t;
class free_camera_u;
class game_hud_t;
class road_item_u;
class segment_t;
class sign_item_u;
class top_camera_u;
namespace ui {
class editor_hud_hdl_u;
}  // namespace ui

// The editor's segment pool.
constexpr unsigned EDITOR_SEGMENT_POOL = 4000;
// The settings file, its version, and the bug report file the bug-location step reads.
constexpr const char* EDITOR_SETTINGS_FILE = "/home/edit.ini";
constexpr uint32_t EDITOR_SETTINGS_VERSION = 0x40;
constexpr const char* EDITOR_BUG_FILE = "/home/bugs.txt";
// The name every undo step file of "/temp" carries ("/temp/~undo_tmp~.N").
constexpr const char* EDITOR_UNDO_NAME = "~undo_tmp~";
// The editor's windows.
constexpr const char* EDITOR_HUD_FILE = "/ui/editor/editorhud.vkt";
constexpr const char* EDITOR_HELP_FILE = "/ui/editor/editorhelp.vkt";
// The item type ids the editor keeps templates of, in the order it keeps them.
constexpr uint32_t EDITOR_TEMPLATE_TYPES[4] = {1, 4, 3, 2};
// The new-item type and grid step of a fresh start.
constexpr uint32_t EDITOR_DEFAULT_ITEM_TYPE = 2;
constexpr float EDITOR_START_GRID_STEP = 0.1f;
// How object references are numbered while records are written (get_item_index).
enum edit_index_mode_t : uint32_t {
    INDEX_STORED = 0,    // the index the world stored in the object (map save)
    INDEX_EXPORT = 1,    // the position among the export copies
    INDEX_NONE = 2,      // none: settings and undo records
    INDEX_SEARCH = 3,    // the position in the world's arrays, searched
};
// The kinds of undo step (kind 4 is never written and restores nothing).
enum edit_undo_kind_t : uint32_t {
    UNDO_POSITIONS = 1,
    UNDO_ADDED_ITEM = 2,
    UNDO_DELETED_ITEMS = 3,
    UNDO_NOTHING = 4,
    UNDO_ROTATIONS = 5,
    UNDO_TURN = 6,
    UNDO_SETTINGS = 7,
};
// The bits of the pointer event's modifier byte: Control adds to the selection, Shift splits
// a node.
constexpr uint8_t EDIT_MODIFIER_ADD = 0x30;
constexpr uint8_t EDIT_MODIFIER_SPLIT = 0x03;
// Camera switch modes.
enum edit_switch_mode_t : uint32_t { SWITCH_KEEP = 0, SWITCH_TOP = 1, SWITCH_FREE = 2 };

// A node's shape before an item was added: the added item's undo step gives it back, since
// joining the item turns the nodes it shares with other items.
struct edit_node_shape_t {
    uint32_t id = 0;
    vec3 position, direction;
    uint32_t flags = 0;
};

// One selected node and the work flag a multi-node operation marks it with.
struct edit_selection_entry_t {
    ref_ptr_t<node_item_u> node;
    uint8_t work = 0;
};

// The map editor's world controller. It loads the world definitions as the game does,
// but instead of a truck, traffic and an economy it keeps two cameras (the top camera for
// editing with the pointer, the free camera for flying), a current tool, template items
// for new items, a selection of map nodes, a heads-up window with a help window, and the
// map it edits. The "edit" command makes it current and starts it.
class edit_ctrl_u : public base_ctrl_u {
    MV_UNIT_CLASS_CORE(edit_ctrl_u, base_ctrl_u)
public:
    // The pool reserved (4000 segments), the display object made, reflections set to 1 and
    // the environment map off.
    explicit edit_ctrl_u(unit_system_t* system);
    ~edit_ctrl_u() override;
    // The editor's cleanup (settings written, cameras, windows, templates released), then
    // the world container's.
    void destroy() override;

    // The editor start-up: definitions, templates, environment, cameras, windows, the map
    // named by "edit", the settings file.
    void start() override;
    // The world container's update, the current camera's frame, the display's.
    void update() override;
    void pre_update() override {}
    // The world from the current camera, the editor's extras, the weather.
    void render() override;
    void pre_render() override {}

    int32_t get_item_index(const kdop_item_u* item) const override;
    int32_t get_node_index(const node_item_u* node) const override;
    // Out of the selection first, then out of the world.
    void remove_node(node_item_u* node) override;
    // Never while the top camera is current.
    bool is_cut_by_cut_plane(kdop_item_u* item) override;
    void add_traffic_item(kdop_item_u*) override {}
    void remove_traffic_item(kdop_item_u*) override {}
    void add_traffic_source(unit_base_t*) override {}
    bool remove_traffic_source(unit_base_t*) override { return false; }
    const vec3* get_view_position() const override;
    quat_t get_view_orientation() const override;
    // With the top camera: the box under the camera out to the far rectangle.
    void update_view_frustum() override;
    // With the top camera: a plain test against the class's view box on five axes.
    bool kdop_outside_class_bounds(const kdop_node_t& bounds, uint32_t view_class) const override;
    // Whether the top camera is current and zoomed out past 0.1 (item details are left out).
    bool view_from_high_above() const override;

    // --- editor operations ---
    virtual void create_windows();
    // The map file (offers to save first; without a name the file dialog asks).
    virtual void open_map(const char* name);
    // Loads the map, then takes the top camera's zoom and ground position from the editor
    // block after it, each checked.
    virtual void load_editor_map(const string& path);
    // A zoom the map file keeps, within 0 to 1: beyond, the nearer end; no number, the
    // current zoom (said with the file either way).
    float checked_zoom(const string& path, float zoom, float current) const;
    // A camera ground position the map file keeps, within the map: the box of its nodes
    // and the top camera's reach beyond it (a map without nodes: around the origin). Beyond
    // it the nearest place inside, no number the box's middle (said with the file).
    vec3 checked_camera_ground(const string& path, const vec3& at) const;
    // Saves the map (the file dialog names a map never saved); with build its segment
    // files are built after it. False when the map was not saved or the build failed.
    virtual bool save_editor_map(const char* name, bool build);
    virtual void new_map();
    // Asks to save a modified map, then "quit".
    void quit_step();
    // With a map path: asks to save a modified map, then "preview <map>".
    void preview_step();
    // Merges the clipboard map at the cursor.
    void paste_clipboard();
    // Merges a chosen map at the offset (its height dropped).
    void import_map(const vec3& offset);
    // Yes/No when modified: Yes saves; false when the save failed or was cancelled, so
    // the step that asked stops.
    bool offer_to_save();

    // 0 keeps, 1 top camera, 2 free camera.
    void switch_camera(uint32_t mode);
    void set_tool(uint32_t tool);
    void set_new_item_type(uint32_t type);
    // The template of type 1, 2, 3 or 4, else null.
    kdop_item_u* template_item(uint32_t type) const;
    void arm_paste();
    void set_grid_step(float step);
    void next_bug_location();
    void goto_item(uint32_t index);
    void goto_node(uint32_t index);
    void show_help();
    bool is_top_camera_current() const;
    // The current camera, or null.
    edit_camera_u* camera() const;
    top_camera_u* top() const;
    // The heads-up window's handler, or null.
    ui::editor_hud_hdl_u* hud_handler() const;
    // The heads-up status line.
    void set_info_text(const char* text);
    void load_settings();
    void save_settings();
    // Removes every file of "/temp" whose name holds the undo name; the counter becomes 0.
    void clear_undo_journal();
    // Empties the selection.
    void clear_selection();
    // Appends the node with work flag 1 and tells its forward item; a null node or one
    // already selected is left alone.
    void select_node(node_item_u* node);
    // Takes the node out of the selection and tells its forward item.
    void deselect_node(node_item_u* node);
    // The selection emptied, then the first node of every map item of the view class
    // (the item's get_view_distance) or of the item type added in map order.
    void select_items_by_distance(uint32_t view_class);
    void select_items_by_type(uint32_t type);
    // Raises every selected node by dy metres, up to the world's edge.
    void raise_selection(float dy);
    // Moves every selected node by dx, dz metres, up to the world's edge.
    void nudge_selection(float dx, float dz);
    // The shortcut table's operations.
    void delete_selection();
    void rebuild_all();
    void undo();
    // Turns the selection by 90 degrees about its bounding box's centre; nothing turns
    // (reported) when a node would end past the world's edge.
    void turn_selection();
    // Opens the editor dialog of the kind (2 Find, 5 replacement).
    void open_dialog(uint32_t kind);
    // Opens the property dialog of a template item in its template form; its settings
    // then apply to the items placed after.
    void edit_template(kdop_item_u* held);
    // The new-item template's property dialog, its whole settings first made active again;
    // with partial a road template starts as a partial one with no field set.
    void edit_template_properties(bool partial);
    void disarm_paste();
    // The map's start marker follows the start position.
    void place_start_marker() { update_start_marker(); }
    // A map whose start nobody placed gets it on its first road: the start moves to the
    // middle of the new road (the game sets a truck down there), the marker with it.
    void start_on_first_road(const kdop_item_u* road);
    // The per-frame display update the heads-up handler asks for before drawing: the
    // overlay texts.
    void update_hud() { render_overlay_texts(); }

    // --- export and build ---
    // Writes the selected nodes' forward items with copies of their nodes as a map of its
    // own, centred on the middle of those nodes on x and z (heights kept); references in
    // the records are positions among the copies. False when a write failed, and nothing
    // is written (reported) when a copy would lie outside the world.
    bool export_selection(file_t& file);
    // With a selection: the export written to "/home/~clpbrd.mbd", which paste reads back.
    void copy_selection();
    // With a selection: the export written to a map chosen in the file dialog, asking
    // before an existing map is replaced.
    void export_to_file();
    // Writes every item's geometry as a segment file "/map/<map name>/<index>.sbd" after
    // removing the numbered segment files of an earlier build; false when nothing was
    // built or some file could not be written (the warning box says how many).
    bool build_map();
    // Dispatches of the pointer over the capture area.
    void on_pointer_press(uint32_t button, uint8_t modifiers);
    void on_pointer_release(uint32_t button);
    void on_pointer_move(vec3* cursor, float x, float y);
    // The first map node in map order under the pointer (x, y in -1..1) through the current
    // camera's view-projection, never the grabbed node; null without one.
    node_item_u* node_under_pointer(float x, float y) const;
    // The grabbed node's forward item rotates about it by the yaw, pitch, roll triple.
    void rotate_grabbed_item(const vec3& turn);

    // --- tools: presses, drags and their operations ---
    // With the grabbed node: the drag starts at the cursor, the pointer sits on the node,
    // and the node joins, is split into or replaces the selection.
    void press_move_item(uint8_t modifiers);
    // The property dialog of the grabbed node (node_flag 1) or of its forward item (0),
    // then the signs dialog of a grabbed sign.
    void press_properties(uint8_t modifiers, uint32_t node_flag);
    // The selection follows the cursor from the drag anchor (kept level with two or more
    // nodes), one undo step per drag.
    void move_selection_to_cursor();
    // The grabbed sign is placed on its road at the cursor.
    void move_grabbed_sign();
    // A new sign halfway along the grabbed node's forward road.
    void add_sign();
    // The brush footprint under the cursor (the first road quad holding it).
    void update_stamp_brush();
    // A stamp at the footprint's place, or with remove the stamp there taken away; false
    // when nothing changed.
    bool paint_stamp(bool remove);
    // Nodes inside the rectangle from the anchor to the cursor join the selection.
    void update_rectangle_selection();
    // The heads-up status line of the hovered edge.
    void update_hover_info();
    // The height of the visible items' node nearest to the point on the ground, or 0.
    float nearest_node_height(const vec3& point) const;
    // The first road sign in the segment list under the pointer, never skip; its road too.
    sign_item_u* pick_sign(float x, float y, const sign_item_u* skip, road_item_u** road) const;

    // --- node operations ---
    // Marks the node and the nodes that move with it (prefabs recursively, buildings
    // corner pairs) with NF_VISITED, appending each to the list.
    void mark_group(node_item_u* node, array_dyn_t<node_item_u*>& marked);
    // The node's group moved by the offset, the moved nodes' selection entries done; no
    // node leaves the world.
    void move_group(node_item_u* node, const vec3& by);
    // The offset cut, axis by axis, so that the groups of the selected nodes stay within the
    // world when they move by it: the selection stops at the world's edge.
    vec3 selection_shift_in_world(const vec3& by);
    // The items around the node rebuilt and the plain nodes' directions repaired.
    void rebuild_around_node(node_item_u* node);
    // The node and every node whose direction a rebuild around it may change once a new item
    // joins it, each added once to the list.
    void collect_rebuild_nodes(node_item_u* node, array_dyn_t<node_item_u*>& out);
    // The paired corner of a moved buildings corner is not moved a second time.
    void keep_corners_together(node_item_u* node);
    // The dropped node welded onto a node it lies on, by the weld rules.
    void weld_node(node_item_u* node);
    // The node split in two at its backward item; the new node, or null.
    node_item_u* split_node(node_item_u* node);
    // The node's direction from the prefabs it joins.
    void refresh_prefab_directions(node_item_u* node);
    // Whether a new edge may start at the node, end at it.
    bool can_begin_edge(node_item_u* node);
    bool can_end_edge(node_item_u* node);
    // Road chain numbers from 100000 for every string of joined roads, in item order.
    void number_road_chains();
    // The node's road name passed on along the road in both directions.
    void update_road_names(node_item_u* node);
    // The selection's forward items: view class, road flags, materials.
    void set_view_class(uint8_t view_class);
    void set_road_flags(uint32_t bits, bool on);
    void collect_materials(array_dyn_t<uint32_t>& out);
    void replace_materials(const array_dyn_t<uint32_t>& current, const array_dyn_t<uint32_t>& replacement);

    // --- creating, deleting and checking ---
    // A new item of the type from the start node (to the end node, or none), its settings
    // copied from the type's template, appended to the map with an undo step; the start
    // node becomes the selection. The item's index, or -1 when the nodes refuse it.
    int32_t create_edge(node_item_u* start, node_item_u* end, uint32_t type);
    // The New Item tool's click at the cursor: road and buildings chains from two clicks,
    // a prefab on the node there, any other type on a new node.
    void place_new_item();
    // The item leaves the map and its nodes: nodes left without an item go as well.
    void delete_edge_item(kdop_item_u* item);
    // The grabbed node's forward item deleted (Delete tool), with an undo step.
    void delete_grabbed_edge();
    // Too short edges, items their nodes do not name and nodes without items removed, each
    // reported; the item trees rebuilt.
    void check_and_repair();
    // City flags of nodes, roads and prefabs and the city tokens of the career's places
    // from the map's cities, as the map's writers set them before a save.
    void assign_cities();

    // --- overlays ---
    // The render protos of the start marker and of the ground grid (at start).
    void create_start_marker();
    void create_background_grid();
    // The marker's corners from the map's start position.
    void update_start_marker();
    // Per frame, after the camera prepared its view: grid, node crosses, outlines, pins,
    // brush, the edge being drawn or the item to be placed, start marker, rectangle.
    void draw_overlays();
    // Fills the pin and label buffers for the camera's zoom value.
    virtual void generate_pins(float zoom);
    // The pins, and the labels while the top camera is current, drawn through the overlay
    // queue in the interface's render context.
    void render_overlay_texts();
    // The crosses at the nodes of an edge (after its extras), and its segment's outline.
    void draw_node_crosses(kdop_item_u* edge);
    void draw_segment_outline(const segment_t& segment, kdop_item_u* edge);

    // --- undo journal ---
    // One step of the kind from the selection and map; false when it was not written. A step
    // of an added item also carries the shapes its nodes and their neighbours had before.
    bool write_undo_step(uint32_t kind, const array_dyn_t<edit_node_shape_t>* shapes = nullptr);
    // The step file of number n, "/temp/~undo_tmp~.n".
    static string_dyn_t<> undo_step_path(uint32_t n);
    // The live map item or node carrying the id, or null.
    kdop_item_u* find_item_by_serial(uint32_t id) const;
    node_item_u* find_node_by_serial(uint32_t id) const;

    // The start marker, grid, pin and label buffers and the overlay queue; owned.
    edit_overlays_t* overlays = nullptr;
    // The fields the tools, dialogs and overlays share.
    ref_ptr_t<node_item_u> pending_node;
    ref_ptr_t<node_item_u> grabbed_node;
    ref_ptr_t<node_item_u> hovered_node;
    game_hud_t* hud = nullptr;
    uint32_t new_item_type = EDITOR_DEFAULT_ITEM_TYPE;
    array_dyn_t<edit_selection_entry_t> selection;
    float pointer_reference_y = 0.0f;
    owner_ptr_t<kdop_item_u> templates[4];
    owner_ptr_t<node_item_u> template_node;
    uint8_t paste_armed = 0;
    uint32_t index_mode = INDEX_SEARCH;
    owner_array_t<kdop_item_u> export_items;
    owner_array_t<node_item_u> export_nodes;
    uint32_t undo_counter = 0;
    uint8_t undo_armed = 1;
    uint8_t show_map_setting = 0;
    uint32_t bug_position = 0;
    string_dyn_t<> bug_file{EDITOR_BUG_FILE};
    uint8_t modified = 0;
    // Whether the start of this map was placed (the Place Start tool); a new or opened map
    // starts without.
    bool start_chosen = false;
    // Changes the dialogs made at once (while open), counted so that the property press
    // tells an item its dialog changed, whatever the dialog's result, from one left alone.
    uint32_t dialog_changes = 0;
    owner_ptr_t<top_camera_u> top_camera;
    owner_ptr_t<free_camera_u> free_camera;
    ref_ptr_t<edit_camera_u> current_camera;
    uint32_t tool = 0;
    uint32_t button_state = 0;
    vec3 drag_anchor{0.0f, 0.0f, 0.0f};
    vec3 cursor{0.0f, 0.0f, 0.0f};
    uint8_t panning = 0;
    vec3 pan_offset{0.0f, 0.0f, 0.0f};
    int32_t pan_press[2] = {0, 0};
    // The pointer (-1..1) of the last move, and where it was when panning began.
    float pointer_at[2] = {0.0f, 0.0f};
    float pan_press_at[2] = {0.0f, 0.0f};
    uint32_t hour = 8;
    uint32_t weather = 0;
    uint8_t background_shown = 0;
    uint32_t background_colour = 0;
    owner_ptr_t<ui::window_u> hud_window;
    owner_ptr_t<ui::window_u> help_window;
    uint8_t hover_info_shown = 0;
    string_dyn_t<> map_path;
    float new_node_height = 0.0f;
    float reserved_height = 0.0f;
    uint8_t stamp_brush_shown = 0;
    uint32_t stamp_choice[2] = {0, 0};
    uint8_t rectangle_active = 0;
    vec3 rectangle_anchor{0.0f, 0.0f, 0.0f};
    // The signs under the pointer and being dragged, with their roads.
    ref_ptr_t<sign_item_u> hovered_sign;
    ref_ptr_t<road_item_u> hovered_sign_road;
    ref_ptr_t<sign_item_u> grabbed_sign;
    ref_ptr_t<road_item_u> grabbed_sign_road;
    // The stamp brush: its road, the quad under the cursor and its place on the road.
    ref_ptr_t<road_item_u> brush_road;
    vec3 brush_footprint[4];
    uint8_t brush_valid = 0;
    uint32_t stamp_step = 0;
    int32_t stamp_lateral = 0;

private:
    // The restore steps of the undo kinds, over the step's bytes after the kind.
    bool restore_positions(file_t& file);
    bool restore_added_item(file_t& file);
    bool restore_deleted_items(file_t& file);
    bool restore_rotations(file_t& file);
    bool restore_turn(file_t& file);
    bool restore_settings(file_t& file);

    // The editor's part of destroy, once.
    void release_editor();
    bool m_released = false;
    bool m_temp_mounted = false;
};

// The current controller when it is the editor, else null.
edit_ctrl_u* edit_ctrl_current();

// The item type id a word of g_sel_type names: a shown name of the new-item list (exact
// case) or a number (decimal, "0x" hexadecimal, leading-0 octal). False for anything else.
bool edit_type_from_word(const char* word, uint32_t* type);

// The editor's console commands: g_info, g_sel_dist, g_sel_type (their workers join with
// the selection operations) and g_item_count.
void edit_ctrl_register_commands(bindery_t& bindery);

}  // namespace morva
