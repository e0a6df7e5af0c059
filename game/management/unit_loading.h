// unit loading: the units of one class family read from a unit file or from every unit file of a folder
#pragma once
#include "mvcore/collections/arrays/array.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

struct unit_descriptor_t;

// An array that owns the units it holds.
using unit_owner_array_t = array_dyn_t<owner_ptr_t<>>;

// Reads every unit file (".vkt", compared exactly) of the folder in the union file system,
// not descending into subfolders, and appends to the array each unit whose class is the
// descriptor's or derives from it (every unit without a descriptor). A file that cannot
// be opened is skipped; units of other classes are dropped. False when the folder cannot
// be listed or the array cannot grow (what was appended stays).
bool load_unit_directory(unit_owner_array_t& array, const unit_descriptor_t* descriptor, const string& folder);

// Reads one unit file of the union file system and appends its units of the descriptor's
// class or a derived one (every unit without a descriptor). False, with the array as it
// was, when the file cannot be opened or read.
bool load_filtered_unit_array(unit_owner_array_t& array, const string& path, const unit_descriptor_t* descriptor);

}  // namespace morva
