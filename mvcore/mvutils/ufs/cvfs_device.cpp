// converting device: the out-of-date check and the converter run
#include "mvcore/mvutils/ufs/cvfs_device.h"

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/res_deps.h"
#include "mvcore/mvutils/ufs/run_process.h"
#include "mvcore/mvutils/ufs/ufs_device.h"
#include "platform/sys/sys.h"

namespace morva {

namespace {

cvfs_callback_t* notification = nullptr;

// The converter is a fixed program in the tools folder beside the running program.
const char converter_name[] = "tools/resconvert";
const uint32_t converter_time_limit_ms = 120000;

}  // namespace

cvfs_callback_t* cvfs_device_t::set_notification(cvfs_callback_t* callback)
{
    cvfs_callback_t* previous = notification;
    notification = callback;
    return previous;
}

void cvfs_device_t::convert_if_needed(const string& path)
{
    // Only a normalised absolute union path reaches the converter's argument vector.
    string_dyn_t<> normal;
    if (!ufs_normalize_path(&normal, path) || normal != path || path.is_empty())
        return;
    if (!resource_is_out_of_date(path, nullptr))
        return;

    char folder[1024];
    string_dyn_t<> program;
    if (!plat::sys_program_dir(folder, sizeof folder) || !program.printf("%s/%s", folder, converter_name)) {
        error("Failed to convert the file '%s' (error %d).", path.c_str(), -1);
        return;
    }
    if (notification)
        notification->notify(path, true);
    run_process_t process;
    process.set_command(program);
    process.add_parameter(path);
    process.set_time_limit(converter_time_limit_ms);
    const bool ran = process.run();
    const int result = ran ? process.get_result() : -1;
    if (result != 0)
        error("Failed to convert the file '%s' (error %d).", path.c_str(), result);
    if (notification)
        notification->notify(path, false);
}

file_t* cvfs_device_t::open(const string& path)
{
    convert_if_needed(path);
    return nullptr;
}

bool cvfs_device_t::stat(const string& path, fs_stat_t* out)
{
    (void)out;
    convert_if_needed(path);
    return false;
}

}  // namespace morva
