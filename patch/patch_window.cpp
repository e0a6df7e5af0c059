// patch installer window: template 100, the lookup when it opens, the patch and its messages
#include "patch/patch_window.h"

#include <cstdio>
#include <string>

#include "patch/patch_lock.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_image.h"

namespace morva {

namespace {

using plat::dialog_control_kind_t;

constexpr int ID_PATCH = 1200;
constexpr int ID_EXIT = 1201;
constexpr int ID_PICTURE = 1105;
constexpr int ID_TEXT = 1100;
constexpr int ID_PROGRESS = 1500;
constexpr int RESULT_DONE = 1;
constexpr int RESULT_CLOSED = 2;

const plat::dialog_control_t patch_controls[] = {
    {ID_PATCH, dialog_control_kind_t::button, "Patch !", 0, false, true, {163, 18, 65, 34}},
    {ID_EXIT, dialog_control_kind_t::button, "Exit", 0, false, false, {163, 57, 65, 15}},
    {ID_PICTURE, dialog_control_kind_t::image, "", 0, false, false, {9, 10, 132, 71}},
    {ID_TEXT, dialog_control_kind_t::static_text, "", 0, false, false, {9, 86, 228, 11}},
    {ID_PROGRESS, dialog_control_kind_t::progress, "", 0, false, false, {9, 100, 229, 7}},
};
const plat::dialog_template_t patch_template = {100, "Quick Setup", 248, 109, patch_controls,
                                                sizeof patch_controls / sizeof patch_controls[0]};

void tell(const char* text, plat::dialog_icon_t icon)
{
    plat::message_box_t box;
    box.text = text;
    box.caption = PATCH_TITLE;
    box.icon = icon;
    if (!plat::dialog_ask(box, nullptr))
        std::fprintf(stderr, "%s: %s\n", PATCH_TITLE, text);
}

class patch_dialog_t : public plat::dialog_handler_t {
public:
    explicit patch_dialog_t(const patch_setup_t& setup) : m_setup(setup) {}
    patch_outcome_t outcome = patch_outcome_t::exit;

    void on_init(plat::dialog_t& dialog) override
    {
        if (!patch_find_installation(&m_folder)) {
            finish(dialog, patch_outcome_t::not_found, PATCH_TEXT_CORRUPTED, plat::dialog_icon_t::error);
            return;
        }
        if (!patch_config_folder(m_setup.game_name, &m_config))
            m_config.clear();
        // One installer at a time, from here until the window is gone: a second one started
        // meanwhile touches nothing.
        switch (m_lock.take(m_folder)) {
        case patch_lock_result_t::held:
            break;
        case patch_lock_result_t::busy:
            finish(dialog, patch_outcome_t::running, PATCH_TEXT_RUNNING, plat::dialog_icon_t::information);
            return;
        case patch_lock_result_t::failed:
            finish(dialog, patch_outcome_t::failed, PATCH_TEXT_FAILED, plat::dialog_icon_t::information);
            return;
        }
        // Before anything else: an update that was interrupted is finished or undone, and
        // the window says which.
        switch (patch_resume(m_folder, m_config, m_setup.files, PATCH_FILE_COUNT, m_setup.expected,
                             m_setup.expected_count)) {
        case patch_resume_t::completed:
            done(dialog);
            return;
        case patch_resume_t::rolled_back:
        case patch_resume_t::failed:
            finish(dialog, patch_outcome_t::failed, PATCH_TEXT_FAILED, plat::dialog_icon_t::information);
            return;
        case patch_resume_t::none:
            break;
        }
        // An installation that holds the carried files already (an update whose end was
        // cut short after its journal was gone, or a second run) is not offered it again.
        if (patch_installation_current(m_folder, m_setup.files, PATCH_FILE_COUNT)) {
            finish(dialog, patch_outcome_t::up_to_date, PATCH_TEXT_UP_TO_DATE, plat::dialog_icon_t::information);
            return;
        }
        dialog.model.caption = PATCH_TITLE;
        dialog.model.set_text(ID_TEXT, PATCH_TEXT_VERSION);
        plat::dialog_image_t image;
        if (plat::dialog_image_read_png(m_setup.picture_png, m_setup.picture_size, &image))
            dialog.model.set_image(ID_PICTURE, std::move(image));
        if (plat::dialog_image_read_png(m_setup.icon_png, m_setup.icon_size, &image))
            dialog.model.icon = std::move(image);
        dialog.model.set_progress(ID_PROGRESS, 0, PATCH_FILE_COUNT);
    }

    void on_command(plat::dialog_t& dialog, int id, int notification) override
    {
        // While it installs nothing else starts: no second install, no Exit, no close box.
        if (notification != plat::DIALOG_NOTIFY_CLICK || m_busy)
            return;
        if (id == ID_PATCH)
            patch(dialog);
        else if (id == ID_EXIT || id == plat::DIALOG_ID_CANCEL)
            plat::dialog_end(dialog, RESULT_CLOSED);
    }

private:
    const patch_setup_t& m_setup;
    std::string m_folder;
    std::string m_config;
    patch_lock_t m_lock;
    plat::dialog_t* m_dialog = nullptr;
    bool m_busy = false;

    void finish(plat::dialog_t& dialog, patch_outcome_t how, const char* text, plat::dialog_icon_t icon)
    {
        outcome = how;
        tell(text, icon);
        plat::dialog_end(dialog, RESULT_CLOSED);
    }

    static void on_progress(void* user, int staged)
    {
        patch_dialog_t* self = static_cast<patch_dialog_t*>(user);
        self->m_dialog->model.set_progress(ID_PROGRESS, staged, PATCH_FILE_COUNT);
        plat::dialog_pump(self->m_dialog);
        if (self->m_setup.progress_shown)
            self->m_setup.progress_shown(self->m_setup.progress_user, *self->m_dialog);
    }

    void done(plat::dialog_t& dialog)
    {
        // Closed before the message, as the patch is over.
        plat::dialog_end(dialog, RESULT_DONE);
        outcome = patch_outcome_t::done;
        tell(PATCH_TEXT_DONE, plat::dialog_icon_t::information);
    }

    void patch(plat::dialog_t& dialog)
    {
        if (!patch_check_host(m_folder, m_setup.expected, m_setup.expected_count)) {
            finish(dialog, patch_outcome_t::wrong_build, PATCH_TEXT_WRONG_BUILD, plat::dialog_icon_t::information);
            return;
        }
        // The buttons go inactive at once and stay so until the outcome shows.
        m_busy = true;
        dialog.model.enable(ID_PATCH, false);
        dialog.model.enable(ID_EXIT, false);
        plat::dialog_pump(&dialog);
        m_dialog = &dialog;
        if (!patch_install(m_folder, m_config, m_setup.files, PATCH_FILE_COUNT, on_progress, this)) {
            finish(dialog, patch_outcome_t::failed, PATCH_TEXT_FAILED, plat::dialog_icon_t::information);
            return;
        }
        done(dialog);
    }
};

}  // namespace

patch_outcome_t patch_run(const patch_setup_t& setup)
{
    patch_dialog_t dialog(setup);
    plat::dialog_run_modal(patch_template, &dialog);
    return dialog.outcome;
}

}  // namespace morva
