// a force-feedback backend for tests: effects kept in memory, every call recorded
#pragma once
#include <vector>

#include "platform/input/input_haptic.h"

// Keeps created effects in a vector whose index serves as the effect id. destroy() clears the live
// flag and leaves the entry in place, so ids stay stable and a test can still look at the last
// effect made. valid() turns away dead or out-of-range ids before an update, run or stop. opened
// goes up on open() and down on close(), so 0 means the handles were given back.
struct fake_haptic_t : plat::haptic_backend_t {
    struct effect_t {
        bool live = false;
        plat::haptic_effect_t effect;
        bool running = false;
    };
    uint32_t types = ~0u;  // what the device plays
    int device_axes = 2;
    int opened = 0;
    std::vector<effect_t> effects;

    void* open(plat::input_device_t*) override
    {
        ++opened;
        return this;
    }
    void close(void*) override { --opened; }
    uint32_t supported(void*) override { return types; }
    int axes(void*) override { return device_axes; }
    int create(void*, const plat::haptic_effect_t& effect) override
    {
        effects.push_back({true, effect, false});
        return int(effects.size()) - 1;
    }
    bool update(void*, int id, const plat::haptic_effect_t& effect) override
    {
        if (!valid(id))
            return false;
        effects[id].effect = effect;
        return true;
    }
    // The single = assigns: a valid id is marked running and gives true, while && keeps an invalid
    // id from indexing the vector.
    bool run(void*, int id, uint32_t) override { return valid(id) && (effects[id].running = true); }
    bool stop(void*, int id) override
    {
        if (!valid(id))
            return false;
        effects[id].running = false;
        return true;
    }
    void destroy(void*, int id) override
    {
        if (valid(id))
            effects[id].live = false;
    }
    bool valid(int id) const { return id >= 0 && id < int(effects.size()) && effects[id].live; }
    int live_count() const
    {
        int n = 0;
        for (const effect_t& e : effects)
            n += e.live ? 1 : 0;
        return n;
    }
};
