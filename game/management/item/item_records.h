// map item records: the little-endian fields of item and node records in the binary map
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"
#include "mvcore/mvutils/ufs/file.h"

namespace morva {

// Item and node records are written field by field without padding, every number in
// little-endian order. Each call transfers one field at the file's position and answers
// whether it succeeded; a failed read leaves the destination as it was, so a record
// reader can read every field and answer the AND of the results.
bool record_write_u8(file_t& file, uint8_t value);
bool record_write_u16(file_t& file, uint16_t value);
bool record_write_i16(file_t& file, int16_t value);
bool record_write_u32(file_t& file, uint32_t value);
bool record_write_i32(file_t& file, int32_t value);
bool record_write_f32(file_t& file, float value);
bool record_write_vec3(file_t& file, const vec3& value);

bool record_read_u8(file_t& file, uint8_t* value);
bool record_read_u16(file_t& file, uint16_t* value);
bool record_read_i16(file_t& file, int16_t* value);
bool record_read_u32(file_t& file, uint32_t* value);
bool record_read_i32(file_t& file, int32_t* value);
bool record_read_f32(file_t& file, float* value);
bool record_read_vec3(file_t& file, vec3* value);

}  // namespace morva
