// map kinds: roads in map sources, with keys named after the fields of the road's record
#include <cerrno>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "game/management/item/stamp_item.h"
#include "mvcore/units/unit_system.h"
#include "tools/mapgen/map_kinds.h"

namespace morva::mapgen {

namespace {

// A whole number within [low, high]: the whole word, base from its prefix.
bool parse_whole(const std::string& word, int64_t low, int64_t high, int64_t& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(word.c_str(), &end, 0);
    // A non-zero *end means the word goes on after the number, as in "12cm". The range test comes
    // before the caller's narrowing cast, so 70000 for a 16-bit field is refused, not cut to 4464.
    if (*end || errno == ERANGE || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool parse_real(const std::string& word, float& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = strtod(word.c_str(), &end);
    // The limit of 3.4e38 is just below the largest float, so the cast below stays finite. On
    // failure out keeps its value, which lets store pass a field directly.
    if (*end || errno == ERANGE || !std::isfinite(value) || std::fabs(value) > 3.4e38)
        return false;
    out = float(value);
    return true;
}

// One key of a road: its name, its field's type and the field's offset in the side
// settings (the road's own fields are found by name).
struct road_key_t {
    // The key as written in a source; for side settings without its "right_" or "left_" prefix.
    const char* name;
    // Must match the field's real type, because store writes through a pointer cast to this type.
    // A wider kind than the field would overwrite its neighbour.
    enum kind_t { U16, I16, U32, I32, REAL } kind;
    // Counted from the start of road_side_t, so one table serves both sides.
    size_t offset;
};

// Takes the offset from the field's name, so reordering road_side_t needs no change to the table;
// only a change of a field's type does.
#define SIDE_FIELD(name, kind, field) {name, road_key_t::kind, offsetof(road_side_t, field)}

// The offsets here are placeholders that nothing reads, as road_field finds the address by name.
const road_key_t road_fields[] = {
    {"look", road_key_t::U32, 0},
    {"material", road_key_t::U32, 0},
    {"centre_material", road_key_t::U16, 0},
    {"chain", road_key_t::U32, 0},
};

// The road's own field of a key.
uint8_t* road_field(road_item_u& road, const road_key_t& key)
{
    const std::string name = key.name;
    if (name == "look")
        return reinterpret_cast<uint8_t*>(&road.look);
    if (name == "material")
        return reinterpret_cast<uint8_t*>(&road.material);
    if (name == "centre_material")
        return reinterpret_cast<uint8_t*>(&road.centre_material);
    // Whatever is not matched above ends up at chain. A new row in road_fields therefore needs its
    // own branch here, or its value would be written to chain.
    return reinterpret_cast<uint8_t*>(&road.chain);
}
const road_key_t side_fields[] = {
    SIDE_FIELD("railing", U16, railing),
    SIDE_FIELD("railing_offset", I16, railing_offset),
    SIDE_FIELD("model", U16, model),
    SIDE_FIELD("model_offset", I16, model_offset),
    SIDE_FIELD("model_distance", I16, model_distance),
    SIDE_FIELD("terrain_material", U16, terrain_material),
    SIDE_FIELD("quad_count", U16, quad_count),
    SIDE_FIELD("terrain_profile", U16, terrain_profile),
    SIDE_FIELD("profile_coef", REAL, profile_coef),
    SIDE_FIELD("vegetation", U16, vegetation),
    SIDE_FIELD("sidewalk", U16, sidewalk),
    SIDE_FIELD("height_offset", I32, height_offset),
};

#undef SIDE_FIELD

// Stores a value into the field; false with what is wrong.
bool store(uint8_t* at, const road_key_t& key, const map_key_t& given, std::string& what)
{
    const std::string& value = given.value;
    int64_t whole = 0;
    bool ok = true;
    // Each whole-number case parses into 64 bits with the limits of its field and stores only when
    // that succeeded, so a refused value leaves the road's default in place.
    switch (key.kind) {
    case road_key_t::U16:
        if ((ok = parse_whole(value, 0, 0xFFFF, whole)))
            *reinterpret_cast<uint16_t*>(at) = uint16_t(whole);
        break;
    case road_key_t::I16:
        if ((ok = parse_whole(value, INT16_MIN, INT16_MAX, whole)))
            *reinterpret_cast<int16_t*>(at) = int16_t(whole);
        break;
    case road_key_t::U32:
        if ((ok = parse_whole(value, 0, UINT32_MAX, whole)))
            *reinterpret_cast<uint32_t*>(at) = uint32_t(whole);
        break;
    case road_key_t::I32:
        if ((ok = parse_whole(value, INT32_MIN, INT32_MAX, whole)))
            *reinterpret_cast<int32_t*>(at) = int32_t(whole);
        break;
    case road_key_t::REAL:
        ok = parse_real(value, *reinterpret_cast<float*>(at));
        break;
    }
    // One message serves all the kinds; it names the key as the source gave it, with the side
    // prefix.
    if (!ok)
        what = given.key + " '" + value + "' is not a number its field holds";
    return ok;
}

// A stamp "shader,template,step,lateral" appended to the road's stamps; false with what
// is wrong.
bool add_stamp(road_item_u& road, const std::string& value, std::string& what)
{
    // All four numbers are parsed before a stamp is made, so bad text leaves nothing to undo. The
    // limits follow the casts at the end: step is unsigned, the other three signed.
    int64_t v[4] = {};
    const int64_t low[4] = {INT32_MIN, INT32_MIN, 0, INT32_MIN};
    const int64_t high[4] = {INT32_MAX, INT32_MAX, UINT32_MAX, INT32_MAX};
    size_t start = 0;
    for (unsigned k = 0; k < 4; ++k) {
        const size_t comma = value.find(',', start);
        const bool last = k == 3;
        // The first three numbers must be followed by a comma and the fourth must not.
        // "1,2,500,-30" gives 1, 2, 500 and -30; "1,2,3" fails at its third part, which has no
        // comma, and a fifth part fails at the fourth.
        if (last != (comma == std::string::npos) ||
            !parse_whole(value.substr(start, last ? std::string::npos : comma - start), low[k], high[k], v[k])) {
            what = "stamp '" + value + "' is not shader,template,step,lateral";
            return false;
        }
        start = comma + 1;
    }
    auto* stamp = static_cast<stamp_item_u*>(stamp_item_u::create_instance(road.get_system()));
    // The array grows by one before the stamp is put in. If that fails the road does not hold the
    // stamp, so it must be destroyed here.
    if (!stamp || !road.stamps.resize(road.stamps.count() + 1)) {
        if (stamp)
            unit_base_t::destroy_unowned(stamp);
        what = "no room for a further stamp";
        return false;
    }
    road.stamps.last() = stamp;
    stamp->shader = int32_t(v[0]);
    stamp->template_index = int32_t(v[1]);
    stamp->step = uint32_t(v[2]);
    stamp->lateral = int32_t(v[3]);
    return true;
}

// The parts of a text between commas (or another separator), empty parts kept.
std::vector<std::string> split(const std::string& text, char separator)
{
    // There is always one part more than there are separators: "a,,b" gives "a", "" and "b", and
    // an empty text gives a single empty part.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// A sign "model,offset,position,height,rotation,flags" followed by up to three boards
// "road/text1/text2" (unit names after "road." and "city.", "-" or nothing for none)
// appended to the road's signs; false with what is wrong.
bool add_sign(road_item_u& road, const std::string& value, std::string& what)
{
    const std::vector<std::string> parts = split(value, ',');
    int64_t model = 0, flags = 0;
    float reals[4] = {};
    // Six numbers are required and up to SIGN_BOARDS boards may follow. The count is tested first,
    // so parts[0] and parts[5] exist when they are parsed, and the upper bound keeps boards[b]
    // below within its array.
    bool ok = parts.size() >= 6 && parts.size() <= 6 + SIGN_BOARDS && parse_whole(parts[0], 0, UINT32_MAX, model) &&
              parse_whole(parts[5], 0, UINT32_MAX, flags);
    // Parts 1 to 4 are the reals offset, position, height and rotation; the loop stops at the
    // first bad one.
    for (unsigned k = 0; ok && k < 4; ++k)
        ok = parse_real(parts[1 + k], reals[k]);
    if (!ok) {
        what = "sign '" + value + "' is not model,offset,position,height,rotation,flags[,road/text1/text2 ...]";
        return false;
    }
    auto* sign = static_cast<sign_item_u*>(sign_item_u::create_instance(road.get_system()));
    // As in add_stamp, a sign that found no place in the array is not held by the road and is
    // destroyed here.
    if (!sign || !road.signs.resize(road.signs.count() + 1)) {
        if (sign)
            unit_base_t::destroy_unowned(sign);
        what = "no room for a further sign";
        return false;
    }
    // From here the sign belongs to the road's array, so a bad board below only reports and does
    // not destroy it.
    road.signs.last() = sign;
    sign->model = uint32_t(model);
    sign->offset = reals[0];
    sign->position = reals[1];
    sign->height = reals[2];
    sign->rotation = reals[3];
    sign->flags = uint32_t(flags);
    // Written as b + 6 < size, which needs no unsigned subtraction; with exactly six parts it runs
    // zero times.
    for (size_t b = 0; b + 6 < parts.size(); ++b) {
        const std::vector<std::string> names = split(parts[6 + b], '/');
        if (names.size() > 3) {
            what = "sign board '" + parts[6 + b] + "' is not road/text1/text2";
            return false;
        }
        // The order of the slots is the order of the names in a board. Fewer than three names
        // leave the later slots untouched: "e1/-/mill" sets the road to road.e1, skips text[0] and
        // sets text[1] to city.mill.
        ref_ptr_t<>* slots[3] = {&sign->boards[b].road, &sign->boards[b].text[0], &sign->boards[b].text[1]};
        for (size_t k = 0; k < names.size(); ++k) {
            if (names[k].empty() || names[k] == "-")
                continue;
            const std::string unit_name = (k == 0 ? "road." : "city.") + names[k];
            unit_t* unit = unit_system_t::find_unit(string(unit_name.c_str()));
            // A unit that is missing and one that the slot's set refuses give the same message.
            if (!unit || !slots[k]->set(unit)) {
                what = "sign board names no unit '" + unit_name + "'";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// The key list is built from the same tables the fill searches, so a row added to side_fields is
// at once accepted by the reader and stored for both sides. That makes 4 road keys, 12 for each
// side, and stamp and sign: 30 in all.
map_kind_t road_kind()
{
    map_kind_t kind;
    kind.type_name = "road_item";
    kind.link_nodes = true;
    for (const road_key_t& key : road_fields)
        kind.keys.push_back(key.name);
    for (const char* side : {"right_", "left_"})
        for (const road_key_t& key : side_fields)
            kind.keys.push_back(std::string(side) + key.name);
    kind.keys.push_back("stamp");
    // Without this entry the reader would refuse a second stamp as a key given twice. Stamps, like
    // signs, are appended in the order of the source.
    kind.repeatable.push_back("stamp");
    kind.keys.push_back("sign");
    kind.repeatable.push_back("sign");
    kind.fill = [](kdop_item_u& item, const std::vector<map_key_t>& keys, std::string& what) {
        road_item_u* road = as_road(&item);
        if (!road) {
            what = "the item made is no road";
            return false;
        }
        for (const map_key_t& k : keys) {
            if (k.key == "stamp") {
                if (!add_stamp(*road, k.value, what))
                    return false;
                continue;
            }
            if (k.key == "sign") {
                if (!add_sign(*road, k.value, what))
                    return false;
                continue;
            }
            // Set once a field has taken the value, so the remaining table rows are passed over.
            bool done = false;
            for (const road_key_t& key : road_fields)
                if (!done && k.key == key.name) {
                    if (!store(road_field(*road, key), key, k, what))
                        return false;
                    done = true;
                }
            for (road_side_t* side : {&road->right, &road->left}) {
                // The prefix follows from which side is being searched: "left_model" matches no
                // row with "right_" and then the model row of the left side.
                const std::string prefix = side == &road->right ? "right_" : "left_";
                for (const road_key_t& key : side_fields)
                    if (!done && k.key == prefix + key.name) {
                        // The side's address plus the row's offset is the field, which holds for
                        // both sides because they are the same struct.
                        if (!store(reinterpret_cast<uint8_t*>(side) + key.offset, key, k, what))
                            return false;
                        done = true;
                    }
            }
        }
        return true;
    };
    return kind;
}

}  // namespace morva::mapgen
