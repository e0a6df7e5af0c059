// resource manager of the host: items by name and type, loaders, references, the memory LRU
#pragma once
#include <cstddef>
#include <cstdint>

#include "host_api/c_item.h"
#include "morvane/mem_pool.h"
#include "mvcore/collections/block_pool.h"
#include "mvcore/strings/string.h"

namespace morva {

class resource_loader_t;
struct unit_descriptor_t;
class unit_system_t;

// Buckets: shared named items by name hash, then one for unshared named items and one
// for anonymous items.
constexpr unsigned MM_NAME_BUCKETS = 101;
constexpr unsigned MM_BUCKET_UNSHARED = 101;
constexpr unsigned MM_BUCKET_ANONYMOUS = 102;
constexpr unsigned MM_BUCKETS = 103;
constexpr unsigned MM_LOADERS_MAX = 64;
constexpr unsigned MM_ITEMS_PER_BLOCK = 256;

// The flags a caller of obtain may ask for.
constexpr int32_t MM_OBTAIN_FLAGS = CI_IMM_DESTROY | CI_NOT_SHARED | CI_NO_MEM_LRU;

// h = h * 29 + c, then h += h >> 16, over the bytes taken as signed.
uint32_t mm_name_hash(const char* name);
// A name cut for a listing column: longer than width, "..." and its last width - 3 characters.
void mm_fit_name(const char* name, unsigned width, char* out, size_t out_size);
// A size as a listing shows it: bytes up to 10239, then kilobytes up to 10485759, then megabytes.
void mm_format_size(size_t size, char* out, size_t out_size);

class mm_manager_t : public c_item_manager_t, public mm_pool_client_t {
public:
    mm_manager_t();
    ~mm_manager_t() override;
    mm_manager_t(const mm_manager_t&) = delete;
    mm_manager_t& operator=(const mm_manager_t&) = delete;

    mm_pool_t& pool() { return m_pool; }
    // The unit system in which resource units are created.
    void set_usystem(unit_system_t* usystem) { m_usystem = usystem; }

    // The item for a kind (two low bits: 0 new anonymous, 1 named, 2 named and cached
    // with a warning on failure, 3 named and cached or null; +4 leaves the caller a
    // reference), a name, a unit class (null: guessed from the loaders) and flags.
    c_item_t* obtain(uint32_t kind, const string& name, const unit_descriptor_t* type, int32_t flags);
    // The shared item of that name, or null.
    c_item_t* find(const string& name) const;
    // The refresh code of the shared item of that name; 0 when there is none.
    int32_t refresh(const string& name);
    static void warn_refresh(int32_t code, c_item_t* item);

    bool register_loader(resource_loader_t* loader);
    bool unregister_loader(resource_loader_t* loader);
    unsigned loader_count() const { return m_loader_count; }
    // The loader at a place of the registry (in order of registration), or null past the end.
    resource_loader_t* loader_at(unsigned index) const { return index < m_loader_count ? m_loaders[index] : nullptr; }

    // Kind -1 is every hardware kind, a null type every class. Busy items are skipped.
    void hw_free_unreferenced(int32_t kind, const unit_descriptor_t* type);
    void mem_free_unreferenced(int32_t kind, const unit_descriptor_t* type);
    void hw_free_all(int32_t kind, const unit_descriptor_t* type);
    void mem_free_all(int32_t kind, const unit_descriptor_t* type);
    void remove_unreferenced(int32_t kind, const unit_descriptor_t* type);
    unsigned item_count() const;

    // Unbinds and drops the unit, takes the item out of every list and frees it.
    void remove_item(c_item_t* item);

    // The memory LRU, newest first.
    void lru_insert(c_item_t* item);
    void lru_remove(c_item_t* item);
    c_item_t* lru_newest() const { return m_lru_newest; }

    // "mm_dump" with its word of letters; false (usage printed) for an unknown letter.
    bool dump(const char* letters);
    void dump_items(bool children);

    // c_item_manager_t
    void* alloc_data(c_item_t* item, size_t size) override;
    void release_data(c_item_t* item) override;
    void add_child(c_item_t* parent, c_item_t* child) override;
    void remove_child(c_item_t* child) override;

    // mm_pool_client_t
    bool evict_step() override;
    bool can_move(c_item_t* owner) override;
    void pre_move(c_item_t* owner, void* old_data, void* new_data) override;
    void post_move(c_item_t* owner, void* old_data, void* new_data) override;

private:
    c_item_t* create(const string& name, bool anonymous, int32_t flags, const unit_descriptor_t* type);
    const unit_descriptor_t* guess_type(const string& name);
    template <typename F>
    void walk(int32_t kind, const unit_descriptor_t* type, F work);
    void print_item(c_item_t* item, bool child, bool lru, unsigned* entries, size_t* bytes);
    void dump_blocks();
    void dump_lru(bool children);

    mm_pool_t m_pool;
    unit_system_t* m_usystem = nullptr;
    bmem_manager_t m_named_records;
    bmem_manager_t m_anonymous_records;
    c_item_t* m_buckets[MM_BUCKETS] = {};
    c_item_t* m_lru_newest = nullptr;
    c_item_t* m_lru_oldest = nullptr;
    resource_loader_t* m_loaders[MM_LOADERS_MAX] = {};
    unsigned m_loader_count = 0;
};

}  // namespace morva
