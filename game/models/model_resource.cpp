// model resources: the base of the four model file classes, their loaders, lock callbacks, obtaining by path and the reports of their checks
#include "game/models/model_resource.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "game/management/item/prefab_desc.h"
#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/resource/resource_loader.h"

namespace morva {

// Connects model files with the host's memory manager and guards the way from raw file to readable
// bytes. The loaders tie file extensions to classes, and the obtain functions fetch a resource by
// path as a counted tie. load_versioned accepts a file only after its version and its contents
// pass, because everything later reads the data in place. Bound resources hold the module through
// the lock callbacks, which must be set before the first bind: a resource bound earlier takes no
// lock.
MV_UNIT_DEFINE_ABSTRACT(model_resource_u)

namespace {

// The module's loader records: the extension and the class of its resources.
resource_loader_t desc_loader(".zmd", &model_desc_u::unit_descriptor);
resource_loader_t geom_loader(".zmg", &model_geom_u::unit_descriptor);
resource_loader_t anim_loader(".zma", &model_anim_u::unit_descriptor);
// Registering and unregistering both walk this list, so a new loader takes part only once it is
// added here.
resource_loader_t* const loaders[] = {&desc_loader, &geom_loader, &anim_loader};

// Stored once by the module's registration; every bound model resource calls them.
model_lock_fn_t lock_callback = nullptr;
model_lock_fn_t unlock_callback = nullptr;

template <class T>
resource_tie_t<T> obtain(const string& path)
{
    c_item_ptr_t item;
    // The item pointer takes over the reference that MM_KEEP_REF asks for, so the item stays
    // referenced while the tie is made from it.
    item.attach(mm_obtain(MM_LOAD | MM_KEEP_REF, path, &T::unit_descriptor, 0));
    return resource_tie_t<T>::from_item(item.get());
}

void free_class(const unit_descriptor_t* type)
{
    // Freeing the data alone does not end a resource's lock on the module; that happens when its
    // item is unbound, hence the removal that follows. Either host function may be absent and is
    // then skipped.
    if (_mm_mem_free_unreferenced)
        _mm_mem_free_unreferenced(-1, type);
    if (_mm_remove_unreferenced)
        _mm_remove_unreferenced(-1, type);
}

}  // namespace

void model_set_lock_callbacks(model_lock_fn_t lock, model_lock_fn_t unlock)
{
    lock_callback = lock;
    unlock_callback = unlock;
}

bool model_register_loaders()
{
    if (!mm_register_loader) {
        error("[model] The host offers no resource loader registration.");
        return false;
    }
    bool all = true;
    // The call stands left of the && so that one refused loader does not keep the next ones from
    // being registered.
    for (resource_loader_t* loader : loaders)
        all = mm_register_loader(loader) && all;
    return all;
}

void model_unregister_loaders()
{
    if (!mm_unregister_loader)
        return;
    // After a partly refused registration only the accepted loaders are taken back.
    for (resource_loader_t* loader : loaders)
        if (loader->registered)
            mm_unregister_loader(loader);
}

void model_free_unreferenced()
{
    // Descriptors first: they hold their geometry. Prefab descriptors lock the module
    // the same way.
    free_class(&prefab_desc_u::unit_descriptor);
    free_class(&model_desc_u::unit_descriptor);
    free_class(&model_geom_u::unit_descriptor);
    free_class(&model_anim_u::unit_descriptor);
    free_class(&model_coll_u::unit_descriptor);
}

resource_tie_t<model_desc_u> obtain_model_desc(const string& path)
{
    return obtain<model_desc_u>(path);
}

resource_tie_t<model_geom_u> obtain_model_geom(const string& path)
{
    return obtain<model_geom_u>(path);
}

resource_tie_t<model_anim_u> obtain_model_anim(const string& path)
{
    return obtain<model_anim_u>(path);
}

resource_tie_t<model_coll_u> obtain_model_coll(const string& path)
{
    return obtain<model_coll_u>(path);
}

void model_report_malformed(const char* kind, const char* path, const char* what, uint64_t offset)
{
    error("[model] Model %s '%s' is malformed: %s at byte %" PRIu64 ".", kind, path, what, offset);
}

bool model_check_t::fail(uint64_t offset, const char* format, ...) const
{
    // vsnprintf cuts longer texts to 199 characters and still terminates them.
    char what[200];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    model_report_malformed(kind, path, what, offset);
    return false;
}

bool model_check_t::table(const model_bytes_t& file, unsigned word, uint64_t count, uint64_t record_size,
                          const char* name) const
{
    // The word number counts 4-byte words, so word 3 is read at byte 12. The fault is reported at
    // that header field, not at the table it points to.
    if (!file.holds(file.u32(4 * word), count, record_size))
        return fail(4 * word, "the %s table of %llu entries lies outside the file", name,
                    static_cast<unsigned long long>(count));
    return true;
}

// model_resource_u

void model_resource_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    // m_locked records that this very unit took the lock, so callbacks stored after the bind
    // cannot lead to an unlock without a matching lock.
    if (lock_callback) {
        lock_callback();
        m_locked = true;
    }
}

