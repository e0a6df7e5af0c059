// configuration file: the stored cvars written as uset lines, replacing the old file only when complete
#include <cstring>

#include "host_api/host_api_exports.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/strings/string.h"
#include "mvshared/cvar/cvar.h"

using namespace morva;

namespace {

const char CONFIG_HEADER[] = "# morvane variable config data\r\n\r\n";

// Writes the header and one line per stored real cvar, most recently registered first.
bool write_config(file_t& file)
{
    if (!file.write(CONFIG_HEADER, sizeof(CONFIG_HEADER) - 1))
        return false;
    for (cvar_t* cvar = cvar_get_list(); cvar; cvar = cvar->next) {
        if (!cvar->stored || cvar->shadow)
            continue;
        if (!cvar->store(file))
            return false;
    }
    return true;
}

}  // namespace

// The file is written under a temporary name in the same folder and renamed over the old
// one, so that a failed write leaves the previous configuration as it was.
bool process_store_cfg(string const& path)
{
    fs_whole_file_t whole;
    if (!whole.open(path, FS_REALM_UFS))
        return false;
    verbose("storing cvars");
    if (!write_config(*whole.file()) || !whole.finish()) {
        error("[cvar] Unable to write cvar file '%s'.", path.c_str());
        return false;
    }
    if (!whole.commit()) {
        error("[cvar] Unable to replace cvar file '%s'.", path.c_str());
        return false;
    }
    return true;
}
