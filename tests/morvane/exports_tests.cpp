// the host's exports: a module bound to the real host finds every name of the interface inside it
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host_api/host_api_table.h"
#include "platform/dl/dl.h"
#include "tests/morvane/exports_probe.h"
#include "tests/test_paths.h"

namespace {

TEST(host_exports, a_probe_module_finds_every_name_inside_the_host)
{
    void* probe = dlopen(test_path("EXPORTS_PROBE_MODULE"), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    auto bind = reinterpret_cast<exports_probe_bind_t>(dlsym(probe, "exports_probe_bind"));
    ASSERT_NE(bind, nullptr);

    exports_probe_entry_t entries[morva::host_api::function_count + 8] = {};
    const unsigned count = bind(plat::dl_program(), entries, sizeof entries / sizeof entries[0]);
    // 253 bound through the groups and the game's own pair, 3 only looked up.
    EXPECT_EQ(count, 256u);

    Dl_info host_info;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&plat::dl_program), &host_info), 0);
    std::set<std::string> names;
    for (unsigned i = 0; i < count; ++i) {
        names.insert(entries[i].name);
        ASSERT_NE(entries[i].address, nullptr) << entries[i].name;
        Dl_info info;
        ASSERT_NE(dladdr(entries[i].address, &info), 0) << entries[i].name;
        EXPECT_EQ(info.dli_fbase, host_info.dli_fbase) << entries[i].name << " lies outside the host";
    }
    EXPECT_EQ(names.size(), count);
    dlclose(probe);
}

}  // namespace
