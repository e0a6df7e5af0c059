// career file: the economy tree written to and read from its unit file
#pragma once
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class economy_u;

// Writes the economy and every unit it owns (the traversal of owned units) into the open
// file, every write checked; false, reported with the path the file stands for, when one
// fails or there is no economy.
bool write_economy(economy_u* economy, file_t& file, const string& path);
// Writes the economy to the union path whole: into a new temporary file beside it, put
// over the old file only when complete and on the storage. On any failure the temporary
// file is removed, the old file stays as it was, and the failure is reported with the path.
bool save_economy_file(economy_u* economy, const string& path);
// Reads the economy tree of the union path (its root must be an economy); null, reported
// with the path (the reader names the line of a broken file), otherwise. Driving log
// events past the day's last hour start at it (said once with the path).
owner_ptr_ret_t<economy_u> load_economy_file(const string& path);

}  // namespace morva
