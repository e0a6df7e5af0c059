// test plug-in of the game's host runs: "t_cube_face", which writes one face of a cube-map texture as the graphics card holds it
#include "tests/game/host_run/cube_face.h"

#include <cstdlib>
#include <vector>

#include "host_api/c_item.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/image/png_writer.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/resource/resource_ptr.h"
#include "platform/gl/gl_context.h"

using namespace morva;

namespace game_script {

namespace {

// The few OpenGL names the read-back needs.
constexpr unsigned GL_TEXTURE_CUBE_MAP = 0x8513;
constexpr unsigned GL_TEXTURE_BINDING_CUBE_MAP = 0x8514;
constexpr unsigned GL_TEXTURE_CUBE_MAP_POSITIVE_X = 0x8515;
constexpr unsigned GL_TEXTURE_WIDTH = 0x1000;
constexpr unsigned GL_TEXTURE_HEIGHT = 0x1001;
constexpr unsigned GL_RGB = 0x1907;
constexpr unsigned GL_UNSIGNED_BYTE = 0x1401;
constexpr unsigned GL_PACK_ALIGNMENT = 0x0D05;
constexpr unsigned GL_PIXEL_PACK_BUFFER = 0x88EB;
constexpr unsigned GL_PIXEL_PACK_BUFFER_BINDING = 0x88ED;
constexpr int LARGEST_SIDE = 4096;

using gl_bind_texture_t = void (*)(unsigned target, unsigned texture);
using gl_bind_buffer_t = void (*)(unsigned target, unsigned buffer);
using gl_get_integer_t = void (*)(unsigned name, int* value);
using gl_pixel_store_t = void (*)(unsigned name, int value);
using gl_get_level_t = void (*)(unsigned target, int level, unsigned name, int* value);
using gl_get_tex_image_t = void (*)(unsigned target, int level, unsigned format, unsigned type, void* pixels);

template <typename fn_t>
fn_t gl(const char* name)
{
    return reinterpret_cast<fn_t>(plat::gl_proc_address(name));
}

// Reads the face of the cube texture named by the OpenGL name into pixels (RGB rows from
// the face's first); the bindings and the packing it changes are put back as they were, so
// the render driver's own record of them stays true. False when OpenGL cannot be reached
// or the face has no size.
bool read_face(unsigned texture, int face, int* width, int* height, std::vector<unsigned char>* pixels)
{
    auto bind = gl<gl_bind_texture_t>("glBindTexture");
    auto bind_buffer = gl<gl_bind_buffer_t>("glBindBuffer");
    auto get_integer = gl<gl_get_integer_t>("glGetIntegerv");
    auto pixel_store = gl<gl_pixel_store_t>("glPixelStorei");
    auto get_level = gl<gl_get_level_t>("glGetTexLevelParameteriv");
    auto get_image = gl<gl_get_tex_image_t>("glGetTexImage");
    if (!plat::gl_current_context() || !bind || !get_integer || !pixel_store || !get_level || !get_image)
        return false;
    int bound = 0, pack_buffer = 0, alignment = 4;
    get_integer(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    get_integer(GL_PACK_ALIGNMENT, &alignment);
    if (bind_buffer)
        get_integer(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    if (bind_buffer && pack_buffer)
        bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    pixel_store(GL_PACK_ALIGNMENT, 1);
    bind(GL_TEXTURE_CUBE_MAP, texture);
    const unsigned target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + unsigned(face);
    *width = *height = 0;
    get_level(target, 0, GL_TEXTURE_WIDTH, width);
    get_level(target, 0, GL_TEXTURE_HEIGHT, height);
    const bool sized = *width > 0 && *height > 0 && *width <= LARGEST_SIDE && *height <= LARGEST_SIDE;
    if (sized) {
        pixels->assign(size_t(*width) * size_t(*height) * 3, 0);
        get_image(target, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels->data());
    }
    bind(GL_TEXTURE_CUBE_MAP, unsigned(bound));
    pixel_store(GL_PACK_ALIGNMENT, alignment);
    if (bind_buffer && pack_buffer)
        bind_buffer(GL_PIXEL_PACK_BUFFER, unsigned(pack_buffer));
    return sized;
}

int32_t cmd_cube_face(const cmd_fn_param_t& param)
{
    char* end = nullptr;
    const long face = param.args.count() == 4 ? std::strtol(param.args[2].c_str(), &end, 10) : -1;
    if (!end || *end || face < 0 || face > 5 || param.args[1].is_empty() || param.args[3].is_empty()) {
        error("t_cube_face: usage t_cube_face <texture name> <face 0-5> <native path>");
        return CMD_FAILED;
    }
    const string& name = param.args[1];
    // Found by name with a reference of this command's own, let go at the end.
    c_item_ptr_t texture;
    texture.attach(mm_obtain(MM_FIND | MM_KEEP_REF, name, nullptr, 0));
    if (!texture || !texture->has(CI_HW_VALID) || texture->hw_size == 0) {
        error("t_cube_face: the texture '%s' has no hardware copy", name.c_str());
        return CMD_FAILED;
    }
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    if (!read_face(unsigned(texture->hw_size), int(face), &width, &height, &pixels)) {
        error("t_cube_face: face %ld of '%s' cannot be read (no current context or no cube map)", face, name.c_str());
        return CMD_FAILED;
    }
    hbmp_t image = {uint16_t(width), uint16_t(height), 1, 1, hbmp_rgb, pixels.data()};
    auto_ptr_t<file_t> file(fs_create(param.args[3], FS_REALM_SYSTEM));
    if (!file || !png_simple_save(file.get(), &image)) {
        error("t_cube_face: cannot write '%s'", param.args[3].c_str());
        return CMD_FAILED;
    }
    message("cube face %ld of '%s' %dx%d saved", face, name.c_str(), width, height);
    return CMD_DONE;
}

}  // namespace

cmd_t cube_face_command("t_cube_face", cmd_cube_face);

}  // namespace game_script
