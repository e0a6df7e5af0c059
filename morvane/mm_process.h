// the "mm" process: owner of the memory pool, the resource manager and the engine's unit system
#pragma once
#include <cstdint>

#include "morvane/mem_pool_memory.h"
#include "morvane/mm_manager.h"
#include "morvane/mm_plain.h"
#include "mvshared/process/vprocess.h"

namespace morva {

class unit_bank_t;
class unit_system_t;

// After this many frames of waiting in state 2 with items still held, the item list is
// written once; the process keeps waiting for its holders.
constexpr uint32_t MM_SAFE_TEARDOWN_FRAMES = 101;

class mm_proc_t : public vprocess_t {
public:
    // Makes the engine unit bank and unit system and the manager around the memory; the
    // memory is the pool (handed back at destruction). Registers the fall-back loader and
    // the "mm_" commands.
    explicit mm_proc_t(const mm_pool_memory_t& memory);
    // Frees every item it can, lists a pool still in use, returns the memory and deletes
    // the unit system and bank.
    ~mm_proc_t() override;

    // While terminating: every frame frees the copies of unreferenced items and removes
    // them, fall-back resources first.
    void system() override;

    mm_manager_t& manager() { return m_manager; }
    unit_system_t* usystem() const { return m_usystem; }
    unit_bank_t* ubank() const { return m_bank; }
    uint32_t teardown_frames() const { return m_teardown_frames; }

private:
    void free_unreferenced(const unit_descriptor_t* type);

    unit_bank_t* m_bank;
    unit_system_t* m_usystem;
    mm_manager_t m_manager;
    mm_pool_memory_t m_memory;
    plain_loader_t m_fallback;
    uint32_t m_teardown_frames = 0;
};

// The "mm" process while it exists, else null.
mm_proc_t* mm_process();

// Creates "mm" with a pool sized from the physical memory and adds it to the scheduler;
// without a pool of the least size the program ends with the pool exit code.
void mm_process_create();

// Registers and unregisters "mm_dump", "mm_flush", "mm_check", "mm_defrag" and "mm_sys".
void mm_register_commands();
void mm_unregister_commands();

}  // namespace morva
