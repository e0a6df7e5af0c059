// render states: the resource unit of ".rs" files and its loader
#include "drivers/gfxcommon/r_state_unit.h"

#include <cinttypes>
#include <new>

#include "drivers/gfxcommon/rend_proc.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/process/vprocess.h"

namespace morva {

// Turns the text of a ".rs" file into the render state kept in the unit itself. Binding takes a
// hold on the render process and unbinding gives it back. In between, loading reads the whole file
// into a temporary buffer, parses it and sets CI_MEM_VALID, which unloading clears again.
MV_UNIT_DEFINE(r_state_u)

void r_state_u::bind_item(c_item_t* item)
{
    // Taken before the base class binds and dropped after it unbinds, so the hold spans the whole
    // binding.
    if (vprocess_t* process = rend_proc_get())
        process->lock();
    resource_unit_u::bind_item(item);
}

void r_state_u::unbind_item(c_item_t* item)
{
    resource_unit_u::unbind_item(item);
    if (vprocess_t* process = rend_proc_get())
        process->unlock();
}

bool r_state_u::load_memory()
{
    if (!m_item)
        return false;
    const char* name = m_item->get_name();
    auto_ptr_t<file_t> file(fs_open(string(name), FS_REALM_UFS));
    if (!file) {
        error("can't open renderstate file: %s", name);
        return false;
    }
    const uint64_t size = file->size();
    // The read takes a 32-bit length; a size of 4294967296 would be cut to 0 by the cast.
    if (size >= (uint64_t(1) << 32)) {
        error("failed to open : %s (Size %" PRIu64 " too big!)", name, size);
        return false;
    }
    // An empty file still gets one byte and skips the read, so it reaches the parser as text of
    // length 0.
    char* text = new (std::nothrow) char[size ? size : 1];
    if (!text || (size && !file->read(text, static_cast<uint32_t>(size)))) {
        error("can't read renderstate file: %s", name);
        delete[] text;
        return false;
    }
    // Without the reset, a reload would keep settings that the new text no longer mentions.
    r_state_reset(&state);
    const bool parsed = r_state_parse_data(&state, text, static_cast<unsigned>(size));
    delete[] text;
    if (!parsed) {
        error("r_state_parse: error parsing: %s", name);
        return false;
    }
    m_item->flags |= CI_MEM_VALID;
    return true;
}

void r_state_u::unload_memory()
{
    if (m_item)
        m_item->flags &= ~CI_MEM_VALID;
}

r_state_u* r_state_u::from(c_item_t* item)
{
    // The descriptor test is what makes the downcast below valid.
    if (!item || !item->unit || !unit_system_t::inherits_from(item->unit->get_descriptor(), &unit_descriptor))
        return nullptr;
    return static_cast<r_state_u*>(item->unit);
}

}  // namespace morva
