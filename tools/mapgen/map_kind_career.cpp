// map kinds: the career's cities, companies, headquarters, parkings and service points in map sources
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/items.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/services_item.h"
#include "mvcore/units/unit_system.h"
#include "tools/mapgen/map_kinds.h"

namespace morva::mapgen {

namespace {

// Reads a key's value as a token for the fill functions below. An empty value, or one
// string_to_token refuses, leaves the message in what and returns false, which every caller passes
// straight on.
bool name_token(const map_key_t& k, token_t& out, std::string& what)
{
    if (k.value.empty() || !string_to_token(&out, string(k.value.c_str()))) {
        what = k.key + " '" + k.value + "' is no name of at most 12 of the letters a-z, digits and '_'";
        return false;
    }
    return true;
}

// Reads a width or height in metres, above 0 and up to 1e6. The field is written only on success:
// "250" stores 250, while "0", "-5" and "250m" are refused and leave it as it was.
bool size(const map_key_t& k, float& out, std::string& what)
{
    char* end = nullptr;
    errno = 0;
    const double value = k.value.empty() ? 0 : strtod(k.value.c_str(), &end);
    // The empty test has to come first: end is set only when strtod has run, so *end would follow
    // a null pointer for an empty value. A non-zero *end means text was left over, such as the "m"
    // of "250m".
    if (k.value.empty() || *end || errno == ERANGE || !std::isfinite(value) || value <= 0.0 || value > 1e6) {
        what = k.key + " '" + k.value + "' is no size in metres";
        return false;
    }
    out = float(value);
    return true;
}

// Casts a made item to the class its fill writes to. The descriptor check is what makes the
// static_cast valid; on null the message is already in what, so the caller only returns false.
template <class T>
T* as(kdop_item_u& item, const char* kind, std::string& what)
{
    if (item.is_alive() && unit_system_t::inherits_from(item.get_descriptor(), &T::unit_descriptor))
        return static_cast<T*>(&item);
    what = std::string("the item made is no ") + kind;
    return nullptr;
}

}  // namespace

// The city is stored as a pointer to its defined unit, so that definition must be loaded before a
// source with cities is built.
map_kind_t city_kind()
{
    map_kind_t kind;
    kind.type_name = "city_item";
    kind.place_from_first = true;
    kind.keys = {"city", "width", "height"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        city_item_u* city = as<city_item_u>(item, "city item", what);
        if (!city)
            return false;
        for (const map_key_t& k : keys) {
            if (k.key == "city") {
                token_t token = 0;
                if (!name_token(k, token, what))
                    return false;
                unit_t* unit = token_to_unit(token, string("city"));
                // The name alone does not prove the class of the unit found, so its descriptor is
                // checked before the cast below.
                if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &city_data_u::unit_descriptor)) {
                    what = "no city 'city." + k.value + "' is defined";
                    return false;
                }
                city->city = static_cast<city_data_u*>(unit);
            } else if (!size(k, k.key == "width" ? city->width : city->height, what)) {
                return false;
            }
        }
        return true;
    };
    return kind;
}

// Both names are stored as tokens without looking up a unit, unlike the city of city_kind.
map_kind_t company_kind()
{
    map_kind_t kind;
    kind.type_name = "company_item";
    kind.node_list = true;
    kind.keys = {"company", "city"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        company_item_u* company = as<company_item_u>(item, "company item", what);
        if (!company)
            return false;
        // Testing for "company" alone is enough: the reader lets through only names listed in
        // kind.keys, so the other one is "city".
        for (const map_key_t& k : keys)
            if (!name_token(k, k.key == "company" ? company->company : company->city_token, what))
                return false;
        return true;
    };
    return kind;
}

// With a single key listed, the fill need not look at k.key at all; a second key would need a
// branch here.
map_kind_t hq_kind()
{
    map_kind_t kind;
    kind.type_name = "hq_item";
    kind.place_from_first = true;
    kind.keys = {"city"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        hq_item_u* hq = as<hq_item_u>(item, "headquarters item", what);
        if (!hq)
            return false;
        for (const map_key_t& k : keys)
            if (!name_token(k, hq->city_token, what))
                return false;
        return true;
    };
    return kind;
}

map_kind_t parking_kind()
{
    map_kind_t kind;
    kind.type_name = "parking_item";
    kind.node_list = true;
    kind.keys = {"name"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        parking_item_u* parking = as<parking_item_u>(item, "parking item", what);
        if (!parking)
            return false;
        for (const map_key_t& k : keys)
            if (!name_token(k, parking->token, what))
                return false;
        return true;
    };
    return kind;
}

// The kind is stored as its number, read with base 0, so "5" and "0x5" mean the same. Values above
// SERVICE_PHOTO are refused.
map_kind_t services_kind()
{
    map_kind_t kind;
    kind.type_name = "services_item";
    kind.place_from_first = true;
    kind.keys = {"kind"};
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        services_item_u* point = as<services_item_u>(item, "service point", what);
        if (!point)
            return false;
        for (const map_key_t& k : keys) {
            char* end = nullptr;
            errno = 0;
            const long long value = k.value.empty() ? -1 : strtoll(k.value.c_str(), &end, 0);
            if (k.value.empty() || *end || errno == ERANGE || value < 0 || value > SERVICE_PHOTO) {
                what = "kind '" + k.value + "' is no service kind 0 to 7";
                return false;
            }
            point->service_kind = uint32_t(value);
        }
        return true;
    };
    return kind;
}

}  // namespace morva::mapgen
