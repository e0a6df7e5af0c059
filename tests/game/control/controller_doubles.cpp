// controller doubles: the counting stand-ins and their registration under the controllers' type names
#include "tests/game/control/controller_doubles.h"

#include "game/game_proc.h"
#include "mvshared/render/r_context.h"

namespace morva {

test_controller_u::test_controller_u(unit_system_t* system) : controller_u(system)
{
    // The double made last is the current one, from before its start is called.
    current_controller = this;
}

test_controller_u::~test_controller_u()
{
    // Cleared without a check of whose pointer it is, so destroy one double before making the
    // next.
    current_controller = nullptr;
}

void test_controller_u::render()
{
    // Counted before the checks, so a render without a process or context counts too.
    ++renders;
    game_proc_t* process = game_proc_t::get();
    if (process && process->context) {
        process->context->clear_color(vec_t<float, 4>(1.0f, 0.0f, 0.0f, 1.0f));
        process->context->clear(true, true, true);
    }
}

MV_UNIT_DEFINE(test_controller_u)
MV_UNIT_DEFINE_NAMED(test_game_ctrl_u, "game_ctrl_u")
MV_UNIT_DEFINE_NAMED(test_menu_ctrl_u, "menu_ctrl_u")
MV_UNIT_DEFINE_NAMED(test_edit_ctrl_u, "edit_ctrl_u")

void register_controller_doubles()
{
    // The unit system must exist already, unlike in the unregistering below, which does nothing
    // once it is gone.
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    test_game_ctrl_u::register_class(bank);
    test_menu_ctrl_u::register_class(bank);
    test_edit_ctrl_u::register_class(bank);
}

void unregister_controller_doubles()
{
    if (unit_system_t* system = unit_system_t::get_default()) {
        system->get_bank().unregister_class(test_game_ctrl_u::unit_descriptor);
        system->get_bank().unregister_class(test_menu_ctrl_u::unit_descriptor);
        system->get_bank().unregister_class(test_edit_ctrl_u::unit_descriptor);
    }
}

}  // namespace morva
