// career file: the economy tree written to and read from its unit file
#pragma once
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class economy_u;

// Writes the economy and every unit it owns (the traversal of owned units) to the union
// path, every write and the close checked. False, reported with the path, when any of
// them fails; the file is then incomplete and the caller's to drop.
bool save_economy_file(economy_u* economy, const string& path);
// Writes the economy under a temporary name beside the path ("<path>.tmp") and renames it
// over the old file only when complete. On any failure the temporary file is removed, the
// old file stays as it was, and the failure is reported with the path.
bool replace_economy_file(economy_u* economy, const string& path);
// Reads the economy tree of the union path (its root must be an economy); null, reported
// with the path (the reader names the line of a broken file), otherwise. Driving log
// events past the day's last hour start at it (said once with the path).
owner_ptr_ret_t<economy_u> load_economy_file(const string& path);

}  // namespace morva
