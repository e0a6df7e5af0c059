// window handlers: the handler unit class and the registration of the framework's unit classes
#include "mvshared/ui/handler.h"

#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE_NAMED(handler_u, "ui::handler_u",
    MV_ATTR(window_link, UA_REF, nullptr))

bool register_ui_units(unit_bank_t& bank, int phase)
{
    const unit_descriptor_t* classes[] = {&view_u::unit_descriptor, &group_u::unit_descriptor,
                                          &window_u::unit_descriptor, &handler_u::unit_descriptor};
    bool ok = true;
    for (const unit_descriptor_t* d : classes)
        ok &= phase == 0 ? bank.register_class(*d) : bank.unregister_class(*d);
    return ok;
}

}  // namespace ui
}  // namespace morva
