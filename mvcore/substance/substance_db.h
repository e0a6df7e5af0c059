// substance database: the 256 named substances materials are made of
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"

namespace morva {

constexpr uint32_t SUBSTANCE_COUNT = 256;
constexpr uint32_t SUBSTANCE_NONE = 0xFFFFFFFFu;

// Sets the union path of the substance file read by the next load.
void set_substance_file(const string& path);
// The first request loads the file; later ones only count. The count rises even when
// loading fails, so the file is read again only after every request was released.
void substance_db_request();
// The last release clears every slot (names, hashes and user data).
void substance_db_release();

// The slot's name; the empty string for an index of 256 or more.
const string& substance_idx2name(uint32_t index);
// The index of the slot with exactly this name (case-sensitive), or SUBSTANCE_NONE.
uint32_t substance_name2idx(const string& name);
// User data of a slot, not owned; null and ignored for an index of 256 or more.
void* substance_get_data(uint32_t index);
void substance_set_data(uint32_t index, void* data);
// Number of slots that hold a substance.
uint32_t get_used_substance_count();

}  // namespace morva
