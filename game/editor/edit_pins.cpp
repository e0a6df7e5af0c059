// editor pins: the icons at nodes, places, cut planes and signs, the city labels, and drawing both buffers after the interface
#include <cstdio>
#include <cstring>

#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/edit_overlays.h"
#include "game/game_proc.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {

namespace {

constexpr uint32_t NODE_FLAG_IN = 0x1;
// A node counts as under the cursor of an edge being drawn within this squared distance.
constexpr float PENDING_REACH_SQ = 0.1f;
// A city's name stands this far above its node, and 3 units per character to its left.
constexpr float LABEL_RISE = 50.0f;
constexpr float LABEL_CHARACTER_SHIFT = 3.0f;
constexpr uint32_t ICON_COLOUR = 0xFFFFFFFFu;

bool alive(const unit_base_t* unit)
{
    return unit && unit->is_alive();
}

enum pin_result_t { PIN_ADDED, PIN_HIDDEN, PIN_FULL };

// Puts icons and labels into the overlays' buffers at the projected places of world
// points: the view-projection of the render view, the reference size as the bounds.
class pin_writer_t {
public:
    explicit pin_writer_t(edit_overlays_t& overlays) : m_overlays(overlays)
    {
        ui::get_reference_mode(&m_width, &m_height);
        mat4 projection, world_camera;
        gfx_view_matrix(&projection);
        fptr_mult_matrix_matrix_no(&world_camera, gfx_world_matrix(), gfx_camera_matrix());
        fptr_mult_matrix_matrix_no(&m_view_projection, &world_camera, &projection);
    }

    // The point on the screen in reference units (y up) and its projected depth; false
    // behind the camera.
    bool project(const vec3& at, float* x, float* y, float* depth) const
    {
        const float* e = m_view_projection.m;
        const float w = e[12] * at.x + e[13] * at.y + e[14] * at.z + e[15];
        if (!(w > 0.0f))
            return false;
        vec3 screen;
        fptr_mult_point_matrix(&screen, &at, &m_view_projection, 1, sizeof(vec3), sizeof(vec3));
        *x = (screen.x + 1.0f) * float(m_width) / 2.0f;
        *y = (screen.y + 1.0f) * float(m_height) / 2.0f;
        if (depth)
            *depth = screen.z;
        return true;
    }

    // An icon of the material centred on the point's place (null: the material of the
    // icon before); a material like the one before is not named again. Visible asks for
    // the sphere test of the point first.
    pin_result_t add(const char* material, const vec3& at, bool visible_test)
    {
        if (visible_test && !gfx_sphere_visible(at, 0.0f, nullptr))
            return PIN_HIDDEN;
        float x = 0.0f, y = 0.0f;
        if (!project(at, &x, &y, nullptr))
            return PIN_HIDDEN;
        const char* name = material;
        if (!material || (m_overlays.last_icon && std::strcmp(material, m_overlays.last_icon) == 0))
            name = nullptr;
        zml_item_t* item = m_overlays.pins ? m_overlays.pins->insert(name) : nullptr;
        if (!item)
            return PIN_FULL;
        if (name)
            m_overlays.last_icon = name;
        const float half = PIN_SIZE / 2.0f;
        item->type = -1;
        item->quad[0] = x - half;
        item->quad[1] = x + half;
        item->quad[2] = y + half;
        item->quad[3] = y - half;
        item->pen_after = item->quad[1];
        item->line_bottom = item->quad[3];
        item->colour = ICON_COLOUR;
        return PIN_ADDED;
    }

    // The icons of an item's points; a full buffer is reported and ends the item.
    template <class point_at_t>
    void add_item(const char* material, uint32_t count, point_at_t point_at)
    {
        for (uint32_t i = 0; i < count; ++i) {
            vec3 at;
            if (!point_at(i, &at))
                continue;
            if (add(material, at, true) == PIN_FULL) {
                warning("ui_pins buffer overflow");
                return;
            }
        }
    }

