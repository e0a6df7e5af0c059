// test plug-in of the game's host runs: "t_wait_green", which holds the frame script until the traffic light ahead of the cab shows green
#pragma once

namespace morva {
class cmd_t;
}

namespace game_script {

// "t_wait_green <x> <y> <z> [seconds]": the script's frames stop counting until the
// traffic light whose lamps hang at the point of the world (metres) turns green, as the
// driver sees it from the cab: the point is placed in the picture by the cab's view (the
// sound listener's place and heading, the cab's field of view of 60 degrees across the
// window), and every quarter of a second of the game's time the picture the game shows is
// read and its lit red, amber and green pixels around that place counted; each change of
// the colour seen is logged ("t_wait_green: red after <s> s at pixel (x, y) (red <n>, amber
// <n>, green <n> pixels)"). The wait ends on green seen after red or amber, so that the
// whole green is ahead; a light already green when the wait begins is waited round once. After the seconds (60) without that, or with the point outside the picture,
// "t_wait_green: gave up ..." says what was seen, and the script goes on.
extern morva::cmd_t light_wait_command;
// Ends a wait.
void stop_light_wait();

}  // namespace game_script
