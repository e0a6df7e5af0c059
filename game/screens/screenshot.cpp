// screenshots: the numbering that skips existing files, the PNG file written whole and the messages of each failure
#include "game/screens/screenshot.h"

#include "mvcore/image/hbmp.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_links.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvshared/render/r_lines.h"

namespace morva {

bool screenshot_writer_t::next_name(mstring_t* out)
{
    while (counter < SCREENSHOT_LIMIT) {
        out->printf(SCREENSHOT_NAME_FORMAT, counter);
        ++counter;
        if (!fs_file_exists(*out, FS_REALM_UFS))
            return true;
    }
    error("Refusing to create more screenshot images. (%u limit exceeded)", SCREENSHOT_LIMIT);
    return false;
}

bool screenshot_writer_t::write(const hbmp_t* image)
{
    if (!image)
        return false;
    // A screenshot folder that is a link would take the pictures to wherever it points.
    string_dyn_t<> linked;
    if (fs_find_linked_folder(string(SCREENSHOT_FOLDER), FS_REALM_UFS, &linked)) {
        error("The screenshot folder '%s' is a link: the screenshot is not written.", linked.c_str());
        return false;
    }
    string_fixed_t<64> name;
    if (!next_name(&name))
        return false;
    // Written whole through the one writer: a link standing at the name is replaced, never
    // written through.
    fs_whole_file_t whole;
    if (!whole.open(name, FS_REALM_UFS)) {
        error("Unable to open file for writing screenshot!");
        return false;
    }
    if (!png_save(whole.file(), image) || !whole.finish() || !whole.commit()) {
        error("Error writing screenshot image '%s'.", name.c_str());
        return false;
    }
    message("Screenshot written: '%s'.", name.c_str());
    return true;
}

screenshot_writer_t& game_screenshots()
{
    static screenshot_writer_t writer;
    return writer;
}

void screenshot_captured(const hbmp_t* image)
{
    game_screenshots().write(image);
}

}  // namespace morva
