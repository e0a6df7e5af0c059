// model sources: the compiler's line-based text read into a model, and compiling a source into model files
#pragma once
#include <cstddef>
#include <string>

#include "tools/modelc/model_writer.h"

// A source is one statement per line; '#' starts a comment. Names are 1 to 12 letters,
// digits and underscores (small letters kept as written); paths and hookup names are
// quoted; angles are yaw, pitch and roll in degrees.
//
//   slots N                          material slots per look
//   look NAME "path" ...             one material path per slot (relative to the model's folder or absolute)
//   physics LOOK N ...               the look's physics material per collision slot
//   variant NAME [hide PART ...]     parts hidden in the variant
//   part NAME                        the pieces and locators that follow belong to it
//   piece box|inbox SX SY SZ         a box facing out, or in
//   piece cylinder RADIUS LENGTH     standing along y
//   piece cone RADIUS HEIGHT         standing along y, tip up
//   piece quad SX SZ                 in the x-z plane, facing up
//       a piece's triangles are wound clockwise seen from the side it faces (the engine's
//       front faces); a mesh shape's counter-clockwise (the physics' front faces)
//       piece options: at X Y Z, turn YAW PITCH ROLL, slot N, color R G B A, color2 R G B A,
//       map U V (texture repeats), sides N, bone NAME, tangents
//   locator NAME [at X Y Z] [turn YAW PITCH ROLL] [hookup "unit.name"]
//   bone NAME [parent NAME] [at X Y Z] [turn YAW PITCH ROLL]   placement in model space
//   anim NAME [length SECONDS]       written as NAME.zma beside the model
//   key SECONDS [move X Y Z] [spin YAW PITCH ROLL]             a key of the last animation
//   pose BONE [at X Y Z] [turn YAW PITCH ROLL] [scale X Y Z]   a bone in the last key
//   shape box SX SY SZ | sphere RADIUS | capsule RADIUS LENGTH | plane A B C D |
//         mesh box|inbox|cylinder|cone|quad SIZES
//       shape options: at, turn, sides, slot N (collision slot), user N, in VARIANT ...
namespace morva::modelc {

struct source_error_t {
    unsigned line = 0;  // 0 for faults of the whole source
    std::string what;
};

// Reads a source into model; false with the first fault.
bool parse_model_source(const char* text, size_t length, model_t* model, source_error_t* error);

// Compiles the source file into folder: <base>.zmd and <base>.zmg, <base>.zmc when the
// model has collision shapes and <anim>.zma for each animation; base defaults to the
// source's file name without extension. Every file is written under a temporary name and
// renamed once all are written; on failure nothing is left. False with "FILE:LINE: what"
// (or "FILE: what") in error.
bool compile_model_file(const std::string& source, const std::string& folder, const std::string& base,
                        std::string* error);

}  // namespace morva::modelc
