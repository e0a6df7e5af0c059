// handler views: finding the views a window handler drives, with a missing view reported once
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvshared/ui/handler.h"

namespace morva {
namespace ui {

// The views a handler looks up by id in its window. A view its window file lacks is an
// error of the data: it is reported once per handler (window file or window, and id) and
// the lookup answers null, so the handler skips what needs the view.
class handler_views_t {
public:
    // The view with the id among the window's public views (all views unless
    // public_only), or null. window_file names the file in the report; without it the
    // window's class and name stand for it.
    view_u* find(handler_u* handler, uint32_t id, const char* window_file = nullptr, bool public_only = true);

private:
    array_dyn_t<uint32_t> m_reported;
};

}  // namespace ui
}  // namespace morva
