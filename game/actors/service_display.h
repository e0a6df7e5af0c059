// service display: what map items ask of the heads-up display when the truck stands at them
#pragma once
#include <cstdint>

namespace morva {

class unit_base_t;

// The services panel of the player's heads-up display as the map items see it: companies,
// headquarters, parking places and service points show and hide their hints and prompts
// through it, gas stations start and end refuelling, weigh and customs checks keep the
// item whose prompt is up as the prompt owner. The player's actor hands out the display
// it keeps (`game_actor_u::get_service_display`); while it has none the items skip these
// calls and do the rest of their work.
class service_display_t {
public:
    virtual ~service_display_t() = default;

    // Kinds 1-6: the hint of the kind shown and the kind stored; 9: only the kind stored;
    // any other kind: nothing.
    virtual void show_service_hint(uint32_t kind) = 0;
    // The stored kind back to 0 and the panel hidden.
    virtual void hide_service_hint() = 0;
    // The stored service kind; 0 when none.
    virtual uint32_t get_service_kind() const = 0;
    // The panel shown or hidden; when shown the text goes into it.
    virtual void show_service_prompt(const char* text, bool show) = 0;
    // Arrival at a gas station selling at the price per gallon.
    virtual void show_gas_station_prompt(float price) = 0;
    // Departure from a gas station: the fuel bill is charged and the pump display goes.
    virtual void end_refuelling() = 0;
    // The map item whose check prompt is up, or null. The display holds a counted
    // reference to it. Map items are anonymous units, so the owner is a unit_base_t.
    virtual unit_base_t* get_prompt_owner() const = 0;
    // The prompt owner replaced (null clears it).
    virtual void set_prompt_owner(unit_base_t* item) = 0;
};

}  // namespace morva
