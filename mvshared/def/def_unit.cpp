// definition resources: the resource unit that loads a .def file into a pool through the data cipher
#include "mvshared/def/def_unit.h"

#include <cstring>

#include "mvcore/messages.h"
#include "mvshared/def/data_cipher.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/def/def_parse.h"

namespace morva {

// Loads a definition file as a resource: load_memory() deciphers the file, parses it into a new
// def_pool_t and hands that to the bound item. While a parse runs, its name stands on the
// g_loading stack, which is_loading() searches so that a nested load can detect a file already in
// progress. refresh_item() loads through the same path but keeps the old pool until the new one is
// ready.
MV_UNIT_DEFINE(def_u)

namespace {

// The names being loaded, outermost first; a definition file loads others only through
// its external sources, so the depth is that of the parse.
constexpr unsigned LOADING_MAX = 16;
// Holds pointers, not copies, so a name must stay valid until its parse returns.
const char* g_loading[LOADING_MAX];
unsigned g_loading_count = 0;

}  // namespace

bool def_u::is_loading(const char* name)
{
    for (unsigned i = 0; i < g_loading_count; ++i)
        if (strcmp(g_loading[i], name) == 0)
            return true;
    return false;
}

void def_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    item->flags |= CI_NO_MEM_LRU;
}

bool def_u::load_memory()
{
    c_item_t* item = m_item;
    if (!item)
        return false;
    const char* name = item->get_name();
    if (g_loading_count >= LOADING_MAX) {
        error("[def parse] %s: external definitions nested too deeply", name);
        return false;
    }
    cipher_buf_t* text = decipher_file(name);
    if (!text)
        return false;

    char directory[256];
    const char* slash = strrchr(name, '/');
    // "defs/ui/a.def" gives 7 and thus the directory "defs/ui"; a name without a slash gives an
    // empty directory.
    size_t length = slash ? size_t(slash - name) : 0;
    if (length >= sizeof directory)
        length = sizeof directory - 1;
    memcpy(directory, name, length);
    directory[length] = 0;

    auto* pool = new (std::nothrow) def_pool_t;
    // Pushed and popped closely around the parse, on success and failure alike, so the stack stays
    // balanced.
    g_loading[g_loading_count++] = name;
    bool ok = pool && def_parse(pool, directory, name, text->data, text->length);
    --g_loading_count;
    cipher_buf_free(text);
    if (!ok) {
        delete pool;
        return false;
    }
    // The item is touched only after success; refresh_item() relies on this when it restores the
    // old pool.
    item->data = pool;
    item->flags |= CI_MEM_VALID;
    return true;
}

void def_u::unload_memory()
{
    if (!m_item)
        return;
    delete static_cast<def_pool_t*>(m_item->data);
    m_item->data = nullptr;
    m_item->flags &= ~CI_MEM_VALID;
}

int32_t def_u::refresh_item()
{
    c_item_t* item = m_item;
    if (!item || !item->has(CI_MEM_VALID))
        return REFRESH_OK;
    // A locked item may have users holding its pool, so the pool is not replaced.
    if (item->is_locked())
        return REFRESH_FIXED;
    void* old = item->data;
    item->data = nullptr;
    item->flags &= ~CI_MEM_VALID;
    if (!load_memory()) {
        item->data = old;
        item->flags |= CI_MEM_VALID;
        return REFRESH_CHANGED_TOO_MUCH;
    }
    // The old pool is destroyed only now, as until the load succeeded it could still be put back.
    delete static_cast<def_pool_t*>(old);
    return REFRESH_OK;
}

}  // namespace morva
