// fuzzing host: the real host started inside a fuzzing program, with its "mm" process and a scratch folder at "/"
#include "fuzz/fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/mm_process.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/mvshared_guard.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/ui/ui_resources.h"

using namespace morva;

namespace {

// Brings up a working host inside a fuzzing program and takes it down again, with all state in one
// global record. fuzz_host_start must run first, since most other functions use that record
// unchecked; sample mounts, resource registration and plug-ins follow, then inputs are written as
// files and freed between runs. stop_host undoes the set-up at exit, once fuzz_host_stop_at_exit
// has registered it.
constexpr size_t FUZZ_POOL_SIZE = 8 << 20;

// Reports of bad input are the expected result: they are not printed, unless
// MORVA_FUZZ_LOG is set (to follow what a target does with an input).
struct quiet_t : message_handler_t {
    // Read once at construction, so changing the variable later has no effect.
    const bool print = getenv("MORVA_FUZZ_LOG") != nullptr;
    void process_message(const string& text, message_t::type_t) override
    {
        if (print)
            fprintf(stderr, "%s\n", text.c_str());
    }
};

// Owns the folder devices and the message handler; manager only points into the "mm" process, so
// it must not be used once the processes have ended.
struct host_t {
    std::string folder;
    dir_device_t* device = nullptr;
    dir_device_t* samples = nullptr;
    fs_device_t* archive = nullptr;
    void (*at_stop)() = nullptr;
    mm_manager_t* manager = nullptr;
    quiet_t* quiet = nullptr;
    // Set when the resource classes and loaders are registered, so that stop_host undoes only what
    // was done.
    bool resources = false;
};

host_t* g_host = nullptr;

// At exit: every process ends, the host and the shared library go down, the folder is
// removed, so that the leak checker sees only what an input left behind.
void stop_host()
{
    if (!g_host)
        return;
    if (g_host->resources) {
        r_effect_shutdown();
        r_effect_manager_shutdown();
    }
    // Resources are released while the manager and its loaders still exist; the processes end only
    // after this.
    unit_system_t::clean_garbage();
    fuzz_host_free_all();
    if (g_host->resources)
        for (unsigned i = MVSHARED_LOADER_COUNT; i-- > 0;)
            g_host->manager->unregister_loader(mvshared_loader(i));
    // Termination is completed by running frames until host_frame reports nothing left; the limit
    // of 100 keeps a process that will not end from hanging the exit.
    process_terminate_all();
    for (unsigned frame = 0; frame < 100 && host_frame() > 0; ++frame) {
    }
    if (g_host->at_stop)
        g_host->at_stop();
    sys_shutdown();
    unit_system_t::clean_garbage();
    mvshared_shutdown();
    // Each device is unmounted before it is deleted, so the file system never holds a dangling
    // pointer.
    if (g_host->samples) {
        ufs_unmount_device(g_host->samples);
        delete g_host->samples;
    }
    if (g_host->archive)
        ufs_unmount(g_host->archive);
    ufs_unmount_device(g_host->device);
    delete g_host->device;
    fs_shutdown_roots();
    std::error_code ignored;
    // The error_code overload reports failure without throwing, so a leftover file cannot abort
    // the exit.
    std::filesystem::remove_all(g_host->folder, ignored);
    delete g_host->quiet;
    delete g_host;
    g_host = nullptr;
}

}  // namespace

