// test plug-in of the game's host runs: "t_wait_truck_out", which holds the frame script until the player's truck has left a stretch of the map
#pragma once

namespace morva {
class cmd_t;
}

namespace game_script {

// "t_wait_truck_out <x0> <z0> <x1> <z1>": the script's frames stop counting until the
// player's truck stands outside the rectangle x0..x1, z0..z1 of the ground (metres; "inf"
// and "-inf" leave a side open), so that a drive goes on until the truck has got somewhere
// however fast or slow the frames come. The truck's place is read from the save the game
// writes into slot 99 on the command "save 99", asked again once the last one is written and
// a tenth of a second of the game's time has gone by. Then "t_wait_truck_out: the truck left
// at (x, y, z)" is logged; after 60 s of the game's time without that, "t_wait_truck_out:
// the truck stayed at (x, y, z)" (or "... no save was read"), and the script goes on.
extern morva::cmd_t truck_wait_command;
// Ends a wait.
void stop_truck_wait();

}  // namespace game_script
