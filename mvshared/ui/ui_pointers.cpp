// interface pointers: the sixteen pointer windows, the shown one following the mouse
#include "mvshared/ui/ui_manager_proc.h"
#include "mvshared/ui/window_file.h"

namespace morva {
namespace ui {

namespace {

// Moves the window so that its centre lies on (x, y).
void centre_on(window_u* w, float x, float y)
{
    // Offsets are relative, so the current left and bottom edges are subtracted. A window from 100
    // to 132 centred on x 400 moves by 400 - 16 - 100 = 284 and then spans 384 to 416.
    float width = w->coords_r - w->coords_l;
    float height = w->coords_t - w->coords_b;
    w->offset(x - width / 2 - w->coords_l, y - height / 2 - w->coords_b, 3);
}

}  // namespace

bool pinsert(unsigned index, const string& script)
{
    manager_t* m = manager_t::get();
    if (!m)
        return false;
    if (index >= POINTER_SLOTS) {
        m->error("Wrong pinter index passed to p_insert ! (%d)", int(index));
        return false;
    }
    // The old pointer goes before the new file is loaded, so a failed load leaves the slot empty.
    // If the old one was being shown, no pointer is shown until pshow is called again.
    premove(index);
    if (!m->pointers[index].set(load_window_file(script)) || !m->pointers[index])
        return false;
    window_u* w = m->pointers[index].get();
    w->setup();
    event_t e;
    e.type = EV_MOUSE;
    e.mouse = {0.0f, 0.0f, 0, false, false, 0};
    w->handle_event(&e);
    if (m->pointer_high < index + 1)
        m->pointer_high = index + 1;
    return true;
}

bool premove(unsigned index)
{
    manager_t* m = manager_t::get();
    if (!m || index >= POINTER_SLOTS || !m->pointers[index])
        return false;
    // Hidden while the slot still holds the window, because pshow reaches it through the slot.
    if (m->pointer_current == int(index))
        pshow(-1);
    m->pointers[index].clear();
    // pointer_high is one past the highest used slot. With slots 0, 2 and 5 in use it is 6;
    // removing 5 lowers it to 3, while removing 0 leaves it alone.
    while (m->pointer_high > 0 && !m->pointers[m->pointer_high - 1])
        --m->pointer_high;
    return true;
}

void pshow(int index)
{
    manager_t* m = manager_t::get();
    if (!m || index == m->pointer_current)
        return;
    // The old pointer is hidden before the new index is checked, so an invalid index or an empty
    // slot ends with no pointer shown.
    if (m->pointer_current >= 0) {
        if (window_u* shown = m->pointers[m->pointer_current].get())
            shown->show(false);
        m->pointer_current = -1;
    }
    if (index < 0 || index >= int(POINTER_SLOTS))
        return;
    window_u* w = m->pointers[index].get();
    if (!w)
        return;
    centre_on(w, m->mouse_x, m->mouse_y);
    w->show(true);
    m->pointer_current = index;
}

int pindex()
{
    manager_t* m = manager_t::get();
    return m ? m->pointer_current : -1;
}

unsigned phigh()
{
    manager_t* m = manager_t::get();
    return m ? m->pointer_high : 0;
}

window_u* pget(unsigned index)
{
    manager_t* m = manager_t::get();
    return m && index < POINTER_SLOTS ? m->pointers[index].get() : nullptr;
}

// Used by the dispatch: the shown pointer follows mouse moves.
void pointer_follow(float x, float y)
{
    manager_t* m = manager_t::get();
    if (!m || m->pointer_current < 0)
        return;
    if (window_u* w = m->pointers[m->pointer_current].get())
        centre_on(w, x, y);
}

}  // namespace ui
}  // namespace morva
