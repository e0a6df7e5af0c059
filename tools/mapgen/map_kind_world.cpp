// map kinds: building rows, cut planes, no-weather areas, animated models and movers in map sources
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "game/management/item/animated_model_item.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/items.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/no_weather_item.h"
#include "mvcore/units/unit_system.h"
#include "tools/mapgen/map_kinds.h"

namespace morva::mapgen {

namespace {

// Reads a number within [low, high] as a double, which holds every 32-bit whole number exactly, so
// the integer fields below can share it. It takes fractions; callers with whole fields test for
// them themselves.
bool number(const map_key_t& k, double low, double high, double& out, std::string& what)
{
    char* end = nullptr;
    errno = 0;
    const double value = k.value.empty() ? 0 : strtod(k.value.c_str(), &end);
    // The empty test guards *end, as end stays null when strtod has not run. NaN would pass both
    // range comparisons, so the finite test is needed for it.
    if (k.value.empty() || *end || errno == ERANGE || !std::isfinite(value) || value < low || value > high) {
        what = k.key + " '" + k.value + "' is not a number its field holds";
        return false;
    }
    out = value;
    return true;
}

// Checks the class by descriptor before the static_cast, which itself checks nothing. On null the
// message is set and the fill gives up.
template <class T>
T* item_as(kdop_item_u& item, std::string& what)
{
    if (unit_system_t::inherits_from(item.get_descriptor(), &T::unit_descriptor))
        return static_cast<T*>(&item);
    what = "the item made is not of its kind's class";
    return nullptr;
}

}  // namespace

// The seed is handled in two steps: fill checks it with the other keys, and placed stores it.
map_kind_t buildings_kind()
{
    map_kind_t kind;
    kind.type_name = "buildings_item";
    kind.link_nodes = true;
    kind.keys = {"scheme", "first_building", "first_look", "seed"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        buildings_item_u* row = item_as<buildings_item_u>(item, what);
        if (!row)
            return false;
        for (const map_key_t& k : keys) {
            double v = 0;
            const bool is_signed = k.key == "first_building" || k.key == "first_look";
            // The two signed keys accept -1 for none; the others start at 0. The floor test runs
            // only when number succeeded and refuses "2.5", while "1e3" passes as 1000. It sets
            // the message itself, since number was content with the value.
            if (!number(k, is_signed ? -1.0 : 0.0, is_signed ? double(INT32_MAX) : double(UINT32_MAX), v, what) ||
                v != std::floor(v)) {
                what = k.key + " '" + k.value + "' is not a number its field holds";
                return false;
            }
            // A seed matches no branch on purpose: placing would overwrite it, so here it is only
            // checked.
            if (k.key == "scheme")
                row->scheme = uint32_t(v);
            else if (k.key == "first_building")
                row->first_building = int32_t(v);
            else if (k.key == "first_look")
                row->first_look = int32_t(v);
        }
        return true;
    };
    // Placing gives the row a seed of its own; a seed from the source replaces it and the
    // bounds lay the row out anew.
    kind.placed = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        buildings_item_u* row = item_as<buildings_item_u>(item, what);
        if (!row)
            return false;
        for (const map_key_t& k : keys)
            if (k.key == "seed") {
                double v = 0;
                // The result can be ignored because fill has tested the same value against the
                // same range.
                number(k, 0.0, double(UINT32_MAX), v, what);
                row->seed = uint32_t(v);
                // Comes after the new seed is stored, as the row would otherwise be laid out with
                // the seed that placing gave it.
                row->properties_accepted();
            }
        return true;
    };
    return kind;
}

// With no keys listed, the reader accepts only view_class, flags and nodes for this kind, and
// there is no fill because no field is left to set.
map_kind_t cut_plane_kind()
{
    map_kind_t kind;
    kind.type_name = "cut_plane_item";
    kind.node_list = true;
    return kind;
}

// Both sizes may be 0, unlike a city's, and reach up to 1e6 metres.
map_kind_t no_weather_kind()
{
    map_kind_t kind;
    kind.type_name = "no_weather_item";
    kind.place_from_first = true;
    kind.keys = {"width", "height"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        no_weather_item_u* area = item_as<no_weather_item_u>(item, what);
        if (!area)
            return false;
        for (const map_key_t& k : keys) {
            double v = 0;
            if (!number(k, 0.0, 1e6, v, what))
                return false;
            (k.key == "width" ? area->width : area->height) = float(v);
        }
        return true;
    };
    return kind;
}

// The item keeps a pointer to the named definition, so that definition must be loaded before the
// map is built.
map_kind_t animated_model_kind()
{
    map_kind_t kind;
    kind.type_name = "animated_model_item";
    kind.node_list = true;
    kind.keys = {"model"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        animated_model_item_u* animated = item_as<animated_model_item_u>(item, what);
        if (!animated)
            return false;
        for (const map_key_t& k : keys) {
            token_t t = 0;
            // A value that cannot be a token leads to null just as an unknown name does, so the
            // single message below covers both. The descriptor check then makes the cast valid.
            unit_t* unit = string_to_token(&t, string(k.value.c_str())) ? token_to_unit(t, string("anim_model"))
                                                                        : nullptr;
            if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &animated_model_data_u::unit_descriptor)) {
                what = "model '" + k.value + "' names no animated model (anim_model." + k.value + ")";
                return false;
            }
            animated->data = static_cast<animated_model_data_u*>(unit);
        }
        return true;
    };
    return kind;
}

// The definition is stored as a number and not looked up here; only its 16-bit range is checked.
map_kind_t mover_kind()
{
    map_kind_t kind;
    kind.type_name = "mover_item";
    kind.node_list = true;
    kind.keys = {"definition", "speed", "end_delay"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        mover_item_u* mover = item_as<mover_item_u>(item, what);
        if (!mover)
            return false;
        for (const map_key_t& k : keys) {
            double v = 0;
            if (k.key == "definition") {
                // Sets its own message because a fraction such as "1.5" passes number and would
                // leave what unset. The limit of 65535 keeps the uint16_t cast exact.
                if (!number(k, 0.0, 65535.0, v, what) || v != std::floor(v)) {
                    what = "definition '" + k.value + "' is not a number its field holds";
                    return false;
                }
                mover->definition = uint16_t(v);
            } else {
                if (!number(k, 0.0, 1e6, v, what))
                    return false;
                (k.key == "speed" ? mover->speed : mover->end_delay) = float(v);
            }
        }
        return true;
    };
    return kind;
}

}  // namespace morva::mapgen
