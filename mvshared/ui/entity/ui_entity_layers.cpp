// entity interface: a window's layer list with its layer records, and views inserted into and killed from a window
#include <new>

#include "host_api/c_item.h"
#include "mvshared/ui/layer_records.h"
#include "mvshared/ui/entity/ui_entity_manager.h"
#include "mvshared/ui/entity/ui_entity_view.h"
#include "mvshared/ui/ui_resources.h"

namespace morva {

namespace {

// Keeps a window's views sorted by layer and moves views in and out of the window. The layer list
// is flat and ordered by rising code, and a record per code holds the first item of its run and a
// dirty flag; layers_insert and layers_remove change list and record together. insert_view links a
// view to its group, then adds the subtree to the layer and focus lists; kill_view undoes this
// while the view is still in the tree. The list holds plain item pointers, so a view must leave it
// before its item is destroyed.
bool insert_at(array_dyn_t<ui_layer_node_t>& list, unsigned index, c_item_t* item, int32_t code)
{
    if (!list.resize(list.count() + 1))
        return false;
    // Entries shift from the back so that none is overwritten: x put at 1 in a, b, c gives a, x,
    // b, c.
    for (unsigned i = list.count() - 1; i > index; --i)
        list[i] = list[i - 1];
    list[index] = {item, code};
    return true;
}

// The items of a view's subtree that are views, the view first, parents before children
// and children in their building order.
void subtree(c_item_t* item, array_dyn_t<c_item_t*>* out, unsigned depth)
{
    ui_view_t* view = ui_view_of(item);
    // An item that is no view ends its branch, and the depth limit of 64 or a failed resize cuts
    // the result short without a report.
    if (!view || depth > 64 || !out->resize(out->count() + 1))
        return;
    out->last() = item;
    if (!(view->user_mask & UI_MARK_GROUP))
        return;
    ui_view_t* kids[UI_FOCUS_LIST_MAX];
    const unsigned n = static_cast<ui_group_t*>(view)->children(kids, UI_FOCUS_LIST_MAX);
    for (unsigned i = 0; i < n; ++i)
        subtree(kids[i]->item, out, depth + 1);
}

}  // namespace

int ui_window_t::layer_list_index(const c_item_t* view_item) const
{
    if (!view_item)
        return -1;
    for (unsigned i = 0; i < m_layer_list.count(); ++i)
        if (m_layer_list[i].item == view_item)
            return int(i);
    return -1;
}

int ui_window_t::layer_record_index(int32_t code) const
{
    for (unsigned i = 0; i < m_layers.count(); ++i)
        if (m_layers[i]->code == code)
            return int(i);
    return -1;
}

void ui_window_t::release_layers()
{
    m_layer_list.clear();
    for (ui_layer_t* l : m_layers)
        delete l;
    m_layers.clear();
}

ui_layer_t* ui_window_t::code2layer(int32_t code, bool create)
{
    return layer_record(m_layers, code, create);
}

void ui_window_t::dirty_cache(c_item_t* view_item)
{
    // Without a view every layer is marked; with one, just the layer it is listed in, and nothing
    // if it is not listed.
    if (!view_item) {
        for (ui_layer_t* l : m_layers)
            l->dirty = true;
        return;
    }
    const int at = layer_list_index(view_item);
    if (at >= 0)
        if (ui_layer_t* l = code2layer(m_layer_list[unsigned(at)].code, false))
            l->dirty = true;
}

void ui_window_t::layers_build(c_item_t*)
{
    release_layers();
    array_dyn_t<c_item_t*> items;
    subtree(item, &items, 0);
    // Stable insertion sort by layer: equal layers keep tree order.
    array_dyn_t<ui_layer_node_t> nodes;
    // Starts at 1 because the first item of the subtree is the window itself, which has no place
    // in its own list.
    for (unsigned i = 1; i < items.count(); ++i) {
        const int32_t code = ui_view_of(items[i])->layer;
        unsigned at = nodes.count();
        // Codes 2, 0, 2 of views a, b, c come out as b, a, c; with >= in place of > the last two
        // would change places.
        while (at > 0 && nodes[at - 1].code > code)
            --at;
        insert_at(nodes, at, items[i], code);
    }
    for (const ui_layer_node_t& node : nodes) {
        if (!m_layer_list.resize(m_layer_list.count() + 1))
            break;
        m_layer_list.last() = node;
        ui_layer_t* rec = code2layer(node.code, true);
        if (rec && !rec->first)
            rec->first = node.item;
    }
}

void ui_window_t::layers_insert(c_item_t* view_item, bool recursive)
{
    ui_view_t* view = ui_view_of(view_item);
    if (!view || view == this)
        return;
    if (layer_list_index(view_item) < 0) {
        const int32_t code = view->layer;
        if (ui_layer_t* rec = code2layer(code, true)) {
            // A new view goes ahead of its layer's run and becomes first. A fresh record has no
            // first yet, so the place is searched: code 3 in a list with codes 0, 0, 5 goes to
            // index 2.
            int at = layer_list_index(rec->first);
            if (at < 0) {
                at = 0;
                while (unsigned(at) < m_layer_list.count() && m_layer_list[unsigned(at)].code < code)
                    ++at;
            }
            if (insert_at(m_layer_list, unsigned(at), view_item, code))
                rec->first = view_item;
            rec->dirty = true;
        }
    }
    if (recursive && (view->user_mask & UI_MARK_GROUP)) {
        ui_view_t* kids[UI_FOCUS_LIST_MAX];
        const unsigned n = static_cast<ui_group_t*>(view)->children(kids, UI_FOCUS_LIST_MAX);
        for (unsigned i = 0; i < n; ++i)
            layers_insert(kids[i]->item, true);
    }
}

void ui_window_t::layers_remove(c_item_t* view_item, bool recursive)
{
    const int idx = layer_list_index(view_item);
    if (idx >= 0) {
        // Taken from the list node, since view->layer may already hold a new value, as it does
        // when layer_moved calls.
        const int32_t code = m_layer_list[unsigned(idx)].code;
        const int r = layer_record_index(code);
        if (r >= 0) {
            ui_layer_t* rec = m_layers[unsigned(r)];
            rec->dirty = true;
            if (rec->first == view_item) {
                const unsigned next = unsigned(idx) + 1;
                // The next node takes over as first if it belongs to the same run; otherwise the
                // layer is empty and its record goes. The node itself is removed afterwards,
                // because idx + 1 depends on it.
                if (next < m_layer_list.count() && m_layer_list[next].code == code) {
                    rec->first = m_layer_list[next].item;
                } else {
                    delete rec;
                    m_layers.remove(unsigned(r));
                }
            }
        }
        m_layer_list.remove(unsigned(idx));
    }
    ui_view_t* view = ui_view_of(view_item);
    if (recursive && view && (view->user_mask & UI_MARK_GROUP)) {
        ui_view_t* kids[UI_FOCUS_LIST_MAX];
        const unsigned n = static_cast<ui_group_t*>(view)->children(kids, UI_FOCUS_LIST_MAX);
        for (unsigned i = 0; i < n; ++i)
            layers_remove(kids[i]->item, true);
    }
}

void ui_window_t::layer_change(c_item_t* view_item, int32_t new_layer)
{
    ui_view_t* view = ui_view_of(view_item);
    if (!view || view == this || view->layer == new_layer)
        return;
    layers_remove(view_item, false);
    view->layer = new_layer;
    view->changed(UI_CHANGE_LAYER);
    layers_insert(view_item, false);
}

// Serves a view whose layer field was changed elsewhere: the list still has the old code, and the
// view is moved when the two differ.
void ui_window_t::layer_moved(c_item_t* view_item)
{
    ui_view_t* view = ui_view_of(view_item);
    const int idx = layer_list_index(view_item);
    if (!view || view == this || idx < 0 || m_layer_list[unsigned(idx)].code == view->layer)
        return;
    layers_remove(view_item, false);
    layers_insert(view_item, false);
}

bool ui_window_t::layer_up(c_item_t* view_item)
{
    ui_view_t* view = ui_view_of(view_item);
    if (view == this)
        return true;
    const int own = layer_list_index(view_item);
    if (!view || own < 0)
        return false;
    const ui_layer_t* rec = code2layer(m_layer_list[unsigned(own)].code, false);
    const int start = rec ? layer_list_index(rec->first) : -1;
    if (start < 0)
        return false;
    for (unsigned i = unsigned(start); i < m_layer_list.count(); ++i) {
        const ui_layer_node_t other = m_layer_list[i];
        ui_view_t* v = ui_view_of(other.item);
        if (other.item == view_item || !v || v->coords.disjoint(view->coords))
            continue;
        // Worked out before layers_remove, which may delete a record and shift the indexes. With
        // records 1, 3, 7 an overlap in layer 3 sends the view to 7; if 3 is the last record, it
        // goes to 4.
        const int r = layer_record_index(other.code);
        const int32_t code =
            (r >= 0 && unsigned(r) + 1 < m_layers.count()) ? m_layers[unsigned(r) + 1]->code : other.code + 1;
        layers_remove(view_item, false);
        view->layer = code;
        layers_insert(view_item, false);
        return true;
    }
    return false;
}

bool ui_window_t::layer_down(c_item_t* view_item)
{
    ui_view_t* view = ui_view_of(view_item);
    if (view == this)
        return true;
    const int own = layer_list_index(view_item);
    if (!view || own < 0)
        return false;
    // From the last node of the view's own layer downward.
    const int32_t own_code = m_layer_list[unsigned(own)].code;
    int last = own;
    while (unsigned(last) + 1 < m_layer_list.count() && m_layer_list[unsigned(last) + 1].code == own_code)
        ++last;
    for (int i = last; i >= 0; --i) {
        // Copied because layers_remove shifts the list while the code is still needed.
        // layers_insert then puts the view first in that layer's run, ahead of the overlapping
        // one.
        const ui_layer_node_t other = m_layer_list[unsigned(i)];
        ui_view_t* v = ui_view_of(other.item);
        if (other.item == view_item || !v || v->coords.disjoint(view->coords))
            continue;
        layers_remove(view_item, false);
        view->layer = other.code;
        view->changed(UI_CHANGE_LAYER);
        layers_insert(view_item, false);
        return true;
    }
    return false;
}

void ui_window_t::insert_view(c_item_t* view_item, c_item_t* parent_item)
{
    ui_view_t* view = ui_view_of(view_item);
    ui_view_t* parent = parent_item ? ui_view_of(parent_item) : this;
    // The view must have no parent yet, and the new parent must be a group in this window;
    // anything else is refused silently.
    if (!view || view == this || !parent || !(parent->user_mask & UI_MARK_GROUP) || view_item->parent ||
        (parent != this && parent->window() != this))
        return;
    c_item_t* to = parent->item;
    to->manager->add_child(to, view_item);
    view->notify(0x40000000);
    layers_insert(view_item, true);
    array_dyn_t<c_item_t*> items;
    subtree(view_item, &items, 0);
    for (c_item_t* at : items)
        foclist_insert(at);
    dirty_cache(nullptr);
}

void ui_window_t::kill_view(c_item_t* view_item)
{
    ui_view_t* view = ui_view_of(view_item);
    if (!view || view == this || view->window() != this)
        return;
    grab_focus(view_item, false);
    grab_input(view_item, false);
    grab_mouse(view_item, false);
    // The view's item goes away with it: no grab or capture may go on naming it or a
    // view below it.
    drop_captures(view_item);
    // Focus, input or mouse may be held by a view below this one, which goes away with it.
    if (view->user_mask & UI_MARK_GROUP) {
        ui_group_t* group = static_cast<ui_group_t*>(view);
        if (m_focus && group->has_child(m_focus))
            grab_focus(m_focus, false);
        if (m_input && group->has_child(m_input))
            grab_input(m_input, false);
        if (m_mouse && group->has_child(m_mouse))
            grab_mouse(m_mouse, false);
    }
    // Both list clean-ups walk the children, so they must come before the view is killed and
    // unlinked.
    layers_remove(view_item, true);
    array_dyn_t<c_item_t*> items;
    subtree(view_item, &items, 0);
    for (c_item_t* at : items)
        foclist_remove(at);
    view->notify(0x40000000);
    // The view leaves the tree first, so that neither its group nor its block's
    // destruction reaches it again; an embedded view's memory belongs to the block,
    // which keeps it until the block goes.
    if (!view_item->add_ref())
        return;
    // The reference taken above keeps the item valid through the kill, so its unit and parent can
    // be read afterwards.
    ui_kill_ci(view_item);
    if (entity_u* unit = static_cast<entity_u*>(view_item->unit); unit && !unit->embedded && view_item->parent)
        view_item->manager->remove_child(view_item);
    view_item->release();
}

}  // namespace morva
