// test support for the file systems: a scratch folder, started roots, captured messages
#include "fs_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs_test {

void fs_fixture_t::SetUp()
{
    char pattern[] = "/tmp/mvcore_fs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    morva::fs_init_roots();
}

void fs_fixture_t::TearDown()
{
    morva::fs_shutdown_roots();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void fs_fixture_t::write_native(const std::string& name, const std::string& content) const
{
    std::filesystem::create_directories(std::filesystem::path(native(name)).parent_path());
    std::ofstream out(native(name), std::ios::binary);
    out << content;
}

std::string fs_fixture_t::read_native(const std::string& name) const
{
    std::ifstream in(native(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void fs_fixture_t::make_native_dir(const std::string& name) const
{
    std::filesystem::create_directories(native(name));
}

bool fs_fixture_t::native_exists(const std::string& name) const
{
    return std::filesystem::exists(native(name));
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
