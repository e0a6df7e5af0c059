// process scheduler: the priority-ordered process list, its operations and one frame of the main loop
#include <cstring>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/oswindow_host.h"
#include "mvcore/collections/block_pool.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/process/vprocess.h"

using namespace morva;

namespace {

// A link in the process list. The node belongs to the list's pool, while the process is a separate
// object that visit deletes.
struct process_node_t {
    process_node_t* next;
    process_node_t* previous;
    vprocess_t* process;
};

// List nodes come from a pool of 16 blocks a page.
constexpr unsigned PROCESS_NODES_PER_PAGE = 16;

// The list runs from the lowest priority value to the highest, and host_frame visits it in that
// order. The constructor sets the pool's block size before the first node is taken. Process
// numbers start at 1, and a null loop_hook means the default pump runs.
struct process_list_t {
    process_list_t() { pool.set_pars(sizeof(process_node_t), PROCESS_NODES_PER_PAGE); }
    bmem_manager_t pool;
    process_node_t* head = nullptr;
    process_node_t* tail = nullptr;
    uint32_t count = 0;
    uint32_t next_pid = 1;
    process_message_loop_t loop_hook = nullptr;
    void* loop_argument = nullptr;
};

process_list_t& processes()
{
    static process_list_t list;
    return list;
}

void unlink_node(process_node_t* node)
{
    // Only the node is given back, not the process, and the node must not be read after this call.
    process_list_t& list = processes();
    if (node->previous)
        node->previous->next = node->next;
    else
        list.head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        list.tail = node->previous;
    --list.count;
    list.pool.free(node);
}

void lock_named(const char* name, bool lock)
{
    vprocess_t* process = process_get(name);
    if (!process) {
        error("[cor] process '%s' to %s does not exist", name, lock ? "hold" : "release");
        return;
    }
    if (lock)
        process->lock();
    else
        process->unlock();
}

// One visit of step 4 of the frame: the clock and handler of an awake running process,
// its system operation, then its termination state moves on.
void visit(process_node_t* node)
{
    vprocess_t* process = node->process;
    // A sleeping process misses its clock and handler, but its system operation and termination
    // steps below still run, so it can be ended without being woken.
    if (!process->sleeping && process->state == VPROCESS_RUNNING) {
        process->update(sys_get_lastdelta());
        process->handler();
    }
    process->system();
    // The state is read after the handler ran, so a request made there counts in the same visit.
    // Each visit moves one step: requested becomes terminating in this frame, finished in the
    // next, and the process is deleted in the one after. A hold count above zero keeps it at
    // terminating.
    switch (process->state) {
    case VPROCESS_TERMINATE_REQUESTED:
        process->state = VPROCESS_TERMINATING;
        break;
    case VPROCESS_TERMINATING:
        if (process->hold_count == 0)
            process->state = VPROCESS_FINISHED;
        break;
    case VPROCESS_FINISHED:
        // Logged before the delete, as the number and name are part of the process.
        verbose("[cor] vprocess [%d] (%s) killed", static_cast<int>(process->pid), process->name);
        delete process;
        unlink_node(node);
        break;
    default:
        break;
    }
}

}  // namespace

vprocess_t* process_add(vprocess_t* process, vprocess_t* parent)
{
    if (!process)
        return nullptr;
    process_list_t& list = processes();
    process_node_t* node = static_cast<process_node_t*>(list.pool.alloc());
    if (!node) {
        error("[cor] no memory to add the process '%s'", process->name);
        return nullptr;
    }
    node->process = process;
    process->pid = list.next_pid++;
    process->parent = parent;

    process_node_t* after = list.head;
    // Equal priorities keep the order in which they were added: a new 5 in a list of 1, 5, 5, 9
    // goes right before the 9.
    while (after && after->process->priority <= process->priority)
        after = after->next;
    // Insert before after, or at the end.
    node->next = after;
    node->previous = after ? after->previous : list.tail;
    if (node->previous)
        node->previous->next = node;
    else
        list.head = node;
    if (after)
        after->previous = node;
    else
        list.tail = node;
    ++list.count;
    return process;
}

vprocess_t* process_get(const char* name)
{
    if (!name)
        return nullptr;
    for (process_node_t* node = processes().head; node; node = node->next)
        if (strcmp(node->process->name, name) == 0)
            return node->process;
    return nullptr;
}

vprocess_t* process_pid_get(int32_t pid)
{
    for (process_node_t* node = processes().head; node; node = node->next)
        if (node->process->pid == static_cast<uint32_t>(pid))
            return node->process;
    return nullptr;
}

vprocess_t* process_sleep(vprocess_t* process)
{
    // Only 0 changes to 1 here and only 1 to 0 in process_wakeup; another value is left alone by
    // both. The argument is returned, null included, so calls can be chained.
    if (process && process->sleeping == 0)
        process->sleeping = 1;
    return process;
}

vprocess_t* process_wakeup(vprocess_t* process)
{
    if (process && process->sleeping == 1)
        process->sleeping = 0;
    return process;
}

void process_terminate_all()
{
    // Nothing is unlinked by this walk itself; nodes leave the list in visit, during later frames.
    process_node_t* node = processes().head;
    while (node) {
        process_node_t* next = node->next;
        node->process->shutdown(false);
        node = next;
    }
}

void process_register_message_loop(void* argument, process_message_loop_t callback)
{
    // There is one hook, and a later call replaces it. While it is set, host_frame does not run
    // the default pump, so handling window messages is up to the hook; null brings the default
    // pump back.
    processes().loop_hook = callback;
    processes().loop_argument = argument;
}

void process_hw_lock()
{
    // A missing process is reported and the remaining ones are still locked.
    lock_named("__rend_proc", true);
    lock_named("__inp_proc", true);
    lock_named("__snd_proc", true);
}

void process_hw_unlock()
{
    lock_named("__rend_proc", false);
    lock_named("__inp_proc", false);
    lock_named("__snd_proc", false);
}

void process_mm_lock()
{
    lock_named("mm", true);
}

void process_mm_unlock()
{
    lock_named("mm", false);
}

namespace morva {

uint32_t host_frame()
{
    sys_frame();
    hw_device_frame();
    process_list_t& list = processes();
    if (list.loop_hook) {
        list.loop_hook(list.loop_argument);
    } else {
        oswindow_default_pump();
    }
    process_node_t* node = list.head;
    while (node) {
        // Read before the visit, because visit may give the node back to the pool. A process added
        // right behind the current one is therefore first visited in the next frame.
        process_node_t* next = node->next;
        visit(node);
        node = next;
    }
    // Units released during the frame are freed once every process has run.
    unit_system_t::clean_garbage();
    // Comes after the unit cleanup, so queued libraries are still loaded while the released units
    // are freed.
    dll_unload_queued();
    // Counted after the visits, so the frame that deletes the last process returns 0 and ends
    // host_run_loop.
    return list.count;
}

void host_run_loop()
{
    while (host_frame() > 0) {
    }
}

}  // namespace morva