    // The city's name above its node.
    void add_label(const char* name, const vec3& at)
    {
        zml_buffer_t* shared = zml_shared_buffer();
        float x = 0.0f, y = 0.0f, depth = 0.0f;
        if (!shared || !m_overlays.labels || !gfx_sphere_visible(at, 0.0f, nullptr) || !project(at, &x, &y, &depth))
            return;
        string_dyn_t<> escaped, text;
        zml_escape(&escaped, string(name));
        const float projected_y = 2.0f * y / float(m_height) - 1.0f;
        const float hshift = x - LABEL_CHARACTER_SHIFT * float(std::strlen(name));
        const float vshift = (1.0f - projected_y) * float(m_height) / 2.0f - LABEL_RISE;
        text.printf("<offset hshift=%g vshift=%g><color value=FFFFFFFF>%s<ret>", double(hshift), double(vshift),
                    escaped.c_str());
        int32_t pixels_w = 0, pixels_h = 0;
        if (r_context_t* context = ui::context())
            context->get_size(&pixels_w, &pixels_h);
        if (pixels_w <= 0 || pixels_h <= 0) {
            pixels_w = m_width;
            pixels_h = m_height;
        }
        shared->reset();
        zml_set_bounds(pixels_w, pixels_h, ui_rect_t{0.0f, float(m_width), float(m_height), 0.0f}, false);
        zml_render(text.c_str());
        // A label that no longer fits is left out; the buffer keeps its size.
        if (m_overlays.labels->get_used() + shared->get_used() <= size_t(m_overlays.labels->get_capacity()))
            zml_buffer_get(m_overlays.labels, true);
        shared->reset();
    }

private:
    edit_overlays_t& m_overlays;
    int m_width = 1024, m_height = 768;
    mat4 m_view_projection{1.0f};
};

// The node pins of the built edges.
void add_edge_pins(edit_ctrl_u& editor, edit_overlays_t& overlays, pin_writer_t& pins)
{
    const node_item_u* grabbed = editor.grabbed_node.get();
    const bool drawing_edge = alive(editor.pending_node.get());
    for (unsigned i = 0; i < editor.segment_pool.count(); ++i) {
        const segment_t* segment = editor.segment_pool[i];
        kdop_item_u* edge = segment ? segment->owner.get() : nullptr;
        if (!alive(edge)) {
            // Reported once per segment: the pass runs every frame.
            bool reported = false;
            for (const segment_t* known : overlays.edgeless_reported)
                reported = reported || known == segment;
            if (segment && !reported &&
                overlays.edgeless_reported.resize(overlays.edgeless_reported.count() + 1)) {
                overlays.edgeless_reported.last() = segment;
                warning("generate_geometry_pins - NULL edge");
            }
            continue;
        }
        const bool no_traffic = as_road(edge) && (edge->flags & ROAD_NO_TRAFFIC);
        for (uint32_t k = 0; k < edge->get_node_count(); ++k) {
            const node_item_u* node = edge->get_node(k);
            if (!node)
                continue;
            // A node between two items is drawn by the item that starts there.
            const kdop_item_u* forward = node->forward_item.get();
            if (alive(forward) && alive(node->backward_item.get()) && forward != edge)
                continue;
            const char* icon = ICON_NODE_ALL;
            if (node->flags & NODE_FLAG_IN)
                icon = no_traffic ? ICON_NODE_IN_NT : ICON_NODE_IN;
            const bool reached =
                drawing_edge && (node->position - editor.cursor).length_squared() < PENDING_REACH_SQ;
            if (node == grabbed || reached)
                icon = ICON_NODE_SEL;
            if (pins.add(icon, node->position, true) == PIN_FULL) {
                warning("ui_pins buffer overflow");
                break;
            }
        }
    }
}

// The sign pins of the built roads.
void add_sign_pins(edit_ctrl_u& editor, pin_writer_t& pins)
{
    for (unsigned i = 0; i < editor.segment_pool.count(); ++i) {
        const segment_t* segment = editor.segment_pool[i];
        road_item_u* road = segment ? as_road(segment->owner.get()) : nullptr;
        if (!road)
            continue;
        pins.add_item(ICON_NODE_SIGN, road->signs.count(), [road](uint32_t k, vec3* at) {
            const sign_item_u* sign = as_sign(road->signs.get(k));
            if (sign)
                *at = sign->get_placement().position;
            return sign != nullptr;
        });
    }
}

}  // namespace

