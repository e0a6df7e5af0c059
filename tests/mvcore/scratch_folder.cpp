// test helper: the scratch folder made, removed, and its files read and written
#include "tests/mvcore/scratch_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// Gives a test its own folder under /tmp and plain file access inside it. open_scratch must
// succeed first, because the other methods build their paths on the m_dir it sets.
bool scratch_folder_t::open_scratch(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    // mkdtemp overwrites the X characters in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data()))
        return false;
    m_dir = pattern;
    return true;
}

void scratch_folder_t::close_scratch() const
{
    std::error_code ec;
    // With an error code given, a failed removal is dropped instead of thrown.
    std::filesystem::remove_all(m_dir, ec);
}

void scratch_folder_t::write_native(const std::string& name, const std::string& content) const
{
    std::filesystem::create_directories(std::filesystem::path(native(name)).parent_path());
    std::ofstream out(native(name), std::ios::binary);
    out << content;
}

std::string scratch_folder_t::read_native(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(native(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void scratch_folder_t::make_native_dir(const std::string& name) const
{
    std::filesystem::create_directories(native(name));
}

bool scratch_folder_t::native_exists(const std::string& name) const
{
    return std::filesystem::exists(native(name));
}
