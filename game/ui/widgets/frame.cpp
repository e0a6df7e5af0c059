// frame widgets: measuring the pieces from their materials, composing the frame as marked-up text, the layer cache and templates
#include "game/ui/widgets/frame.h"

#include <algorithm>

#include "game/ui/widgets/widget_common.h"
#include "mvshared/render/material.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

namespace {

// Turns four material paths, a colour and a text into a drawn frame by writing marked-up text
// sized to the view and rendering it into one buffer. Measuring comes first, in setup or on a
// change, because compose lays everything out from the stored piece sizes. Changes merely set
// dirty; the next handler call that finds the view visible composes, and zml_precache then hands
// the buffer on. The templated variant fills the same fields from its template before that
// measuring runs.
const unit_attr_t<UA_REF> frame_template_link = {{&frame_template_u::unit_descriptor, 0}};
// frame_u::editable_attribute passes this array with a literal count of 5, so the two have to
// change together.
const string frame_hidden[] = {"area_l", "area_r", "area_t", "area_b", "tab"};

// The piece of the material at path: its texture size divided as asked.
frame_u::piece_t measure(const string& path, unsigned across, unsigned down)
{
    frame_u::piece_t piece;
    if (path.is_empty())
        return piece;
    // The content type is tested before the cast, so an item of another kind counts as having no
    // material.
    c_item_t* item = mm_obtain(MM_LOAD, path, &material_u::unit_descriptor, 0);
    material_t* material = item && item->unit && item->hw_kind2 == MATERIAL_CONTENT_TYPE
                               ? static_cast<material_u*>(item->unit)->get_material()
                               : nullptr;
    // A missing file loads as the stand-in material: that piece is left out.
    unsigned width = 0, height = 0;
    if (!material || material->not_found || !material->textures[0] || !material->get_size(&width, &height, nullptr))
        return piece;
    piece.present = true;
    // Whole-number division: a 64 by 64 corner measured 2 by 2 gives 32 by 32 quarters, and an odd
    // texel is dropped.
    piece.width = width / across;
    piece.height = height / down;
    return piece;
}

}  // namespace

MV_UNIT_DEFINE_NAMED(frame_u, "ui::frame_u",
    MV_ATTR(color, UA_UINT, nullptr),
    MV_ATTR(corner, UA_TEXT, nullptr),
    MV_ATTR(inside, UA_TEXT, nullptr),
    MV_ATTR(vline, UA_TEXT, nullptr),
    MV_ATTR(hline, UA_TEXT, nullptr),
    MV_ATTR(text, UA_TEXT, nullptr),
    MV_ATTR(inside_tile, UA_BOOL, nullptr),
    MV_ATTR(inside_inset, UA_BOOL, nullptr),
    MV_ATTR(tile, UA_BOOL, nullptr))
MV_UNIT_DEFINE_NAMED(frame_template_u, "ui::frame_template_u",
    MV_ATTR(color, UA_UINT, nullptr),
    MV_ATTR(corner, UA_TEXT, nullptr),
    MV_ATTR(inside, UA_TEXT, nullptr),
    MV_ATTR(inside_tile, UA_BOOL, nullptr),
    MV_ATTR(inside_inset, UA_BOOL, nullptr),
    MV_ATTR(vline, UA_TEXT, nullptr),
    MV_ATTR(hline, UA_TEXT, nullptr),
    MV_ATTR(tile, UA_BOOL, nullptr),
    MV_ATTR(text_zml, UA_TEXT, nullptr))
MV_UNIT_DEFINE_NAMED(frame_common_u, "ui::frame_common_u",
    MV_ATTR(value, UA_TEXT, nullptr),
    MV_ATTR(look_template, UA_REF, &frame_template_link))

frame_u::frame_u(unit_system_t* system) : view_u(system)
{
    render_flags &= uint8_t(~RF_DRAW);
    view_flags &= uint16_t(~VF_FOCUS_GRAB);
}

void frame_u::measure_pieces()
{
    // The divisors tell how many pieces share a texture: four quarters for the corner, a left and
    // a right half for the vertical line, an upper and a lower half for the horizontal one, and
    // the inside whole.
    corner_piece = measure(corner, 2, 2);
    vline_piece = measure(vline, 2, 1);
    hline_piece = measure(hline, 1, 2);
    inside_piece = measure(inside, 1, 1);
}

