// data tools: texture-object (.tobj) files naming one 2D image, as the engine's texture-object loader reads them
#include "tools/datagen/tobj_writer.h"

#include "mvshared/render/r_texobj.h"

namespace morva::datagen {

bytes_t tobj_bytes(const tobj_settings_t& settings, const std::string& map)
{
    bytes_t out;
    put_u32(out, TOBJ_VERSION);
    out.resize(24, 0);  // border colour and the driver's word
    out.push_back(TOBJ_MAP_2D);
    out.push_back(0);  // precision: the device's choice
    out.push_back(settings.filter);
    out.push_back(settings.filter);
    out.push_back(settings.mipmaps);
    out.push_back(0);
    out.insert(out.end(), settings.wrap, settings.wrap + 3);
    out.resize(TOBJ_HEADER_SIZE, 0);  // one-bit alpha, anisotropy, border and driver bytes off
    put_u64(out, map.size());
    out.insert(out.end(), map.begin(), map.end());
    return out;
}

}  // namespace morva::datagen
