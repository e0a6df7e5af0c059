// worklets: the base of a unit of work that its owner starts, ticks and then finishes or cancels
#pragma once

namespace morva {

// The base does nothing and counts as complete at once; derived work overrides what it
// needs. Deleting through a base pointer releases the object through the core's
// allocation hooks, like every object of the engine.
class worklet_t {
public:
    worklet_t() {}
    virtual ~worklet_t();
    virtual void start() {}
    virtual void finish() {}
    virtual void cancel() {}
    virtual bool is_completed() { return true; }
    virtual void on_tick() {}

    worklet_t(const worklet_t&) = delete;
    worklet_t& operator=(const worklet_t&) = delete;
};

}  // namespace morva
