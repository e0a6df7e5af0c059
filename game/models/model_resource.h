// model resources: the base of the four model file classes, their loaders, lock callbacks, obtaining by path and the reports of their checks
#pragma once
#include <cstdint>

#include "game/models/model_bytes.h"
#include "mvcore/strings/token.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

class model_desc_u;
class model_geom_u;
class model_anim_u;
class model_coll_u;

// The pair of callbacks every model resource calls after binding its item (lock) and
// before unbinding it (unlock), so that the module is not unloaded under a bound model.
// The game's registration hands the guard process's lock and unlock here once.
typedef void (*model_lock_fn_t)();
void model_set_lock_callbacks(model_lock_fn_t lock, model_lock_fn_t unlock);

// Registers the ".zmd", ".zmg" and ".zma" loaders with the host's memory manager
// (collision files are only obtained with their class named). False when the host
// refused one, which it reports.
bool model_register_loaders();
// Unregisters the three loaders again (those that are registered).
void model_unregister_loaders();
// Frees the memory copies of the model resources that nobody references and removes
// their items, so that their locks on the module end; for the guard while it shuts down.
void model_free_unreferenced();

// The model resource at a path through the memory manager, loaded, as a counted tie;
// empty when the file cannot be had (the manager reports why) or the item there is of
// another class.
resource_tie_t<model_desc_u> obtain_model_desc(const string& path);
resource_tie_t<model_geom_u> obtain_model_geom(const string& path);
resource_tie_t<model_anim_u> obtain_model_anim(const string& path);
resource_tie_t<model_coll_u> obtain_model_coll(const string& path);

// What the four model file classes share: the whole file is the item's data and is read
// in place; binding and unbinding call the lock callbacks.
class model_resource_u : public resource_unit_u {
    MV_UNIT_ABSTRACT_CLASS(model_resource_u, resource_unit_u)
public:
    // The base binding, then the lock callback.
    void bind_item(c_item_t* item) override;
    // The unlock callback (when this unit called the lock), then the base unbinding.
    void unbind_item(c_item_t* item) override;

    // The loaded file, read again first when it is not resident; an empty view when it
    // cannot be had. Takes no lasting use: the address holds only while the caller keeps
    // the data from being freed or moved (a template's data use does).
    model_bytes_t bytes() const;
    // The item's path, "" without an item.
    const char* path() const;

protected:
    // Reads the whole file into the item; false (reported) when it cannot be read.
    bool read_file();
    // The load of a file of a kind ("descriptor" ...) that opens with its version word: reads
    // it, checks the version, then the rest with the check. False, reported and with the
    // data unloaded, at the first step that fails.
    bool load_versioned(const char* kind, uint32_t expected,
                        bool (*check)(const model_bytes_t& file, const char* path));
    // The version word read under a data use of the item (0 for a file shorter than 4 bytes).
    uint32_t read_version();
    // The index of the token in the file's table of 8-byte tokens whose count and offset
    // stand in the two header words; -1 after reporting "<tag> Unknown <what> name ...".
    int find_token(const char* tag, unsigned count_word, unsigned table_word, token_t token, const char* what);

private:
    bool m_locked = false;
};

// "[model] Model <kind> '<path>' is malformed: <what> at byte <offset>."
void model_report_malformed(const char* kind, const char* path, const char* what, uint64_t offset);

// What every check of a loaded model file reports with: the file's kind ("descriptor",
// "geometry" ...) and path.
struct model_check_t {
    const char* kind;
    const char* path;

    // Reports the fault, formatted, at a byte offset as model_report_malformed does; always false.
    bool fail(uint64_t offset, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // Whether the table of count records of record_size bytes, at the offset in the header
    // word, lies inside the file; reported when it does not.
    bool table(const model_bytes_t& file, unsigned word, uint64_t count, uint64_t record_size, const char* name) const;
};

}  // namespace morva