void frame_u::setup()
{
    view_u::setup();
    measure_pieces();
}

bool frame_u::compose()
{
    int screen_w = 0, screen_h = 0;
    // Leaving before the reset keeps the previous buffer and leaves dirty set, so handler tries
    // again on its next visible call.
    if (!widget_screen_size(&screen_w, &screen_h))
        return false;
    buffer.reset();
    float W = coords_r - coords_l, H = coords_t - coords_b;
    // The view's size is scaled from the reference mode to the screen, while the pieces keep their
    // texel sizes: 200 units at a 1024 reference on a 2048 screen give W = 400.
    if (p2p_zml) {
        int ref_w = 1024, ref_h = 768;
        get_reference_mode(&ref_w, &ref_h);
        W *= float(screen_w) / float(ref_w);
        H *= float(screen_h) / float(ref_h);
    }
    // An absent piece counts as zero, so without corners the lines run the full length of the
    // sides.
    const int cw = corner_piece.present ? int(corner_piece.width) : 0;
    const int ch = corner_piece.present ? int(corner_piece.height) : 0;
    const int vw = vline_piece.present ? int(vline_piece.width) : 0;
    const int hh = hline_piece.present ? int(hline_piece.height) : 0;
    const char* mode = tile ? "REPEAT" : "STRETCH";
    string_dyn_t<> part;
    auto add = [&]() { widget_render(this, part.c_str(), &buffer, nullptr, true); };

    if (corner_piece.present) {
        const char* c = corner.c_str();
        // The quarters go top left, bottom left, top right, bottom right. With W = 200 and cw = 32
        // the right-hand pair is shifted by 168, which puts its outer edge on the view's.
        part.printf("<COLOR VALUE=%08X><IMG SRC=%s LEFT=0.5 TOP=0.5 WIDTH=%d HEIGHT=%d><RET>"
                    "<OFFSET VSHIFT=%.1f><IMG SRC=%s LEFT=0.5 BOTTOM=0.5 WIDTH=%d HEIGHT=%d><RET>"
                    "<OFFSET HSHIFT=%.1f><IMG SRC=%s TOP=0.5 RIGHT=0.5 WIDTH=%d HEIGHT=%d><RET>"
                    "<OFFSET VSHIFT=%.1f HSHIFT=%.1f><IMG SRC=%s RIGHT=0.5 BOTTOM=0.5 WIDTH=%d HEIGHT=%d>",
                    color, c, cw, ch, double(H - ch), c, cw, ch, double(W - cw), c, cw, ch, double(H - ch),
                    double(W - cw), c, cw, ch);
        add();
    }
    if (inside_piece.present) {
        // The inset follows the thinner of corner and line: a corner of 32 and a line of 8 give 8,
        // so the inside is 200 - 16 = 184 wide and meets the line's inner edge. Without a line it
        // is 0.
        const int ix = inside_inset ? std::min(cw, vw) : 0;
        const int iy = inside_inset ? std::min(ch, hh) : 0;
        if (2 * ix < W && 2 * iy < H) {
            part.printf("<COLOR VALUE=%08X><OFFSET HSHIFT=%d VSHIFT=%d><IMG SRC=%s %s WIDTH=%.1f HEIGHT=%.1f>", color,
                        ix, iy, inside.c_str(),
                        inside_tile ? "XSCALE=REPEAT YSCALE=REPEAT" : "XSCALE=STRETCH YSCALE=STRETCH",
                        double(W - 2 * ix), double(H - 2 * iy));
            add();
        }
    }
    // The lines fill the gap between the corners, 200 - 2 * 32 = 136 wide; corners that already
    // take up the whole width leave no gap to fill.
    if (hline_piece.present && 2 * cw < W) {
        const char* h = hline.c_str();
        part.printf("<COLOR VALUE=%08X><OFFSET HSHIFT=%.1f><IMG SRC=%s XSCALE=%s TOP=0.5 WIDTH=%.1f HEIGHT=%d><RET>"
                    "<OFFSET HSHIFT=%.1f VSHIFT=%.1f><IMG SRC=%s XSCALE=%s BOTTOM=0.5 WIDTH=%.1f HEIGHT=%d>",
                    color, double(cw), h, mode, double(W - 2 * cw), hh, double(cw), double(H - hh), h, mode,
                    double(W - 2 * cw), hh);
        add();
    }
    if (vline_piece.present && 2 * ch < H) {
        const char* v = vline.c_str();
        part.printf("<COLOR VALUE=%08X><OFFSET VSHIFT=%.1f><IMG SRC=%s YSCALE=%s LEFT=0.5 WIDTH=%d HEIGHT=%.1f><RET>"
                    "<OFFSET HSHIFT=%.1f VSHIFT=%.1f><IMG SRC=%s YSCALE=%s RIGHT=0.5 WIDTH=%d HEIGHT=%.1f>",
                    color, double(ch), v, mode, vw, double(H - 2 * ch), double(W - vw), double(ch), v, mode, vw,
                    double(H - 2 * ch));
        add();
    }
    if (!text.is_empty())
        widget_render(this, text.c_str(), &buffer, nullptr, true);
    dirty = false;
    widget_dirty(this);
    return true;
}

