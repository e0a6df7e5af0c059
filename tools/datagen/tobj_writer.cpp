// data tools: texture-object (.tobj) files naming one 2D image or the six faces of a cube map, as the engine's texture-object loader reads them
#include "tools/datagen/tobj_writer.h"

#include "mvshared/render/r_texobj.h"

namespace morva::datagen {

namespace {

bytes_t header_bytes(const tobj_settings_t& settings, uint8_t map_type)
{
    bytes_t out;
    put_u32(out, TOBJ_VERSION);
    out.resize(24, 0);  // border colour and the driver's word
    out.push_back(map_type);
    out.push_back(0);  // precision: the device's choice
    out.push_back(settings.filter);
    out.push_back(settings.filter);
    out.push_back(settings.mipmaps);
    out.push_back(0);
    out.insert(out.end(), settings.wrap, settings.wrap + 3);
    out.resize(TOBJ_HEADER_SIZE, 0);  // one-bit alpha, anisotropy, border and driver bytes off
    return out;
}

void put_name(bytes_t& out, const std::string& map)
{
    put_u64(out, map.size());
    out.insert(out.end(), map.begin(), map.end());
}

}  // namespace

bytes_t tobj_bytes(const tobj_settings_t& settings, const std::string& map)
{
    bytes_t out = header_bytes(settings, TOBJ_MAP_2D);
    put_name(out, map);
    return out;
}

bytes_t tobj_cube_bytes(const tobj_settings_t& settings, const std::string (&faces)[6])
{
    bytes_t out = header_bytes(settings, TOBJ_MAP_CUBE);
    for (const std::string& face : faces)
        put_name(out, face);
    return out;
}

}  // namespace morva::datagen