mm_manager_t& fuzz_host_start()
{
    // Later calls return the same manager, so several set-up helpers may each call this.
    if (g_host)
        return *g_host->manager;
    g_host = new host_t;
    g_host->quiet = new quiet_t;
    // A writable array, because mkdtemp replaces the X characters in place with the name of the
    // folder it made.
    char pattern[] = "/tmp/morva_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("mkdtemp");
        abort();
    }
    g_host->folder = pattern;
    // Points the home and documents folders at the scratch folder before the file system roots are
    // set up, keeping the user's own files out of reach of lookups through these variables.
    setenv("HOME", pattern, 1);
    setenv("XDG_DOCUMENTS_DIR", pattern, 1);
    matrix_kernels_set_generic();
    fs_init_roots();
    g_host->device = new dir_device_t(string(pattern), false);
    // Priority 100 against 50 for the sample folder and 40 for the archive: a file written for an
    // input takes precedence over a sample of the same name.
    ufs_mount_device(g_host->device, "", 100);
    mvshared_init(dll_handle(nullptr));
    sys_startup();
    mm_pool_memory_t memory;
    memory.memory = malloc(FUZZ_POOL_SIZE);
    memory.size = FUZZ_POOL_SIZE;
    memory.from_heap = true;
    mm_proc_t* mm = new mm_proc_t(memory);
    process_add(mm, nullptr);
    g_host->manager = &mm->manager();
    return *g_host->manager;
}

void fuzz_host_stop_at_exit()
{
    // Handlers run in reverse order of registration, so a step that needs the living host must be
    // registered after this call.
    atexit(stop_host);
}

void fuzz_host_mount_samples()
{
    // The samples come from the environment (CTest and tools/fuzz set it), so no checkout
    // path is compiled in; without it the inputs stand alone.
    if (!g_host || g_host->samples || g_host->archive)
        return;
    // An unset and an empty variable are treated alike: nothing is mounted.
    const char* folder = getenv("MORVA_SAMPLE_DIR");
    if (folder && *folder) {
        g_host->samples = new dir_device_t(string(folder), true);
        ufs_mount_device(g_host->samples, "", 50);
    }
    const char* archive = getenv("MORVA_SAMPLE_ARCHIVE");
    if (archive && *archive)
        g_host->archive = ufs_mount(FS_DEVICE_ZIP, string(archive), string::EMPTY, true, 40);
}

void fuzz_host_at_stop(void (*step)())
{
    // A second call replaces the first step rather than adding to it.
    g_host->at_stop = step;
}

void fuzz_host_register_resources()
{
    unit_bank_t* bank = get_engine_ubank();
    for (const unit_descriptor_t* type :
         {&r_texobj_u::unit_descriptor, &rfx_u::unit_descriptor, &t_state_u::unit_descriptor,
          &material_u::unit_descriptor, &effect_u::unit_descriptor, &effect_pass_u::unit_descriptor,
          &parameter_packet_u::unit_descriptor, &parameter_packet_holder_u::unit_descriptor,
          &pp_camera_u::unit_descriptor, &pp_model_u::unit_descriptor, &pp_fog_u::unit_descriptor,
          &font_u::unit_descriptor, &def_u::unit_descriptor, &entity_struct_u::unit_descriptor})
        bank->register_class(*type);
    // stop_host unregisters these in reverse order.
    for (unsigned i = 0; i < MVSHARED_LOADER_COUNT; ++i)
        g_host->manager->register_loader(mvshared_loader(i));
    r_effect_manager_init();
    g_host->resources = true;
}

void fuzz_host_load_plugin(const char* path)
{
    if (!dll_register(string(path))) {
        fprintf(stderr, "the plug-in %s did not load\n", path);
        abort();
    }
}

void fuzz_host_write(const std::string& name, const uint8_t* data, size_t size)
{
    // The name must be relative: joining an absolute path would discard the scratch folder and
    // write outside it.
    std::filesystem::path path = std::filesystem::path(g_host->folder) / name;
    std::filesystem::create_directories(path.parent_path());
    // Opening with "wb" truncates, so nothing of a longer earlier input remains.
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    // An empty input still leaves an empty file, and its data pointer is not touched.
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
}

void fuzz_host_remove(const std::string& name)
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(g_host->folder) / name, ignored);
}

void fuzz_host_free_all()
{
    // Freeing one resource can drop the last reference to another, so the passes repeat; eight
    // rounds bound the work for each input.
    for (int round = 0; round < 8; ++round) {
        g_host->manager->hw_free_unreferenced(-1, nullptr);
        g_host->manager->mem_free_unreferenced(-1, nullptr);
        g_host->manager->remove_unreferenced(-1, nullptr);
        unit_system_t::clean_garbage();
    }
}
