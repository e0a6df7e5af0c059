// editor helpers: the progress window, questions, warnings, the file dialog and the dialog opener
#include "game/editor/dialogs/editor_helpers.h"

#include <cstring>
#include <string>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/editor/dialogs/editor_settings_dialog.h"
#include "game/editor/dialogs/editor_templates.h"
#include "game/editor/dialogs/replacement_dialog.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/dialogs/tool_dialogs.h"
#include "game/game_proc.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/std_mount.h"
#include "platform/dialog/dialog_script.h"

namespace morva {

namespace {

constexpr const char* EDITOR_TITLE = "Editor";
constexpr const char* FILE_FILTERS = "Map Binary Data Files (*.mbd)\tUnit Files (*.vkt)\tAll Files (*.*)";

class progress_dialog_t : public editor_dialog_t {
public:
    int get_template_id() override { return EDITOR_TEMPLATE_PROGRESS; }
};
progress_dialog_t* progress = nullptr;

// Keys pressed while a dialog waited must not act in the game afterwards.
void forget_keys()
{
    if (inp_reset_keycode_queue)
        inp_reset_keycode_queue();
}

// The answer of a box; false when none was shown.
bool ask(const char* text, plat::dialog_icon_t icon, plat::dialog_buttons_t buttons, plat::dialog_answer_t* answer)
{
    plat::message_box_t box;
    box.text = text ? text : "";
    box.caption = EDITOR_TITLE;
    box.icon = icon;
    box.buttons = buttons;
    const bool shown = plat::dialog_ask(box, answer);
    forget_keys();
    return shown;
}

// The folder the file dialog opens in: an absolute one as given, else inside the game's
// home folder.
std::string dialog_folder(const char* folder)
{
    const std::string given = folder ? folder : "";
    if (!given.empty() && given[0] == '/')
        return given;
    const game_proc_t* process = game_proc_t::get();
    string_dyn_t<> home;
    if (!process || !std_mount_t::get_home_directory(&home, process->title))
        return given;
    return std::string(home.c_str()) + "/" + given;
}

}  // namespace

void editor_progress_open(const char* caption, const char* text)
{
    editor_progress_close();
    progress = new progress_dialog_t;
    if (progress->do_modeless() != 0) {
        delete progress;
        progress = nullptr;
        return;
    }
    editor_progress_update(caption, text);
}

void editor_progress_update(const char* caption, const char* text)
{
    if (!progress || !progress->window)
        return;
    if (caption && *caption)
        progress->window->model.caption = caption;
    if (text && *text) {
        progress->set_text(EDITOR_ID_PROGRESS_TEXT, text);
        // A dialog script records every text the window shows, in order.
        if (plat::dialog_script_t* script = plat::dialog_script())
            script->calls.push_back(std::string("progress ") + text);
    }
    progress->window->model.changed = true;
    plat::dialog_pump(progress->window);
}

void editor_progress_close()
{
    if (!progress)
        return;
    progress->close();
    delete progress;
    progress = nullptr;
}

bool editor_progress_is_open()
{
    return progress != nullptr;
}

bool editor_ask_yes_no(const char* text)
{
    plat::dialog_answer_t answer = plat::dialog_answer_t::no;
    if (!ask(text, plat::dialog_icon_t::question, plat::dialog_buttons_t::yes_no, &answer)) {
        // No one can answer: the question is logged and taken as No.
        warning("[editor] %s (answered No)", text ? text : "");
        return false;
    }
    return answer == plat::dialog_answer_t::yes;
}

void editor_warning(const char* text)
{
    if (!ask(text, plat::dialog_icon_t::warning, plat::dialog_buttons_t::ok, nullptr))
        warning("[editor] %s", text ? text : "");
}

bool editor_file_dialog(char* out, size_t size, bool open, const char* folder, const char* extension,
                        const char* file_name)
{
    const std::string start = dialog_folder(folder);
    plat::dialog_file_request_t request;
    request.open = open;
    request.title = open ? "Open" : "Save As";
    request.folder = start.c_str();
    request.file_name = file_name ? file_name : "";
    request.filters = FILE_FILTERS;
    request.filter = extension && std::strcmp(extension, "vkt") == 0   ? 1
                     : extension && std::strcmp(extension, "mbd") == 0 ? 0
                                                                        : 2;
    std::string path;
    const bool chosen = plat::dialog_choose_file(request, &path);
    forget_keys();
    if (!chosen)
        return false;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return false;
    // A name cut to fit would save the map under another name.
    if (size < 2 || name.size() > size - 2) {
        const std::string text = "The file name \"" + name + "\" is too long.";
        editor_warning(text.c_str());
        return false;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}

int editor_open_dialog(void* argument, int kind, intptr_t user_value)
{
    switch (kind) {
    case 1: {
        // The signs of the road given as the argument.
        if (!argument)
            return EDITOR_RESULT_FAILED;
        signs_dialog_t dialog(static_cast<road_item_u*>(argument));
        dialog.user_value = user_value;
        return dialog.do_modal();
    }
    case 2: {
        find_dialog_t dialog;
        dialog.user_value = user_value;
        return dialog.do_modal();
    }
    case 3: {
        // The argument is the caller's pair of stamp template and stamp material.
        if (!argument)
            return EDITOR_RESULT_FAILED;
        select_stamp_dialog_t dialog(static_cast<uint32_t*>(argument));
        dialog.user_value = user_value;
        return dialog.do_modal();
    }
    case 4: {
        editor_settings_dialog_t dialog;
        dialog.user_value = user_value;
        return dialog.do_modal();
    }
    case 5: {
        // The selection's materials, distance class and road flags.
        replacement_dialog_t dialog;
        dialog.user_value = user_value;
        return dialog.do_modal();
    }
    default: return EDITOR_RESULT_FAILED;
    }
}

}  // namespace morva