void frame_u::handler()
{
    view_u::handler();
    // A hidden frame stays dirty until it is shown, so several changes made meanwhile cost one
    // composition.
    const bool visible = is_visible();
    if (visible && dirty)
        compose();
    widget_track_drawn(this, visible, &drawn);
}

void frame_u::zml_precache()
{
    if (drawn)
        widget_precache(this, &buffer, 0, 0);
}

void frame_u::offset(float dx, float dy, int what)
{
    // A dirty buffer will be laid out afresh by compose, so there is no point in moving it; a
    // current one is moved as it stands.
    if (dirty || !(what & 2))
        view_u::offset(dx, dy, what);
    else
        widget_move_laid_out(this, &buffer, 1, dx, dy, what);
}

bool frame_u::editable_attribute(const unit_attribute_t* attr)
{
    return view_u::editable_attribute(attr) && check_editable_attribute(attr, frame_hidden, 5);
}

void frame_u::notify(unsigned what)
{
    // The piece sizes are kept here; a recache asks for a new composition, not for new measuring.
    if (what & NOTE_RECACHE)
        dirty = true;
    view_u::notify(what);
}

void frame_u::changed(unsigned what)
{
    // Bit 4 may bring new material paths, so the pieces are measured again before the next compose
    // uses them.
    if (what & 4)
        measure_pieces();
    if (what & (1 | 4))
        dirty = true;
    view_u::changed(what);
}

void frame_common_u::setup()
{
    // The template has to come first: the base setup measures the materials whose paths are copied
    // here.
    apply_template();
    frame_u::setup();
}

void frame_common_u::apply_template()
{
    frame_template_u* templ = look_template.get();
    if (!templ) {
        text.copy(value);
        corner.copy(string(WIDGET_DEFAULT_MATERIAL));
        vline.copy(string(WIDGET_DEFAULT_MATERIAL));
        hline.copy(string(WIDGET_DEFAULT_MATERIAL));
        // An empty path makes the inside piece absent, so just the border and the value are
        // composed.
        inside.copy(string::EMPTY);
        inside_tile = tile = false;
        inside_inset = true;
        return;
    }
    const bool sized = widget_template_flags(this, templ);
    color = templ->color;
    corner.copy(templ->corner);
    inside.copy(templ->inside);
    inside_tile = templ->inside_tile;
    inside_inset = templ->inside_inset;
    vline.copy(templ->vline);
    hline.copy(templ->hline);
    tile = templ->tile;
    templ->template_format(&text, templ->text_zml, value);
    // Bit 1 applies the template's size and marks the frame dirty. It does not include bit 4, so
    // this call cannot lead back into apply_template.
    if (sized)
        changed(1);
}

void frame_common_u::changed(unsigned what)
{
    // Applied before the base call, which measures the pieces from the paths just copied.
    if (what & 4)
        apply_template();
    if (what & 1)
        if (frame_template_u* templ = look_template.get())
            widget_template_size(this, templ);
    frame_u::changed(what);
}

}  // namespace ui
}  // namespace morva
