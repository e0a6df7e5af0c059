// map kinds: prefabs and model items in map sources, with keys named after the fields of their records
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "game/management/item/model_item.h"
#include "game/management/item/prefab_item.h"
#include "tools/mapgen/map_kinds.h"

namespace morva::mapgen {

namespace {

// Reads a whole number within the range of the field it is meant for, so the narrowing casts in
// the fills below lose nothing. Base 0 lets the prefix choose: "16" and "0x10" both give 16, and
// "010" gives 8.
bool whole(const map_key_t& k, int64_t low, int64_t high, int64_t& out, std::string& what)
{
    char* end = nullptr;
    errno = 0;
    const long long value = k.value.empty() ? 0 : strtoll(k.value.c_str(), &end, 0);
    // An empty value is caught before *end is looked at, because end is still null when strtoll
    // has not run. ERANGE catches numbers too long even for 64 bits, which strtoll would otherwise
    // hand back as its own limit.
    if (k.value.empty() || *end || errno == ERANGE || value < low || value > high) {
        what = k.key + " '" + k.value + "' is not a number its field holds";
        return false;
    }
    out = value;
    return true;
}

// Reads a real number into a float and writes it only on success. The bound of 3.4e38 lies just
// under the largest float, so the cast cannot overflow to infinity.
bool real(const map_key_t& k, float& out, std::string& what)
{
    char* end = nullptr;
    errno = 0;
    const double value = k.value.empty() ? 0 : strtod(k.value.c_str(), &end);
    if (k.value.empty() || *end || errno == ERANGE || !std::isfinite(value) || std::fabs(value) > 3.4e38) {
        what = k.key + " '" + k.value + "' is not a number its field holds";
        return false;
    }
    out = float(value);
    return true;
}

}  // namespace

// The reader checks no node count for this kind, since link_nodes is off. Keys that belong to
// nodes set the same value in all PREFAB_MAX_NODES slots, whatever number of nodes the prefab
// uses.
map_kind_t prefab_kind()
{
    map_kind_t kind;
    kind.type_name = "prefab_item";
    kind.link_nodes = false;
    kind.place_from_first = true;
    kind.keys = {"definition",      "look",        "origin",       "rot_x",        "rot_y",     "rot_z",
                 "light_defs",      "quad_count",  "terrain_profile", "terrain_material", "profile_coef",
                 "vegetation"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        prefab_item_u* prefab = as_prefab(&item);
        if (!prefab) {
            what = "the item made is no prefab";
            return false;
        }
        for (const map_key_t& k : keys) {
            int64_t v = 0;
            float f = 0;
            // The only real-valued key is handled before the others, which all go through whole.
            if (k.key == "profile_coef") {
                if (!real(k, f, what))
                    return false;
                for (float& coef : prefab->profile_coef)
                    coef = f;
                continue;
            }
            // The rfind with position 0 is a test for the prefix "rot_", so rot_x, rot_y and rot_z
            // share the signed 16-bit range with origin.
            const bool is_signed = k.key == "origin" || k.key.rfind("rot_", 0) == 0;
            const int64_t low = is_signed ? INT16_MIN : 0;
            // The upper bound follows the room each value has: 32 bits for definition and look,
            // one byte for quad_count and terrain_profile, which share a terrain word, and 16 bits
            // for the rest.
            const int64_t high = is_signed ? INT16_MAX
                                 : k.key == "definition" || k.key == "look" ? int64_t(UINT32_MAX)
                                 : k.key == "quad_count" || k.key == "terrain_profile" ? 255
                                                                                        : 0xFFFF;
            if (!whole(k, low, high, v, what))
                return false;
            if (k.key == "definition")
                prefab->definition = uint32_t(v);
            else if (k.key == "look")
                prefab->look = uint32_t(v);
            else if (k.key == "origin")
                prefab->origin = int16_t(v);
            else if (k.key == "rot_x")
                prefab->rot_x = int16_t(v);
            else if (k.key == "rot_y")
                prefab->rot_y = int16_t(v);
            else if (k.key == "rot_z")
                prefab->rot_z = int16_t(v);
            else if (k.key == "light_defs")
                prefab->light_defs = uint16_t(v);
            // For the keys stored above, this loop matches nothing and changes nothing.
            for (uint32_t i = 0; i < PREFAB_MAX_NODES; ++i) {
                if (k.key == "quad_count")
                    prefab->terrain[i] = (prefab->terrain[i] & ~0xFFu) | uint32_t(v);
                else if (k.key == "terrain_profile")
                    prefab->terrain[i] = (prefab->terrain[i] & ~0xFF00u) | uint32_t(v) << 8;
                else if (k.key == "terrain_material")
                    prefab->terrain_material[i] = uint16_t(v);
                else if (k.key == "vegetation")
                    prefab->vegetation[i] = uint16_t(v);
            }
        }
        return true;
    };
    return kind;
}

// The two indices are whole 32-bit numbers; angles and scales are reals that may be negative or
// zero, as only real checks them.
map_kind_t model_kind()
{
    map_kind_t kind;
    kind.type_name = "model_item";
    kind.link_nodes = false;
    kind.place_from_first = true;
    kind.keys = {"model", "look", "pitch", "yaw", "roll", "scale_x", "scale_y", "scale_z"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        model_item_u* model = as_model_item(&item);
        if (!model) {
            what = "the item made is no model item";
            return false;
        }
        for (const map_key_t& k : keys) {
            int64_t v = 0;
            if (k.key == "model" || k.key == "look") {
                if (!whole(k, 0, UINT32_MAX, v, what))
                    return false;
                (k.key == "model" ? model->model_index : model->look_index) = uint32_t(v);
                continue;
            }
            // The last arm takes scale_z without a test, which holds because the reader refuses
            // keys missing from kind.keys. A new key needs its own arm, or its value would land in
            // scale.z.
            float* field = k.key == "pitch"     ? &model->pitch
                           : k.key == "yaw"     ? &model->yaw
                           : k.key == "roll"    ? &model->roll
                           : k.key == "scale_x" ? &model->scale.x
                           : k.key == "scale_y" ? &model->scale.y
                                                : &model->scale.z;
            if (!real(k, *field, what))
                return false;
        }
        return true;
    };
    return kind;
}

}  // namespace morva::mapgen
