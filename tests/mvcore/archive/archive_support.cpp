// test support for archives and mounts: scratch folder, environment and archive fixtures
#include "archive_support.h"

#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace archive_test {

// Builds archives from records, in memory or as files in a scratch folder, and reads files back
// through the mounted union. SetUp makes the scratch folder the working folder and points the home
// and temporary variables into it before it starts the file system roots; TearDown stops the
// roots, returns to the saved folder and then closes the scratch folder. A failed read comes back
// as marker text, so a test can compare it like any other content.
std::string make_zip(const std::vector<zip_record_t>& records)
{
    std::string bytes, reason;
    EXPECT_TRUE(morva::qvz::build_zip(records, &bytes, &reason)) << reason;
    return bytes;
}

zip_record_t file_record(const std::string& name, const std::string& data)
{
    zip_record_t r;
    r.name = name;
    r.data = data;
    return r;
}

void archive_fixture_t::SetUp()
{
    ASSERT_TRUE(open_scratch("mvcore_archive"));
    m_saved_cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    make_native_dir("home");
    make_native_dir("tmp");
    setenv("HOME", native("home").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", native("home/Documents").c_str(), 1);
    setenv("TMPDIR", native("tmp").c_str(), 1);
    morva::fs_init_roots();
}

void archive_fixture_t::TearDown()
{
    morva::fs_shutdown_roots();
    if (chdir(m_saved_cwd.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << m_saved_cwd;
    close_scratch();
}

void archive_fixture_t::write_zip(const std::string& name, const std::vector<zip_record_t>& records) const
{
    write_native(name, make_zip(records));
}

std::string archive_fixture_t::read_union(const std::string& path) const
{
    morva::auto_ptr_t<morva::file_t> file = morva::fs_open(path.c_str(), morva::FS_REALM_UFS);
    if (!file)
        return "<missing>";
    std::string content(file->size(), '\0');
    // An empty file skips the read and gives an empty string, which differs from both markers.
    if (!content.empty() && !file->read(content.data(), static_cast<uint32_t>(content.size())))
        return "<read failed>";
    return content;
}

}  // namespace archive_test
