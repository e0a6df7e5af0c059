// handler views: finding the views a window handler drives, with a missing view reported once
#include "game/ui/menus/handler_views.h"

#include "mvcore/messages.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

view_u* handler_views_t::find(handler_u* handler, uint32_t id, const char* window_file, bool public_only)
{
    window_u* window = handler ? handler->window_link.get() : nullptr;
    if (!window)
        return nullptr;
    if (view_u* view = window->get(id, public_only))
        return view;
    for (unsigned i = 0; i < m_reported.count(); ++i)
        if (m_reported[i] == id)
            return nullptr;
    if (!m_reported.append(id))
        return nullptr;
    if (window_file && *window_file)
        error("[ui] The window file '%s' has no view %u.", window_file, id);
    else
        error("[ui] The window '%s/%s' has no view %u.", window->window_class.c_str(), window->window_name.c_str(), id);
    return nullptr;
}

}  // namespace ui
}  // namespace morva
