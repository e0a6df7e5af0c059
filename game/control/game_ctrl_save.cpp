// game saves: the running career written as a numbered save folder with its container
#include "game/control/game_ctrl.h"
#include "game/control/save_container.h"
#include "game/economy/economy.h"
#include "game/game_proc.h"
#include "game/management/save_files.h"

namespace morva {

namespace {

// The controller's save container, filled from the record.
owner_ptr_ret_t<unit_base_t> make_save_container(const save_record_t& record, void* controller)
{
    owner_ptr_ret_t<save_container_u> container = static_cast<game_ctrl_u*>(controller)->create_save_container();
    if (save_container_u* made = container.get()) {
        made->name.copy(record.name);
        made->map_path.copy(record.map_path);
        made->economy_path.copy(record.economy_path);
        made->time = record.time;
        made->file_time = record.file_time;
    }
    return owner_ptr_ret_t<unit_base_t>(container.take());
}

}  // namespace

bool game_ctrl_u::save_game(const string& name, int32_t number)
{
    const game_proc_t* process = game_proc_t::get();
    return save_game_in_slot(name, number, economy.get(), process ? process->get_map_file_name() : string::EMPTY,
                             make_save_container, this);
}

}  // namespace morva
