// entity files: the ".esc" loader, which reads a server and a client block of entities from text
#pragma once
#include <cstdint>

namespace morva {

class c_item_t;
class resource_loader_t;

// Limits of one parse: bytes of entity data per side (the block header included), nested
// entity levels, characters of a quoted string.
constexpr uint32_t ESTRUCT_STAGING_SIZE = 819200;
constexpr unsigned ESTRUCT_NESTING_MAX = 31;
constexpr unsigned ESTRUCT_STRING_MAX = 2047;
// Rids are 16-bit: the rid table of a block has at most this many entries.
constexpr uint32_t ESTRUCT_RID_MAX = 32768;

// The loader of ".esc" files; the shared library's guard registers it with the others.
extern resource_loader_t entity_esc_loader;

void entity_register_loader();
void entity_unregister_loader();
// Frees and removes what nobody references of the structures, entities and blocks.
void entity_free_unreferenced();

// Loads the structure item from the plain text of the file its name gives; false
// (reported) on failure.
bool entity_struct_load(c_item_t* item);
// Parses the text into the structure item's two blocks; true when the whole text is
// accepted.
bool estruct_parse(c_item_t* item, const char* text, uint32_t length);
// Drops the references that a loaded block's entity items hold for their structure,
// children first, so that each goes with its entity.
void eblock_release_entities(c_item_t* block);

}  // namespace morva
