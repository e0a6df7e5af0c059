// test plug-in of the game's host runs: "t_wait_view", which holds the frame script until the game shows a view mode and the view stands still
#pragma once

namespace morva {
class cmd_t;
}

namespace game_script {

// "t_wait_view <mode>": the script's frames stop counting until the view mode the game
// last reported taking ("[Actor] View mode <n>: ..."; 1 behind the truck, 2 the cab, ...)
// is the mode, and the view (the sound listener, which follows the camera) has then stood
// still over three frames running, within a centimetre and a sixth of a degree: a picture
// taken from then on shows that view as it settled, however fast or slow the frames come.
// Then "t_wait_view: view mode <n> at (x, y, z)" is logged; after 60 s of the game's time
// without that, "t_wait_view: gave up ..." says what was seen, and the script goes on.
extern morva::cmd_t view_wait_command;
// Starts looking at the messages for the view modes the game reports; false when it cannot.
bool start_view_watch();
// Ends a wait and stops looking at the messages.
void stop_view_wait();

}  // namespace game_script
