// interface windows: the layer list with its layer records, the focus list and the focus order
#include "mvshared/ui/window.h"

#include "mvshared/ui/event_routing.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/layer_records.h"

namespace morva {
namespace ui {

namespace {

// Inserts value at index of an array of counted references.
void insert_at(array_dyn_t<ref_ptr_t<view_u>>& list, unsigned index, view_u* value)
{
    // When the list cannot grow it stays as it was and the value is left out.
    if (!list.resize(list.count() + 1))
        return;
    // Moves the tail up from the end: X put at 1 in [A, B, C] gives [A, X, B, C]. An index equal
    // to the old count appends.
    for (unsigned i = list.count() - 1; i > index; --i)
        list[i] = std::move(list[i - 1]);
    list[index] = value;
}

int index_of(const array_dyn_t<ref_ptr_t<view_u>>& list, const view_u* view)
{
    // Without this test a null view would match the first empty reference in the list.
    if (!view)
        return -1;
    for (unsigned i = 0; i < list.count(); ++i)
        if (list[i].raw() == view)
            return int(i);
    return -1;
}

// Stable insertion sort by a key: the lists are short and equal keys keep tree order.
template <class K>
void sort_by(array_dyn_t<view_u*>& views, K key)
{
    for (unsigned i = 1; i < views.count(); ++i) {
        view_u* v = views[i];
        unsigned j = i;
        // The strict comparison stops at an equal key; with >= equal views would change places and
        // lose their tree order.
        for (; j > 0 && key(views[j - 1]) > key(v); --j)
            views[j] = views[j - 1];
        views[j] = v;
    }
}

}  // namespace

int window_u::layer_list_index(const view_u* view) const { return index_of(m_layer_list, view); }

int window_u::layer_record_index(int code) const
{
    for (unsigned i = 0; i < m_layers.count(); ++i)
        if (m_layers[i]->code == code)
            return int(i);
    return -1;
}

// Lists a parent before its children. with_self matters only for the starting view, as the
// recursion passes true. With tabs_only a view whose tab is negative is left out, but its children
// are still visited.
void window_u::collect(view_u* view, bool with_self, bool tabs_only, array_dyn_t<view_u*>* out)
{
    if (!view)
        return;
    if (with_self && (!tabs_only || view->tab >= 0))
        out->append(view);
    if (view->is_group()) {
        group_u* g = static_cast<group_u*>(view);
        for (unsigned i = 0; i < g->child_count(); ++i)
            collect(g->child(i), true, tabs_only, out);
    }
}

layer_t* window_u::code2layer(int code, bool create)
{
    return layer_record(m_layers, code, create);
}

void window_u::dirty_cache(view_u* view)
{
    if (!view) {
        for (layer_t* l : m_layers)
            l->dirty = true;
        return;
    }
    // A view that compiles nothing into its layer has no cached text to renew, and a layer without
    // a record is not created just to be marked.
    if (view->render_flags & RF_PRECACHE)
        if (layer_t* l = code2layer(view->layer, false))
            l->dirty = true;
}

// Rebuilds from the whole tree whatever view is passed. Old records go first because their first
// pointers belong to the old order, and the new ones start out dirty.
void window_u::layers_build(view_u*)
{
    m_layer_list.clear();
    for (layer_t* l : m_layers)
        delete l;
    m_layers.clear();
    array_dyn_t<view_u*> views;
    collect(this, false, false, &views);
    // Sorting brings the views of a layer together, which draw() relies on. Views A(0), B(0), C(2)
    // give two records, whose first views are A and C.
    sort_by(views, [](view_u* v) { return v->layer; });
    for (view_u* v : views) {
        m_layer_list.resize(m_layer_list.count() + 1);
        m_layer_list.last() = v;
        layer_t* rec = code2layer(v->layer, true);
        if (rec && !rec->first)
            rec->first = v;
    }
}

// Puts the view at the front of its layer and makes it the record's first view. It does not look
// for an existing entry, so a caller that moves a view takes it out first.
void window_u::layers_insert(view_u* view, bool recursive)
{
    if (!view || view == this)
        return;
    layer_t* rec = code2layer(view->layer, true);
    if (rec) {
        int first = index_of(m_layer_list, rec->first);
        if (first >= 0) {
            insert_at(m_layer_list, unsigned(first), view);
        } else {
            // A layer with no views yet goes before the first higher one: layer 2 in a list of
            // layers 0, 0, 3 lands at index 2.
            unsigned i = 0;
            for (; i < m_layer_list.count(); ++i)
                if (m_layer_list[i].raw()->layer >= view->layer)
                    break;
            insert_at(m_layer_list, i, view);
        }
        rec->first = view;
        rec->dirty = true;
    }
    if (recursive && view->is_group()) {
        group_u* g = static_cast<group_u*>(view);
        for (unsigned i = 0; i < g->child_count(); ++i)
            layers_insert(g->child(i), true);
    }
}

void window_u::layers_remove(view_u* view, bool recursive)
{
    int idx = index_of(m_layer_list, view);
    if (idx >= 0) {
        // The record is found by the view's current layer, so this has to run before set_layer();
        // afterwards the wrong record would be changed.
        int r = layer_record_index(view->layer);
        if (r >= 0) {
            layer_t* rec = m_layers[unsigned(r)];
            rec->dirty = true;
            if (rec->first == view) {
                // The neighbour is read while the view is still in the list. In A(0), B(2), C(2),
                // removing B makes C the first view of layer 2, while removing A leaves layer 0
                // empty and deletes its record.
                view_u* next = unsigned(idx) + 1 < m_layer_list.count() ? m_layer_list[unsigned(idx) + 1].raw() : nullptr;
                if (next && next->layer == view->layer) {
                    rec->first = next;
                } else {
                    delete rec;
                    m_layers.remove(unsigned(r));
                }
            }
        }
        m_layer_list.remove(unsigned(idx));
    }
    if (recursive && view && view->is_group()) {
        group_u* g = static_cast<group_u*>(view);
        for (unsigned i = 0; i < g->child_count(); ++i)
            layers_remove(g->child(i), true);
    }
}

// Removes, renumbers and inserts in that order, since both list methods go by view->layer.
// Children keep their own entries in the list.
void window_u::layer_change(view_u* view, int new_layer)
{
    if (!view || view == this || view->layer == new_layer)
        return;
    layers_remove(view, false);
    view->set_layer(new_layer, true);
    layers_insert(view, false);
}

// Searches from the start of the view's own layer for the first other view that overlaps it, and
// moves the view to the layer after that one. Returns false when nothing overlaps.
bool window_u::layer_up(view_u* view)
{
    if (view == this)
        return true;
    layer_t* own = code2layer(view->layer, false);
    int start = own ? index_of(m_layer_list, own->first) : -1;
    if (start < 0)
        return false;
    ui_rect_t mine = view->get_coords();
    for (unsigned i = unsigned(start); i < m_layer_list.count(); ++i) {
        view_u* other = m_layer_list[i].raw();
        if (other == view || other->get_coords().disjoint(mine))
            continue;
        int r = layer_record_index(other->layer);
        // With records 0, 2 and 5, an overlap in layer 0 gives code 2 and one in layer 5 gives 6.
        // The code is worked out before layers_remove(), which may delete a record and shift the
        // indices.
        int code = (r >= 0 && unsigned(r) + 1 < m_layers.count()) ? m_layers[unsigned(r) + 1]->code : other->layer + 1;
        layers_remove(view, false);
        view->set_layer(code, false);
        layers_insert(view, false);
        return true;
    }
    return false;
}

bool window_u::layer_down(view_u* view)
{
    if (view == this)
        return true;
    if (!m_layer_list.count())
        return false;
    // The last node of the view's own layer.
    int last = -1;
    for (unsigned i = 0; i < m_layer_list.count(); ++i)
        if (m_layer_list[i].raw()->layer <= view->layer)
            last = int(i);
    ui_rect_t mine = view->get_coords();
    // Goes backwards to the nearest overlapping view and takes over its layer. layers_insert()
    // puts the view at the front there, so draw() visits it before the view it overlapped, even
    // when both already shared a layer.
    for (int i = last; i >= 0; --i) {
        view_u* other = m_layer_list[unsigned(i)].raw();
        if (other == view || other->get_coords().disjoint(mine))
            continue;
        int code = other->layer;
        layers_remove(view, false);
        view->set_layer(code, true);
        layers_insert(view, false);
        return true;
    }
    return false;
}

// Appends without clearing, so the caller empties the list first. Views with the same tab stay in
// tree order.
void window_u::foclist_build(view_u* view)
{
    array_dyn_t<view_u*> views;
    collect(view, true, true, &views);
    sort_by(views, [](view_u* v) { return v->tab; });
    for (view_u* v : views) {
        m_focus_list.resize(m_focus_list.count() + 1);
        m_focus_list.last() = v;
    }
}

void window_u::foclist_insert(view_u* view)
{
    if (!view)
        return;
    // Goes before the views of the same tab: tab 1 in a list of tabs 0, 1, 1, 2 lands at index 1.
    // A view already listed is not added again.
    if (view->tab >= 0 && index_of(m_focus_list, view) < 0) {
        unsigned i = 0;
        for (; i < m_focus_list.count(); ++i)
            if (m_focus_list[i].raw()->tab >= view->tab)
                break;
        insert_at(m_focus_list, i, view);
    }
    if (view->is_group()) {
        group_u* g = static_cast<group_u*>(view);
        for (unsigned i = 0; i < g->child_count(); ++i)
            foclist_insert(g->child(i));
    }
}

void window_u::foclist_remove(view_u* view)
{
    if (!view)
        return;
    int idx = index_of(m_focus_list, view);
    if (idx >= 0)
        m_focus_list.remove(unsigned(idx));
    // The children are visited even if the group itself was not listed, as its tab may be negative
    // while theirs are not.
    if (view->is_group()) {
        group_u* g = static_cast<group_u*>(view);
        for (unsigned i = 0; i < g->child_count(); ++i)
            foclist_remove(g->child(i));
    }
}

view_u* window_u::walk_focus(view_u* view, bool forward)
{
    view_u* answer = nullptr;
    // The handler's choice comes first and is taken as it is; the test for visible and active
    // views applies to the focus list alone.
    if (handler_u* h = get_handler())
        answer = forward ? h->next_focus(view) : h->prev_focus(view);
    if (!answer) {
        auto usable = [&](int i) {
            view_u* v = m_focus_list[unsigned(i)].get();
            return v && v->is_visible() && v->is_active();
        };
        auto tab_at = [&](int i) { return m_focus_list[unsigned(i)]->tab; };
        // A view that is null or not listed gives -1, and then tab 0 is passed without touching
        // the view.
        const int idx = index_of(m_focus_list, view);
        const int found =
            walk_focus_order(int(m_focus_list.count()), idx, idx >= 0 ? view->tab : 0, forward, usable, tab_at);
        if (found >= 0)
            answer = m_focus_list[unsigned(found)].get();
    }
    // Coming back to the starting view counts as no move, so callers get null.
    return answer == view ? nullptr : answer;
}

view_u* window_u::next_focus(view_u* view) { return walk_focus(view, true); }
view_u* window_u::prev_focus(view_u* view) { return walk_focus(view, false); }

void window_u::_insert_view(owner_ptr_t<view_u>& view, view_u* parent)
{
    view_u* p = parent ? parent : this;
    if (!p->is_group())
        return;
    view_u* v = static_cast<group_u*>(p)->add_child(view);
    if (!v)
        return;
    v->notify(0x40000000);
    // Both lists take the whole subtree, since a view may arrive with children. They run after
    // add_child() has accepted it.
    layers_insert(v, true);
    foclist_insert(v);
    dirty_cache(nullptr);
}

// Lets go of all that refers to the view before kill_me(), because the steps before it still read
// its layer and its children.
void window_u::kill_view(view_u* view)
{
    if (!view || view == this)
        return;
    grab_focus(view, false);
    grab_input(view, false);
    grab_mouse(view, false);
    if (capture_view() == view)
        capture_events(view, false, false);
    // A focus or input holder further down in the group has to let go as well, since it leaves
    // with the group.
    if (view->is_group()) {
        group_u* g = static_cast<group_u*>(view);
        if (focus_view() && g->has_child(focus_view()))
            grab_focus(focus_view(), false);
        if (input_view() && g->has_child(input_view()))
            grab_input(input_view(), false);
    }
    layers_remove(view, true);
    foclist_remove(view);
    view->notify(0x40000000);
    view->kill_me();
}

}  // namespace ui
}  // namespace morva
