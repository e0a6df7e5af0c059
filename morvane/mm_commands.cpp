// the "mm_" commands: listings, flushing, the pool's integrity check, compaction and the system total
#include <cstdint>
#include <cstdlib>

#include "host_api/host_api_exports.h"
#include "morvane/mem_sys.h"
#include "morvane/mm_process.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"

namespace morva {

namespace {

// "mm_dump [letters]": blocks, items (the default), the memory LRU, children, legend.
int32_t cmd_mm_dump(const cmd_fn_param_t& param)
{
    if (mm_proc_t* mm = mm_process())
        mm->manager().dump(param.args.count() > 1 ? param.args[1].c_str() : "");
    return CMD_DONE;
}

// "mm_flush [hw-type]": every copy that may go, then every unreferenced item, of that
// hardware kind (all kinds without it).
int32_t cmd_mm_flush(const cmd_fn_param_t& param)
{
    int32_t kind = -1;
    if (param.args.count() > 1) {
        if (param.args[1] == string("?")) {
            message("usage: %s [hw-type]", param.args[0].c_str());
            return CMD_DONE;
        }
        kind = static_cast<int32_t>(strtol(param.args[1].c_str(), nullptr, 0));
    }
    if (mm_proc_t* mm = mm_process()) {
        mm->manager().hw_free_all(kind, nullptr);
        mm->manager().mem_free_all(kind, nullptr);
        mm->manager().remove_unreferenced(kind, nullptr);
    }
    return CMD_DONE;
}

int32_t cmd_mm_check(const cmd_fn_param_t&)
{
    if (mm_proc_t* mm = mm_process())
        mm->manager().pool().check();
    return CMD_DONE;
}

// Frees what may be freed, then moves every movable item to close the gaps.
int32_t cmd_mm_defrag(const cmd_fn_param_t&)
{
    if (mm_proc_t* mm = mm_process()) {
        mm->manager().mem_free_all(-1, nullptr);
        mm->manager().remove_unreferenced(-1, nullptr);
        mm->manager().pool().compact(SIZE_MAX);
    }
    return CMD_DONE;
}

int32_t cmd_mm_sys(const cmd_fn_param_t&)
{
    message("system memory usage : %zu bytes", mem_sys_total());
    return CMD_DONE;
}

cmd_t mm_commands[] = {
    {"mm_dump", cmd_mm_dump},     {"mm_flush", cmd_mm_flush}, {"mm_check", cmd_mm_check},
    {"mm_defrag", cmd_mm_defrag}, {"mm_sys", cmd_mm_sys},
};

}  // namespace

void mm_register_commands()
{
    for (cmd_t& command : mm_commands)
        _cmd_register_command(&command, CMD_IMMEDIATE);
}

void mm_unregister_commands()
{
    for (cmd_t& command : mm_commands)
        cmd_unregister_command(&command);
}

}  // namespace morva
