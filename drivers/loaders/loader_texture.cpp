// texture loaders: the base unit of every image resource, its item memory and the placeholder image
#include "drivers/loaders/loader_texture.h"

#include <cstring>

#include "mvshared/process/vprocess.h"

namespace morva {

// Holds what the image loaders share. An image is a single block of item memory, with an hbmp_t in
// front and its pixels right behind, so the pointer inside the header must be renewed whenever the
// block moves. Loaders get such a block from texture_alloc and fill it, or call
// texture_placeholder after a failure. Each bound image also holds the guard process, if one is
// set.
MV_UNIT_DEFINE(loader_texture_u)

namespace {

vprocess_t* guard_process = nullptr;

// Hardware kind of textures in the memory manager.
constexpr int32_t HW_KIND_TEXTURE = 1;

}  // namespace

void loaders_set_guard(vprocess_t* guard) { guard_process = guard; }

vprocess_t* loaders_guard() { return guard_process; }

void loader_texture_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    if (guard_process)
        guard_process->lock();
    item->hw_kind = HW_KIND_TEXTURE;
}

void loader_texture_u::unbind_item(c_item_t* item)
{
    // Mirrors bind_item in reverse order.
    if (guard_process)
        guard_process->unlock();
    resource_unit_u::unbind_item(item);
}

void loader_texture_u::post_move(void* old_data, void* new_data)
{
    resource_unit_u::post_move(old_data, new_data);
    // The header was moved with its old pointer, which still leads into the former block.
    if (new_data)
        static_cast<hbmp_t*>(new_data)->data = static_cast<uint8_t*>(new_data) + sizeof(hbmp_t);
}

hbmp_t* texture_alloc(c_item_t* item, size_t pixel_bytes, uint32_t width, uint32_t height,
                      uint32_t mip_count, hbmp_type_t type)
{
    // One allocation serves both parts, so releasing the item's data frees header and pixels
    // together.
    void* block = item->manager->alloc_data(item, sizeof(hbmp_t) + pixel_bytes);
    if (!block)
        return nullptr;
    hbmp_t* image = static_cast<hbmp_t*>(block);
    // The sides must already be at most TEXTURE_SIDE_MAX: 65536 would be stored as 0.
    image->width = static_cast<uint16_t>(width);
    image->height = static_cast<uint16_t>(height);
    image->depth = 1;
    image->mip_count = static_cast<uint16_t>(mip_count);
    image->type = type;
    image->data = static_cast<uint8_t*>(block) + sizeof(hbmp_t);
    return image;
}

bool texture_placeholder(c_item_t* item)
{
    static const uint8_t magenta[4] = {0xFF, 0x00, 0xFF, 0xFF};
    // A load that failed half-way may have left its own block.
    if (item->data)
        item->manager->release_data(item);
    // Four bytes are one RGBA pixel, which matches the 1 x 1 size and the single level.
    hbmp_t* image = texture_alloc(item, sizeof(magenta), 1, 1, 1, hbmp_rgba);
    if (!image)
        return false;
    memcpy(image->data, magenta, sizeof(magenta));
    return true;
}

}  // namespace morva
