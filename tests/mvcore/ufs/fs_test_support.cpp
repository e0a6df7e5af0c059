// test support for the file systems: a scratch folder, started roots, captured messages
#include "fs_test_support.h"

namespace fs_test {

void fs_fixture_t::SetUp()
{
    ASSERT_TRUE(open_scratch("mvcore_fs"));
    morva::fs_init_roots();
}

void fs_fixture_t::TearDown()
{
    morva::fs_shutdown_roots();
    close_scratch();
}

std::string read_all(morva::file_t& file)
{
    std::string content(file.size(), '\0');
    file.seek(0, morva::FS_SEEK_SET);
    if (!content.empty() && !file.read(content.data(), static_cast<uint32_t>(content.size())))
        return "<read failed>";
    return content;
}

}  // namespace fs_test