void edit_ctrl_u::generate_pins(float zoom)
{
    if (!overlays)
        return;
    // 1. Both buffers empty, the game's view as the render view.
    if (overlays->pins)
        overlays->pins->reset();
    if (overlays->labels)
        overlays->labels->reset();
    overlays->last_icon = nullptr;
    // The game's view record is the view the world is drawn with (the top camera sets its
    // far plane past its height). A record without a size (no drawing surface) leaves the
    // current view.
    viewport_t view;
    view.rect = rect_t{0.0f, 0.0f, 0.0f, 0.0f};
    bool sized = false;
    if (game_proc_t* process = game_proc_t::get()) {
        view = process->view;
        sized = view.rect.right > view.rect.left && view.rect.top > view.rect.bottom;
    }
    if (!sized)
        if (const viewport_t* current = gfx_view_get())
            view = *current;
    gfx_view_push(&view);
    pin_writer_t pins(*overlays);

    // 2. With the top camera: the node, place, sign and cut plane pins when close enough,
    // the city labels always.
    if (is_top_camera_current()) {
        if (zoom < PIN_ZOOM_LIMIT) {
            add_edge_pins(*this, *overlays, pins);
            for (unsigned i = 0; i < visible_items.count(); ++i) {
                kdop_item_u* place = visible_items.get(i);
                if (!alive(place))
                    continue;
                pins.add_item(place->get_type() == 0 ? nullptr : ICON_NODE_ITEM, place->get_node_count(),
                              [place](uint32_t k, vec3* at) {
                                  const node_item_u* node = place->get_node(k);
                                  if (node)
                                      *at = node->position;
                                  return node != nullptr;
                              });
            }
            add_sign_pins(*this, pins);
            for (unsigned i = 0; i < visible_cut_planes.count(); ++i) {
                kdop_item_u* plane = visible_cut_planes.get(i);
                if (!alive(plane))
                    continue;
                pins.add_item(ICON_NODE_CUT, plane->get_node_count(), [plane](uint32_t k, vec3* at) {
                    const node_item_u* node = plane->get_node(k);
                    if (node)
                        *at = node->position;
                    return node != nullptr;
                });
            }
        }
        for (unsigned i = 0; i < visible_items.count(); ++i) {
            kdop_item_u* place = visible_items.get(i);
            const char* name = alive(place) && place->get_type() == KIT_city ? place->get_city_name() : nullptr;
            if (const node_item_u* node = name ? place->get_node(0) : nullptr)
                pins.add_label(name, node->position);
        }
    }

    // 3. The selected nodes in front of the far plane; 4. the hovered node and sign. These
    // are left out without a word when the buffer is full.
    for (unsigned i = 0; i < selection.count(); ++i) {
        const node_item_u* node = selection[i].node.get();
        float x = 0.0f, y = 0.0f, depth = 0.0f;
        if (alive(node) && pins.project(node->position, &x, &y, &depth) && depth <= 1.0f)
            pins.add(ICON_HEIGHT_SEL, node->position, false);
    }
    if (const node_item_u* node = hovered_node.get(); alive(node))
        pins.add(ICON_NODE_SEL, node->position, false);
    if (const sign_item_u* sign = hovered_sign.get(); alive(sign))
        pins.add(ICON_NODE_SEL, sign->get_placement().position, false);

    // 5. The render view back.
    gfx_view_pop();
}

void edit_ctrl_u::render_overlay_texts()
{
    if (!overlays || !overlays->queue)
        return;
    zml_buffer_flush(overlays->pins, overlays->queue, 0.0f, 0.0f);
    if (is_top_camera_current())
        zml_buffer_flush(overlays->labels, overlays->queue, 0.0f, 0.0f);
    if (r_context_t* context = ui::context())
        gfx_queue_render(context, overlays->queue);
    gfx_queue_flush(overlays->queue);
}

}  // namespace morva
