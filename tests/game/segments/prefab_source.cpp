// test support: a prefab source of prefabgen's language compiled to its descriptor bytes
#include "tests/game/segments/prefab_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/prefabgen/prefab_compile.h"

namespace morva_test {

std::string compile_prefab_source(const std::string& source)
{
    // prefabgen reads a file: the source goes through a temporary one.
    char name[] = "/tmp/prefab_source_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd < 0)
        return {};
    close(fd);
    {
        std::ofstream out(name, std::ios::binary);
        out << source;
    }
    std::vector<uint8_t> bytes;
    const bool ok = morva::prefabgen::compile_prefab(name, bytes);
    std::filesystem::remove(name);
    EXPECT_TRUE(ok) << source;
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace morva_test
