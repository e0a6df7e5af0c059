// test plug-in of the game's host runs: "t_drive", which drives the player's truck along points of the ground with the player's keys
#pragma once

namespace morva {
class cmd_t;
}

namespace game_script {

// "t_drive <km/h> <seconds> <x,z> [<x,z> ...] [stop] [back]": the player's truck is driven
// from where it stands through the points of the ground (metres) in turn, at the speed given
// on the straight and slower in the bends, as a player drives it from the cab: the steering
// keys (a and d), the forward key as the throttle and the backward key as the brake, put
// into the main window as the keyboard puts them; nothing of the game is set or moved
// otherwise. With "back" the truck (alone: a trailer would fold) backs through the points,
// its rear leading, at most 15 km/h: the backward key, pressed at a standstill, puts the
// automatic gearbox into reverse and drives, the forward key brakes. The script's frames stop
// counting until the truck's place (its placement's origin) has passed the last point, or
// with "stop" until the truck stands still there (the brake held down to the stop, then let
// go), or until the seconds of the game's time are up, or the truck has not moved for 8 s
// when it should drive, or it has been more than 12 m off its way for 3 s; the keys are let
// go then, and a drive that gave up ends the run ("quit"): what follows in a script expects
// the truck where the drive was to bring it.
//
// The truck is seen as the game shows it to a player: the cab's view, which the host's
// sound listener follows (its place and heading, and the truck's velocity), read from the
// current sound device every frame at no cost; the view must be the cab's (the default; a
// different view is noticed, as the truck moves, and ends the drive). With no sound device
// the command fails.
//
// The log: the start ("t_drive: from (x, z) ... to (x, z)"), each point passed
// ("t_drive: point <n> of <count> (x, z) passed after <s> s at <v> km/h, <d> m off the way
// at most since the last"), a first stray of more than 3 m from the way on each leg, every
// knock (the speed changing in a frame far more than the brakes change it), and the
// end: "t_drive: passed the last point ...", "t_drive: stopped ... m from the last point
// ...", or "t_drive: gave up after <s> s on the leg to point <n> (x, z): <why>; the truck at
// (x, y, z) facing (x, z), <v> km/h, <d> m off the way".
extern morva::cmd_t truck_drive_command;
// Ends a drive and lets its keys go.
void stop_truck_drive();

}  // namespace game_script