void model_resource_u::unbind_item(c_item_t* item)
{
    if (m_locked) {
        // Cleared before the callback runs, so a second unbind does not unlock again.
        m_locked = false;
        if (unlock_callback)
            unlock_callback();
    }
    resource_unit_u::unbind_item(item);
}

model_bytes_t model_resource_u::bytes() const
{
    // A use taken and dropped at once makes the data resident and touches it in the LRU.
    void* data = item_use_data(m_item);
    if (!data)
        return model_bytes_t(nullptr, 0);
    item_drop_data(m_item);
    return model_bytes_t(data, m_item->data_size);
}

const char* model_resource_u::path() const
{
    return m_item ? m_item->get_name() : "";
}

bool model_resource_u::read_file()
{
    return m_item && ufs_plain_load(m_item) != nullptr;
}

bool model_resource_u::load_versioned(const char* kind, uint32_t expected,
                                      bool (*check)(const model_bytes_t& file, const char* path))
{
    if (!read_file())
        return false;
    // The version is tested before the contents, so the check only ever sees files of the expected
    // version. Either failure unloads the data, and a rejected file does not stay behind to be
    // read in place.
    const uint32_t version = read_version();
    if (version != expected) {
        error("[model] Model %s '%s' has incorrect file version %u - expected version %u", kind, path(), version,
              expected);
        unload_memory();
        return false;
    }
    if (!check(model_bytes_t(m_item->data, m_item->data_size), path())) {
        unload_memory();
        return false;
    }
    return true;
}

uint32_t model_resource_u::read_version()
{
    const void* data = item_use_data(m_item);
    if (!data)
        return 0;
    // The word is copied out while the use still holds the data, since its address may not last
    // after the drop.
    const uint32_t version = model_bytes_t(data, m_item->data_size).u32(0);
    item_drop_data(m_item);
    return version;
}

int model_resource_u::find_token(const char* tag, unsigned count_word, unsigned table_word, token_t token,
                                 const char* what)
{
    model_bytes_t file = bytes();
    // Header words are turned into byte offsets: word 5 lies at byte 20. With a table at byte 64,
    // token 3 is read at 64 + 8 * 3 = 88, computed in 64 bits so that a large index cannot wrap.
    const uint32_t count = file.u32(4 * count_word);
    const uint64_t table = file.u32(4 * table_word);
    // A linear search in which the first of several equal tokens wins; a count of 0 goes straight
    // to the report.
    for (uint32_t i = 0; i < count; ++i)
        if (file.u64(table + 8 * uint64_t(i)) == token)
            return int(i);
    string_dyn_t<> name;
    token_to_string(&name, token);
    error("%s Unknown %s name '%s' on model '%s'", tag, what, name.c_str(), path());
    return -1;
}

}  // namespace morva
