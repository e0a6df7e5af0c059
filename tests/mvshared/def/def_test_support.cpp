// test support for definition files: a scratch folder mounted as the union root, captured messages
#include "tests/mvshared/def/def_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mvcore/mvutils/ufs/fs.h"

void def_fs_fixture_t::SetUp()
{
    char pattern[] = "/tmp/mvshared_def_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    morva::fs_init_roots();
    m_device = std::make_unique<morva::dir_device_t>(morva::string(m_dir.c_str()), false);
    ASSERT_TRUE(morva::ufs_mount_device(m_device.get(), "/", 100));
}

void def_fs_fixture_t::TearDown()
{
    morva::ufs_unmount_device(m_device.get());
    morva::fs_shutdown_roots();
    m_device.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void def_fs_fixture_t::write_native(const std::string& name, const std::string& content) const
{
    std::filesystem::create_directories(std::filesystem::path(native(name)).parent_path());
    std::ofstream out(native(name), std::ios::binary);
    out << content;
}

std::string def_fs_fixture_t::read_native(const std::string& name) const
{
    std::ifstream in(native(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool def_fs_fixture_t::native_exists(const std::string& name) const
{
    return std::filesystem::exists(native(name));
}
