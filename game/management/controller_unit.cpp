// controller interface: the abstract frame steps, the current controller and recognising controllers by type name
#include "game/management/controller_unit.h"

#include "mvcore/messages.h"

namespace morva {

controller_u* current_controller = nullptr;

namespace {

// The source the engine's report names for an operation no controller may leave out.
constexpr const char* PURE_SOURCE = "management/controller_unit";

[[noreturn]] void pure_method_called(unsigned line)
{
    v_abort_fail("Pure method called!", PURE_SOURCE, line, "unknown fn");
}

}  // namespace

void controller_u::start()
{
    pure_method_called(18);
}

void controller_u::update()
{
    pure_method_called(23);
}

void controller_u::render()
{
    pure_method_called(36);
}

void controller_u::reserved_operation(uint32_t)
{
    pure_method_called(46);
}

bool unit_is_a(const unit_base_t* unit, const char* type_name)
{
    if (!unit || !type_name)
        return false;
    const string name(type_name);
    for (const unit_descriptor_t* d = unit->get_descriptor(); d; d = d->parent)
        if (d->class_name && *d->class_name == name)
            return true;
    return false;
}

MV_UNIT_DEFINE(controller_u)

}  // namespace morva
