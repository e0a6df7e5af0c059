// test support: the README's start (the easy career begun at Testville's garage) saved into slot 9, its economy text edited and restored on the sample map with the game's physics
#pragma once
#include <memory>
#include <string>

#include "mvshared/ui/ui_manager_proc.h"
#include "mvshared/ui/ui_template.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"
#include "tests/mvcore/abort_log.h"

// The game process fixture on the sample archive with the world's definitions, the sample
// map and the careers' initial saves. A run that dies of an abort (the physics engine's
// checks) or a fatal sanitizer report writes the messages logged so far first.
class saved_start_fixture_t : public game_process_fixture_t {
protected:
    void TearDown() override;

    // The README's start: the easy career begun at Testville's garage (its truck and
    // trailer hitched), saved at once into slot 9. The economy file's text; empty when the
    // start or the save failed.
    std::string saved_start();
    // The economy text written into slot 9 and restored on a new controller: false when
    // the restore was refused.
    bool restore(const std::string& economy);
    // restore, then a second of frames.
    bool restore_and_run(const std::string& economy);
    // Frames of 1/60 s of the game controller.
    void frames(unsigned n);
    // The economy file of slot 9 as it is now, without the carriage returns of the save.
    std::string slot_text() const;
    // The interface (its classes, manager and the archive's templates), the game's message
    // box (the sample data's window) and its English texts, as the game has them once it runs.
    void open_message_box();
    // The box asked for, shown as the next frame shows it: its title and its text, each
    // translated; empty when no box shows.
    std::string box_title();
    std::string box_text();
    // The first error logged that starts with the text; empty when none does.
    std::string logged(const std::string& start) const;
    // The text as the box shows a name or a line of the log: every character as written.
    static std::string shown(const std::string& text);

    abort_log_t abort_log{messages};
    std::unique_ptr<morva::ui::manager_t> ui_manager;
    morva::owner_ptr_t<morva::ui::template_manager_u> templates;
};

// The economy file with the placement attribute's orientation (the part after its
// position) replaced; empty when it has no such attribute.
std::string with_orientation(std::string economy, const std::string& attribute, const std::string& orientation);
// The economy file with the attribute's value (the rest of its line) replaced; empty when it
// lacks the attribute.
std::string with_value(std::string economy, const std::string& attribute, const std::string& value);
// The same within the first unit of the type (the first attribute of that name in the
// unit's block); empty when there is no such unit or attribute.
std::string with_unit_value(std::string economy, const std::string& type, const std::string& attribute,
                            const std::string& value);
// The economy file with a unit added at its end.
std::string with_unit(std::string economy, const std::string& unit);
// The position of the truck's saved placement, as it is written.
std::string truck_position(const std::string& economy);
