// test support: map items in the real host with a world container, and stand-ins for item classes still to come
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "game/management/base_ctrl.h"
#include "game/management/item/items.h"
#include "game/management/item/registrable_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "tests/game/models/model_test_fixture.h"

namespace morva {

// Stand-ins for the item classes that later work brings; each goes when its class lands.
// A registrable item of any type whose tick answers as told and counts its calls.
class test_logic_item_u : public registrable_item_u {
    MV_UNIT_CLASS(test_logic_item_u, registrable_item_u)
public:
    uint32_t get_type() const override { return type; }
    string get_type_name() const override { return "Logic"; }
    uint32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return 0; }
    node_item_u* get_node(uint32_t) const override { return nullptr; }
    bool tick() override
    {
        ++ticks;
        return keep;
    }

    uint32_t type = KIT_company;
    bool keep = true;
    unsigned ticks = 0;
};

}  // namespace morva

// The model fixture's host with the map item classes and the stand-ins registered in the
// default unit system's bank, and a world container that is the current controller.
class map_item_fixture_t : public model_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new unit of the class, owned by the caller.
    template <class T>
    morva::owner_ptr_ret_t<T> make()
    {
        return morva::owner_ptr_ret_t<T>(static_cast<T*>(usystem->create_unit(T::unit_descriptor)));
    }
    // Appends n fresh items (or nodes) to the world, numbering the items by position.
    void add_items(unsigned n);
    void add_nodes(unsigned n);
    // A new node of the world at a position.
    morva::node_item_u* add_node(const morva::vec3& position);

    morva::owner_ptr_t<morva::base_ctrl_u> world;
};

// Little-endian record bytes, written field by field as a test spells out a record.
struct record_bytes_t {
    std::string bytes;
    record_bytes_t& u8(uint8_t v)
    {
        bytes.push_back(char(v));
        return *this;
    }
    record_bytes_t& u16(uint16_t v)
    {
        bytes.push_back(char(uint8_t(v)));
        bytes.push_back(char(uint8_t(v >> 8)));
        return *this;
    }
    record_bytes_t& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(uint8_t(v >> (8 * i))));
        return *this;
    }
    record_bytes_t& i32(int32_t v) { return u32(uint32_t(v)); }
    record_bytes_t& f32(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // The head every item record opens with: the type id, then the bounds' minima and
    // maxima.
    record_bytes_t& item_head(uint32_t type, const morva::kdop_node_t& bounds)
    {
        u32(type);
        for (float v : bounds.minimum)
            f32(v);
        for (float v : bounds.maximum)
            f32(v);
        return *this;
    }
};
