// fuzzing target: the map editor reading a map file with its editor block (the top camera's place and zoom) and then the same bytes as its newest undo step over the sample map
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/game_run_host.h"
#include "fuzz/map_oracle.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"

using namespace morva;

namespace {

const char* const MAP_FILE = "map/fuzz_edit.mbd";
// The camera moves a few frames over the map it was given.
constexpr unsigned CAMERA_FRAMES = 3;

owner_ptr_t<edit_ctrl_u>* g_editor = nullptr;

void drop_editor()
{
    if (g_editor)
        g_editor->clear();
    delete g_editor;
    g_editor = nullptr;
    unit_system_t::clean_garbage();
}

// The editor of the process, started as the "edit" command starts it: definitions, both
// cameras (the top one current), its windows and the undo journal's folder.
edit_ctrl_u& editor()
{
    if (!g_editor) {
        game_run_start();
        g_editor = new owner_ptr_t<edit_ctrl_u>;
        unit_system_t* system = unit_system_t::get_default();
        if (!system || !g_editor->set(system->create_unit(edit_ctrl_u::unit_descriptor)) || !*g_editor)
            abort();
        g_editor->get()->start();
        // Before the game process and the host go down.
        atexit(drop_editor);
    }
    return *g_editor->get();
}

// Writes the bytes as a union file (the undo journal lies in the editor's own folder).
void write_union(const string& path, const uint8_t* data, size_t size)
{
    auto_ptr_t<file_t> file = fs_create(path, FS_REALM_UFS);
    if (file && size)
        file->write(data, uint32_t(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    editor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    edit_ctrl_u& edit = editor();
    fuzz_host_write(MAP_FILE, data, size);
    edit.load_editor_map(string(("/" + std::string(MAP_FILE)).c_str()));
    map_oracle_check(edit);
    for (unsigned i = 0; i < CAMERA_FRAMES; ++i)
        if (edit_camera_u* camera = edit.camera())
            camera->frame();
    // The bytes as the newest undo step over the sample map.
    edit.load_editor_map(string("/map/sample.mbd"));
    const string_dyn_t<> step = edit_ctrl_u::undo_step_path(0);
    write_union(step, data, size);
    edit.undo_counter = 1;
    edit.undo();
    map_oracle_check(edit);
    edit.clear_map();
    fs_remove(step, FS_REALM_UFS);
    fuzz_host_free_all();
    return 0;
}
