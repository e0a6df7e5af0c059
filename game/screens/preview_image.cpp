// preview image: the texture-object header and map name, the Targa image and the material text of a save's preview, each written whole
#include "game/screens/preview_image.h"

#include <cstring>

#include "mvcore/image/tga.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_links.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvshared/render/r_texobj.h"

namespace morva {

namespace {

const char* const MATERIAL_TEXT = "material : \"ui\"\n{\n\ttexture : \"preview.tobj\"\n}\n";

// The header of a texture object of one 2D map: the device's own filtering and mip-maps,
// clamped to the edge.
void make_header(uint8_t* header)
{
    memset(header, 0, TOBJ_HEADER_SIZE);
    for (unsigned i = 0; i < 4; ++i)
        header[i] = uint8_t(TOBJ_VERSION >> (8 * i));
    header[24] = TOBJ_MAP_2D;
    header[26] = header[27] = header[28] = 3;
    header[30] = header[31] = header[32] = 2;
    header[33] = 1;
}

void report(const string& path)
{
    error("The preview file '%s' cannot be written.", path.c_str());
}

// Writes the named file of the folder whole through the one writer: a link standing there
// (a save folder copied from elsewhere may hold one) is replaced, never written through.
template <class Writer>
bool write_in(const string& folder, const char* name, Writer&& write)
{
    string_dyn_t<> path;
    const bool written = path.printf("%s/%s", folder.c_str(), name) && fs_write_whole(path, FS_REALM_UFS, write);
    if (!written)
        report(path);
    return written;
}

bool write_texture_object(const string& folder)
{
    uint8_t header[TOBJ_HEADER_SIZE];
    make_header(header);
    return write_in(folder, "preview.tobj", [&](file_t& file) {
        string_dyn_t<> map_name;
        return map_name.printf("%s/preview.tga", folder.c_str()) && file.write(header, TOBJ_HEADER_SIZE) &&
               map_name.write(file);
    });
}

bool write_image(const string& folder, void* pixels)
{
    return write_in(folder, "preview.tga",
                    [&](file_t& file) { return tga_write(file, pixels, PREVIEW_SIDE, PREVIEW_SIDE, hbmp_rgb); });
}

bool write_material(const string& folder)
{
    return write_in(folder, "preview.mat",
                    [&](file_t& file) { return file.write(MATERIAL_TEXT, uint32_t(strlen(MATERIAL_TEXT))); });
}

}  // namespace

bool write_preview_files(const string& folder, void* pixels)
{
    // The save was refused in a linked folder; one linked since gets no preview either.
    string_dyn_t<> linked;
    if (fs_find_linked_folder(folder, FS_REALM_UFS, &linked)) {
        error("The folder '%s' is a link: no preview is written into it.", linked.c_str());
        return false;
    }
    const bool texture_object = write_texture_object(folder);
    const bool image = write_image(folder, pixels);
    const bool material = write_material(folder);
    return texture_object && image && material;
}

}  // namespace morva
