// prefabgen: compiles a prefab text source into a prefab descriptor (.zdd) of version 15
#pragma once
#include <cstdint>
#include <vector>

namespace morva::prefabgen {

// Reads the source and makes the descriptor's bytes. False after reporting the first
// fault as "prefabgen: FILE:LINE: what" on the standard error; bytes are then unset.
//
// The source is line-based ("#" comments): a record line ("node", "curve", "sign",
// "light") opens a record, and the lines after it set its fields:
//   node                      position X Y Z, direction X Y Z, in C ..., out C ...
//                             (curves of lanes 1 to 8, "-1" none), edge PX PY PZ NX NY NZ
//                             (the node's next terrain cross-section: point and normal)
//   curve                     start X Y Z, end X Y Z, start_direction X Y Z,
//                             end_direction X Y Z, length L (else measured), flags WORD ...
//                             (stop trailer signal_b signal_a), exits NODE ..., next C ...,
//                             previous C ..., phase P
//   sign                      position X Y Z, rotation W X Y Z, definition D
//   light                     position X Y Z, rotation W X Y Z, controls K (the node whose
//                             input lanes it controls)
bool compile_prefab(const char* source_path, std::vector<uint8_t>& bytes);

// The length of the curve from p0 along d0 to p1 arriving along d1 as the game measures
// its edges: the sum of 300 chords of the cubic curve whose inner control points lie a
// third of the length along the directions, refined from 3 m four times.
float prefab_curve_length(const float p0[3], const float d0[3], const float p1[3], const float d1[3]);

}  // namespace morva::prefabgen
