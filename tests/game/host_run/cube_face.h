// test plug-in of the game's host runs: "t_cube_face", which writes one face of a cube-map texture as the graphics card holds it
#pragma once

namespace morva {
class cmd_t;
}

namespace game_script {

// "t_cube_face <texture name> <face 0-5> <native path>": the face (+x, -x, +y, -y, +z, -z)
// of the named cube-map texture's first level, read back from the graphics card at once, is
// saved there as an RGB PNG file, rows from the face's first (top) row; then "cube face
// <face> of '<name>' <width>x<height> saved" is logged. A texture that is not there,
// has no hardware copy or is no cube map is reported and nothing is written.
extern morva::cmd_t cube_face_command;

}  // namespace game_script
