// texgen: makes the images and texture objects of the game's data from a line-based texture source
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/gen_output.h"
#include "tools/datagen/tobj_writer.h"
#include "tools/texgen/tex_image.h"
#include "tools/texgen/tex_source.h"

using namespace morva;
using namespace morva::texgen;

// Turns a parsed texture source into image files and the .tobj files that refer to them. The
// source is read whole first, then each texture is rasterised and encoded, and cube maps come last
// because they look their faces up among the textures. Results gather in one output object and are
// committed only at the end, so an early return commits nothing.
int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: texgen <source> <output folder>\n");
        return 2;
    }
    datagen::gen_source_t source("texgen", argv[1]);
    std::string folder;
    std::vector<texture_t> textures;
    std::vector<cube_t> cubes;
    if (!read_textures(source, folder, textures, cubes))
        return 1;
    datagen::gen_output_t output("texgen");
    const std::string out_folder = argv[2];
    for (const texture_t& texture : textures) {
        const std::vector<uint8_t> pixels = fill_pixels(texture);
        bytes_t image;
        switch (texture.format) {
        case image_format_t::png:
            image = png_file(pixels, texture.width, texture.height);
            break;
        case image_format_t::tga:
            image = tga_file(pixels, texture.width, texture.height);
            break;
        case image_format_t::dds:
            image = dds_file(pixels, texture.width, texture.height, texture.dxt, texture.mips);
            break;
        }
        // An empty buffer is the encoders' failure signal; the message points at the texture's own
        // line in the source.
        if (image.empty()) {
            fprintf(stderr, "texgen: %s:%u: texture '%s' could not be encoded\n", source.path().c_str(), texture.line,
                    texture.name.c_str());
            return 1;
        }
        const std::string file = texture.name + "." + image_extension(texture);
        output.add(out_folder + "/" + file, std::move(image));
        // The object refers to the image by union folder, not output folder: with folder /a,
        // texture b in png is added as <output folder>/b.png but named /a/b.png here.
        output.add(out_folder + "/" + texture.name + ".tobj", datagen::tobj_bytes(texture.sampling, folder + "/" + file));
    }
    for (const cube_t& cube : cubes) {
        std::string faces[6];
        for (unsigned f = 0; f < 6; ++f) {
            // Dereferenced unchecked below, so read_textures must accept only cubes whose six
            // faces name textures in this list.
            const texture_t* face = find_texture(textures, cube.faces[f]);
            faces[f] = folder + "/" + face->name + "." + image_extension(*face);
        }
        const texture_t* first = find_texture(textures, cube.faces[0]);
        output.add(out_folder + "/" + cube.name + ".tobj", datagen::tobj_cube_bytes(first->sampling, faces));
    }
    return output.commit() ? 0 : 1;
}
