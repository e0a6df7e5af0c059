// test support: the career's map items in a game controller with the player's sample truck, a career and a recording services panel
#pragma once
#include <string>
#include <vector>

#include "game/actors/service_display.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/management/item/node_item.h"
#include "tests/game/actors/actor_fixture.h"

namespace morva {

// Records what the map items ask of the heads-up display's services panel: each call as a
// line ("hint 2", "hide", "prompt 1 @@ui_...", "gas 2.79", "end refuelling", "owner"), the
// stored hint kind and the prompt owner.
class recording_display_t : public service_display_t {
public:
    void show_service_hint(uint32_t kind) override;
    void hide_service_hint() override;
    uint32_t get_service_kind() const override { return kind; }
    void show_service_prompt(const char* text, bool show) override;
    void show_gas_station_prompt(float price) override;
    void end_refuelling() override { calls.push_back("end refuelling"); }
    unit_base_t* get_prompt_owner() const override { return owner; }
    void set_prompt_owner(unit_base_t* item) override { owner = item; }

    bool called(const std::string& line) const;

    std::vector<std::string> calls;
    uint32_t kind = 0;
    unit_base_t* owner = nullptr;
};

// The game controller with the recording panel in the heads-up display's place (none when
// the test takes it away).
class career_test_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS(career_test_ctrl_u, game_ctrl_u)
public:
    service_display_t* get_service_display() const override { return display; }
    recording_display_t* display = nullptr;
};

}  // namespace morva

// The actor fixture whose world is the test controller, with the map item classes
// registered, a career (bank of 1000 dollars, player, event log, police) of a chosen
// difficulty and the truck standing at the origin.
class career_item_fixture_t : public actor_fixture_t {
protected:
    void SetUp() override;
    void TearDown() override;
    const morva::unit_descriptor_t& world_class() const override { return morva::career_test_ctrl_u::unit_descriptor; }

    morva::career_test_ctrl_u* ctrl() const { return static_cast<morva::career_test_ctrl_u*>(world.get()); }
    // A new career of the difficulty replaces the controller's.
    morva::economy_u* make_career(uint32_t difficulty);
    // A new node of the world at the position, numbered by its place.
    morva::node_item_u* add_node(const morva::vec3& position);
    // A new item of the class appended to the world's items, numbered by its place.
    template <class T>
    T* add_item()
    {
        const unsigned index = world->items.count();
        world->items.resize(index + 1);
        world->items.last().set(usystem->create_unit(T::unit_descriptor));
        T* item = static_cast<T*>(world->items.get(index));
        item->set_item_index(index);
        return item;
    }
    // The truck's position (the fixture keeps it at the origin) moved by the offset.
    morva::vec3 from_truck(const morva::vec3& offset) const;
    // The truck's speed as its physics reports it.
    void set_speed(float speed);
    // The game frame time of the next item steps.
    void set_frame_time(float seconds) { process->last_delta = seconds; }

    morva::recording_display_t display;
    morva::economy_u* career = nullptr;
};
