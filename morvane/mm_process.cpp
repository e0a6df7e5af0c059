// the "mm" process: creation with its pool, the frames of its tear-down and its destruction
#include "morvane/mm_process.h"

#include <new>

#include "host_api/host_api_exports.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/resource/resource_unit.h"
#include "platform/sys/sys_memory.h"

namespace morva {

namespace {

mm_proc_t* current = nullptr;

}  // namespace

mm_proc_t* mm_process()
{
    return current;
}

mm_proc_t::mm_proc_t(const mm_pool_memory_t& memory) : vprocess_t(0), m_memory(memory)
{
    m_bank = new unit_bank_t;
    resource_unit_u::register_class(*m_bank);
    plain_u::register_class(*m_bank);
    m_usystem = new unit_system_t(*m_bank);
    m_manager.set_usystem(m_usystem);
    set_name("mm");
    current = this;
    if (m_manager.pool().add_pool(m_memory.memory, m_memory.size)) {
        m_manager.register_loader(&m_fallback);
        mm_register_commands();
    }
}

mm_proc_t::~mm_proc_t()
{
    mm_unregister_commands();
    m_manager.unregister_loader(&m_fallback);
    m_manager.hw_free_all(-1, nullptr);
    m_manager.mem_free_all(-1, nullptr);
    m_manager.remove_unreferenced(-1, nullptr);
    // A pool that still holds blocks is listed and kept: items still point into it, so
    // its memory is not handed back either.
    bool removed = m_manager.pool().pool_count() == 0 || m_manager.pool().remove_pool(0);
    if (removed)
        mm_pool_return(m_memory);
    else
        error("[mem] The memory pool is still in use and is not released.");
    current = nullptr;
    // Units released above wait on the garbage list; they go before their system.
    unit_system_t::clean_garbage();
    delete m_usystem;
    delete m_bank;
}

void mm_proc_t::free_unreferenced(const unit_descriptor_t* type)
{
    m_manager.hw_free_unreferenced(-1, type);
    m_manager.mem_free_unreferenced(-1, type);
    m_manager.remove_unreferenced(-1, type);
}

void mm_proc_t::system()
{
    vprocess_t::system();
    if (state != VPROCESS_TERMINATING)
        return;
    free_unreferenced(&plain_u::unit_descriptor);
    free_unreferenced(nullptr);
    if (++m_teardown_frames == MM_SAFE_TEARDOWN_FRAMES + 1) {
        // Holders that never let go would keep the program waiting: say who they are,
        // once, and go on waiting for them.
        warning("[mem] Number of safe iterations exceeded, still waiting for these resources:");
        m_manager.dump_items(true);
    }
}

void mm_process_create()
{
    uint64_t total_physical = 0;
    plat::sys_memory_status_t status{};
    if (plat::sys_memory_status(&status)) {
        total_physical = status.total_physical;
    } else {
        // The system could not be asked: the smallest memory the host runs with.
        status.total_physical = status.free_physical = status.total_virtual = status.free_virtual = MM_POOL_SIZE_MIN * 2;
        total_physical = status.total_physical;
    }
    message("[mm] physical memory detected (%lluK/%lluK)", static_cast<unsigned long long>(status.total_physical / 1024),
            static_cast<unsigned long long>(status.free_physical / 1024));
    message("[mm] virtual memory detected (%lluK/%lluK)", static_cast<unsigned long long>(status.total_virtual / 1024),
            static_cast<unsigned long long>(status.free_virtual / 1024));
    mm_pool_memory_t memory = mm_pool_obtain_or_exit(total_physical);
    mm_proc_t* process = new mm_proc_t(memory);
    process_add(process, nullptr);
}

}  // namespace morva
