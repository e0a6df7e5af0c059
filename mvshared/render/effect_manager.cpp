// effect manager: the table of effect files, their names and the units made from them
#include "mvshared/render/effect_manager.h"

#include "mvcore/auto_ptr.h"
#include "mvcore/collections/hash/vhash.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/strings/v_path.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/effect.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

namespace {

// Maps effect names to units, scanning folders and loading descriptions only when a lookup needs
// them. Registering a folder marks the table dirty, the next r_effect_get rescans, and the entry
// found there creates its unit once and keeps it. Passes need a graphics context: r_effect_init
// builds them for units that exist and remembers the context for those created later. All
// functions share one manager object, without any locking.
struct effect_entry_t {
    string_dyn_t<> path;
    owner_ptr_t<effect_u> unit;
};

// The entries array owns the entries, while the hash only points at them. Each entry is filed
// under two names, so deletion must go through the array; going through the hash would meet the
// same entry twice.
struct effect_table_t {
    array_dyn_t<effect_entry_t*> entries;
    vptrhash_t names;

    ~effect_table_t()
    {
        for (effect_entry_t* entry : entries)
            delete entry;
    }
    effect_entry_t* find(const string& name) const
    {
        return static_cast<effect_entry_t*>(names.find(name.c_str(), name.length()));
    }
};

struct effect_manager_t {
    auto_ptr_t<effect_table_t> table;
    auto_ptr_t<array_dyn_t<string_dyn_t<>>> folders;
    // Starts true so that the first lookup scans even if no folder has been registered.
    bool dirty = true;
    // Null means that new effects are left without passes until r_effect_init runs.
    r_context_t* context = nullptr;
    gfx_path_t path = 0;
};

effect_manager_t manager;

effect_u* load_effect(const effect_entry_t& entry)
{
    c_item_ptr_t item;
    item.attach(mm_obtain(MM_LOAD | MM_KEEP_REF, entry.path, nullptr, 0));
    // The loaded item is checked to hold a description unit before the cast, since the file
    // extension alone does not prove what was loaded.
    if (!item || !item->unit || !unit_system_t::inherits_from(item->unit->get_descriptor(), &rfx_u::unit_descriptor)) {
        error("[r_effect] Can not load the file '%s'.", entry.path.c_str());
        return nullptr;
    }
    rfx_u* rfx = static_cast<rfx_u*>(item->unit);
    const string_dyn_t<>& class_name = rfx->get_rfx().class_name;
    unit_system_t* system = effect_engine_usystem();
    const unit_descriptor_t* type = system ? system->find_unit_type(class_name) : nullptr;
    // An abstract or foreign class named by the file is refused, never instantiated.
    unit_base_t* unit = type && type->create && unit_system_t::inherits_from(type, &effect_u::unit_descriptor)
                            ? system->create_unit(*type)
                            : nullptr;
    if (!unit) {
        error("[r_effect] failed to create effect unit (%s) from: %s", class_name.c_str(), entry.path.c_str());
        return nullptr;
    }
    effect_u* effect = static_cast<effect_u*>(unit);
    // The effect takes its own hold on the description here, because the local item pointer ends
    // with this function.
    effect->set_rfx(rfx);
    return effect;
}

}  // namespace

void r_effect_manager_init()
{
    manager.table.reset(new effect_table_t);
    manager.folders.reset(new array_dyn_t<string_dyn_t<>>);
    manager.dirty = true;
}

void r_effect_manager_shutdown()
{
    // The context and path are left alone; r_effect_shutdown is what resets them.
    manager.folders.reset();
    manager.table.reset();
}

void r_effect_register_directory(const string& folder)
{
    if (!manager.folders)
        r_effect_manager_init();
    manager.folders->append(string_dyn_t<>(folder));
    manager.dirty = true;
}

void r_effect_rescan()
{
    if (!manager.table)
        r_effect_manager_init();
    // The new table is built beside the old one, which must stay searchable so that existing units
    // can be moved across.
    auto_ptr_t<effect_table_t> fresh(new effect_table_t);
    for (const string_dyn_t<>& folder : *manager.folders) {
        auto_ptr_t<fs_dirlist_t> files = fs_match_files(folder, FS_REALM_UFS, string(".rfx"), true);
        for (const fs_direntry_t& file : *files) {
            string_dyn_t<> directory, name, extension, alias;
            v_fnsplit(file.name, &directory, &name, &extension);
            // A file glow.rfx is filed as both "glow" and "glow.fx", so either spelling finds the
            // same entry.
            alias.copy(name);
            alias.append(string(".fx"));
            // A clash is only reported; the later file still gets an entry of its own.
            if (fresh->find(name) || fresh->find(alias))
                warning("[r_effect] The effect name '%s' is not unique.", alias.c_str());
            effect_entry_t* entry = new effect_entry_t;
            entry->path.copy(file.name);
            // The unit is moved, not copied, which keeps pointers that callers got from
            // r_effect_get valid over a rescan. Once released, the old entry is empty, so a second
            // file of the same name does not receive the same unit.
            if (effect_entry_t* old = manager.table->find(name))
                if (old->unit)
                    entry->unit.set(old->unit.release());
            // Names are added only after the array has accepted the entry, so the hash does not
            // point at one that was deleted.
            if (!fresh->entries.append(entry)) {
                delete entry;
                continue;
            }
            fresh->names.put(name.c_str(), name.length(), entry);
            fresh->names.put(alias.c_str(), alias.length(), entry);
        }
    }
    manager.table = std::move(fresh);
    manager.dirty = false;
}

effect_u* r_effect_get(const string& name)
{
    if (!manager.table)
        r_effect_manager_init();
    // Several folders can be registered in a row at the cost of a single scan, made by the first
    // lookup after them.
    if (manager.dirty)
        r_effect_rescan();
    effect_entry_t* entry = manager.table->find(name);
    if (!entry) {
        error("[r_effect_man] Failed to create effect '%s'", name.c_str());
        return nullptr;
    }
    if (effect_u* unit = entry->unit.get())
        return unit;
    effect_u* made = load_effect(*entry);
    // Nothing is stored on failure, so the next request for this name tries to load it again.
    if (!made)
        return nullptr;
    if (!entry->unit.set(made)) {
        unit_base_t::destroy_unowned(made);
        return nullptr;
    }
    effect_u* unit = entry->unit.get();
    // Without a context the unit is returned with no passes, and r_effect_init fills them in
    // later.
    if (unit && manager.context)
        unit->init_passes(manager.context, manager.path);
    return unit;
}

void r_effect_init(r_context_t* context, gfx_path_t path)
{
    // Stored before the table is checked, so effects created after this call get their passes even
    // if no table exists yet.
    manager.context = context;
    manager.path = path;
    if (!manager.table)
        return;
    for (effect_entry_t* entry : manager.table->entries)
        if (effect_u* unit = entry->unit.get())
            unit->init_passes(context, path);
}

void r_effect_shutdown()
{
    // Only the passes go; the units and their descriptions stay in the table, ready for another
    // r_effect_init.
    if (manager.table)
        for (effect_entry_t* entry : manager.table->entries)
            if (effect_u* unit = entry->unit.get())
                unit->clear_passes();
    manager.context = nullptr;
    manager.path = 0;
}

gfx_path_t r_effect_get_path()
{
    return manager.path;
}

}  // namespace morva
