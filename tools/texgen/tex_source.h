// texgen: the line-based texture source and its reader
#pragma once
#include <string>
#include <vector>

#include "tools/datagen/gen_source.h"
#include "tools/texgen/tex_image.h"

namespace morva::texgen {

// Reads a texture source: the union folder of its textures and every texture, checked
// whole (a bad line, a missing setting or a repeated name is reported with its line and
// gives false). The format:
//   folder <union folder>           once, before the textures: where the game finds them
//   texture <name>                  starts a texture: <name>.<png|tga|dds> and <name>.tobj
//   size <width> <height>           1 to 4096 pixels each (TGA, DDS: powers of two)
//   format png | tga | dds <dxt1|dxt3|dxt5>
//   mips on | off                   mip maps (DDS stores the chain), off by default
//   wrap <mode> [<mode>]            repeat, clamp, edge, border or mirror; one for both
//                                   directions or u then v; repeat by default
//   filter nearest | linear         linear by default
//   fill solid <colour>
//   fill checker <cell> <colour> <colour>
//   fill gradient horizontal|vertical <colour> <colour>      from the left or top edge
//   fill stripes horizontal|vertical <width> <colour> <colour>   the first stripe at the
//                                   top (horizontal) or the left edge (vertical)
//   fill noise <seed> <colour> <colour>                      each pixel between the two
//   fill radial <colour> <colour>   from the centre to the middle of the nearest edge
//   fill mask <colour>              the background, painted over by the lines that follow:
//   rect <x> <y> <width> <height> <colour>
//   circle <x> <y> <radius> <colour>
//   digits <x> <y> <block> <colour> <digits>   block figures centred on x, y, each digit
//                                   3 x 5 blocks of block pixels, one block apart
//   cube <name> <+x> <-x> <+y> <-y> <+z> <-z>   after the textures it names: a cube map
//                                   <name>.tobj whose faces are six square textures of the
//                                   source of one size, sampled as the first face
// Colours are hexadecimal RRGGBB or RRGGBBAA. "#" starts a comment.
bool read_textures(datagen::gen_source_t& source, std::string& folder, std::vector<texture_t>& textures,
                   std::vector<cube_t>& cubes);
// The texture of that name among the source's, or null.
const texture_t* find_texture(const std::vector<texture_t>& textures, const std::string& name);

}  // namespace morva::texgen
