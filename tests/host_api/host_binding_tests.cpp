// loading modules by path, their operation order and unloading, and binding the host interface by name
#include "host_api/host_api_exports.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"
#include "mvshared/mvshared_init.h"
#include "tests/host_api/host_binding_host.h"
#include "tests/host_api/testmod.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using morva::dl_lib_t;

class message_capture_t : public morva::message_handler_t {
public:
    void process_message(const morva::string& text, morva::message_t::type_t type) override
    {
        if (type != morva::message_t::VERBOSE)
            lines.push_back(text.c_str());
    }
    bool has(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line == text)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

std::string program_dir()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string text = path;
    return text.substr(0, text.rfind('/'));
}

// Whether the library file is loaded in the process at the moment.
bool is_loaded(const char* relative)
{
    std::string path = program_dir() + "/" + relative;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// The object that holds an address.
const void* object_of(const void* address)
{
    Dl_info info;
    if (!address || !dladdr(address, &info))
        return nullptr;
    return info.dli_fbase;
}

class dl_lib_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_host_events.clear();
        test_host_allow_unregister = true;
    }
    using events_t = std::vector<std::string>;
    message_capture_t messages;
};

TEST_F(dl_lib_fixture, path_and_entry_point_follow_the_name)
{
    dl_lib_t lib(morva::string("lib/testmod_ok"));
    EXPECT_STREQ(lib.get_path().c_str(), "lib/testmod_ok.so");
    EXPECT_FALSE(lib.is_loaded());

    ASSERT_TRUE(lib.register_only());
    EXPECT_TRUE(is_loaded("lib/testmod_ok.so"));
    EXPECT_NE(lib.get_handle(), dl_lib_t::get_main_handle());
    EXPECT_NE(lib.lookup_code("testmod_ok_get_dl_ops"), nullptr);
    EXPECT_EQ(lib.lookup_code("testmod_missing_name"), nullptr);
    // Names of the module's dependencies are not the module's own exports.
    EXPECT_EQ(lib.lookup_code("malloc"), nullptr);
    EXPECT_EQ(test_host_events, (events_t{"symbols", "register"}));

    ASSERT_TRUE(lib.unregister());
    EXPECT_FALSE(lib.is_loaded());
    EXPECT_FALSE(is_loaded("lib/testmod_ok.so"));
    EXPECT_EQ(test_host_events, (events_t{"symbols", "register", "unregister"}));
}

// Relative paths are taken from the program's folder, whatever the working folder is;
// absolute paths are used as they are.
TEST_F(dl_lib_fixture, relative_paths_start_at_the_program_folder)
{
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir("/"), 0);
    dl_lib_t relative(morva::string("lib/testmod_ok"));
    bool registered = relative.register_only();
    EXPECT_TRUE(registered);
    if (registered) {
        EXPECT_TRUE(relative.unregister());
    }
    ASSERT_EQ(chdir(saved), 0);

    const std::string absolute = program_dir() + "/lib/testmod_ok";
    if (absolute.size() + 3 < morva::DL_PATH_SIZE) {
        dl_lib_t lib{morva::string(absolute.c_str())};
        ASSERT_TRUE(lib.register_only());
        EXPECT_TRUE(lib.unregister());
    }
}

TEST_F(dl_lib_fixture, failed_register_unloads_without_unregister)
{
    dl_lib_t lib(morva::string("lib/testmod_noreg"));
    EXPECT_FALSE(lib.register_only());
    EXPECT_FALSE(lib.is_loaded());
    EXPECT_EQ(lib.get_handle(), nullptr);
    EXPECT_FALSE(is_loaded("lib/testmod_noreg.so"));
    EXPECT_EQ(test_host_events, (events_t{"symbols", "register"}));
}

TEST_F(dl_lib_fixture, failed_execute_unregisters_and_unloads)
{
    dl_lib_t lib(morva::string("lib/testmod_noexec"));
    EXPECT_FALSE(lib.register_and_execute(3, nullptr));
    EXPECT_FALSE(lib.is_loaded());
    EXPECT_FALSE(is_loaded("lib/testmod_noexec.so"));
    EXPECT_EQ(test_host_events, (events_t{"symbols", "register", "execute", "unregister"}));
}

TEST_F(dl_lib_fixture, executed_module_stays_registered)
{
    dl_lib_t lib(morva::string("lib/testmod_ok"));
    ASSERT_TRUE(lib.register_and_execute(1, nullptr));
    EXPECT_TRUE(is_loaded("lib/testmod_ok.so"));
    ASSERT_TRUE(lib.unregister());
    EXPECT_EQ(test_host_events, (events_t{"symbols", "register", "execute", "unregister"}));
}

TEST_F(dl_lib_fixture, refused_unregister_keeps_the_library)
{
    dl_lib_t lib(morva::string("lib/testmod_keep"));
    ASSERT_TRUE(lib.register_only());
    test_host_allow_unregister = false;
    EXPECT_FALSE(lib.unregister());
    EXPECT_TRUE(lib.is_loaded());
    EXPECT_TRUE(is_loaded("lib/testmod_keep.so"));

    // A copy refers to the same loaded module.
    dl_lib_t copy;
    copy = lib;
    EXPECT_EQ(copy.get_handle(), lib.get_handle());
    EXPECT_EQ(copy.get_ops(), lib.get_ops());

    test_host_allow_unregister = true;
    EXPECT_TRUE(lib.unregister());
    EXPECT_FALSE(is_loaded("lib/testmod_keep.so"));
}

TEST_F(dl_lib_fixture, entry_point_in_the_host_loads_no_file)
{
    // No file lib/testmod_host.so exists: the host program's own entry point is used.
    dl_lib_t lib(morva::string("lib/testmod_host"));
    ASSERT_TRUE(lib.register_only());
    EXPECT_EQ(lib.get_handle(), dl_lib_t::get_main_handle());
    EXPECT_NE(lib.get_ops(), nullptr);
    ASSERT_TRUE(lib.unregister());
    EXPECT_EQ(test_host_events, (events_t{"symbols", "register", "unregister"}));
    // The program was not closed: its names are still found through its handle.
    EXPECT_NE(dlsym(dl_lib_t::get_main_handle(), "testmod_host_get_dl_ops"), nullptr);
    EXPECT_TRUE(messages.lines.empty());
}

TEST_F(dl_lib_fixture, load_failures_are_reported)
{
    {
        dl_lib_t lib(morva::string("lib/testmod_absent"));
        EXPECT_FALSE(lib.register_only());
        EXPECT_TRUE(messages.has("[sys] Can not load the library 'lib/testmod_absent.so'"));
        ASSERT_FALSE(messages.lines.empty());
        EXPECT_EQ(messages.lines[0].rfind("[sys] Can't load library 'lib/testmod_absent.so': errorcode ", 0), 0u);
    }
    {
        dl_lib_t lib(morva::string("lib/testmod_noentry"));
        EXPECT_FALSE(lib.register_only());
        EXPECT_TRUE(messages.has("[sys] 'lib/testmod_noentry.so' is not a Morvane dynamic library - misses "
                                 "entrypoint 'testmod_noentry_get_dl_ops'"));
        EXPECT_FALSE(is_loaded("lib/testmod_noentry.so"));
    }
    EXPECT_TRUE(test_host_events.empty());
}

// A name whose path would not fit is refused instead of being cut to another file name.
TEST_F(dl_lib_fixture, over_long_path_is_refused_not_cut)
{
    const std::string fits(60, 'a');  // 60 + ".so" = 63 characters
    dl_lib_t fitting{morva::string(fits.c_str())};
    EXPECT_EQ(std::string(fitting.get_path().c_str()), fits + ".so");

    const std::string name = "lib/" + std::string(57, 'b');  // 61 + ".so" = 64 characters
    messages.lines.clear();
    dl_lib_t lib{morva::string(name.c_str())};
    EXPECT_TRUE(lib.get_path().is_empty());
    EXPECT_EQ(messages.lines.size(), 1u);
    EXPECT_FALSE(lib.register_only());
    EXPECT_TRUE(test_host_events.empty());
}

// The shared library beside the host binds every group of its own; a module's pointers
// must stay its own all the same.
class binding_fixture : public dl_lib_fixture {
protected:
    static void SetUpTestSuite() { morva::mvshared_init(dl_lib_t::get_main_handle()); }
};

unsigned group_size(const char* name)
{
    unsigned n = 0;
#define COUNT(group, family, ret, fn, params) n += strcmp(#group, name) == 0;
    MORVA_HOST_API_TABLE(COUNT)
#undef COUNT
    return n;
}

TEST_F(binding_fixture, module_binds_its_groups_in_its_order)
{
    dl_lib_t lib(morva::string("lib/testmod_ok"));
    ASSERT_TRUE(lib.register_only());
    auto report = reinterpret_cast<const testmod_binding_t* (*)()>(lib.lookup_code("testmod_binding"));
    ASSERT_NE(report, nullptr);
    const testmod_binding_t* binding = report();

    const char* order[] = {"mm", "sys", "dll", "cmd", "process"};
    ASSERT_EQ(binding->steps, 5u);
    for (unsigned step = 0; step < 5; ++step) {
        SCOPED_TRACE(order[step]);
        EXPECT_STREQ(binding->order[step], order[step]);
        for (unsigned g = 0; g < TESTMOD_GROUPS; ++g) {
            const char* group = testmod_group_names[g];
            unsigned expected = 0;
            for (unsigned done = 0; done <= step; ++done) {
                if (strcmp(order[done], group) == 0)
                    expected = group_size(group);
            }
            // The host lacks one name of dll and one of sys.
            if (expected && (strcmp(group, "dll") == 0 || strcmp(group, "sys") == 0))
                --expected;
            EXPECT_EQ(binding->bound[step][g], expected) << group;
        }
    }
    ASSERT_TRUE(lib.unregister());
}

TEST_F(binding_fixture, bound_addresses_are_the_hosts_and_missing_names_stay_empty)
{
    dl_lib_t lib(morva::string("lib/testmod_ok"));
    ASSERT_TRUE(lib.register_only());
    auto bound = reinterpret_cast<void* (*)(const char*)>(lib.lookup_code("testmod_bound"));
    ASSERT_NE(bound, nullptr);

    // Names of the bound groups point at the host's own definitions.
    EXPECT_EQ(bound("mem_sys_alloc"), reinterpret_cast<void*>(&mem_sys_alloc));
    EXPECT_EQ(bound("sys_rand"), reinterpret_cast<void*>(&sys_rand));
    EXPECT_EQ(bound("dll_register"), reinterpret_cast<void*>(&dll_register));
    EXPECT_EQ(bound("dll_ready_to_unload"), reinterpret_cast<void*>(&dll_ready_to_unload));
    EXPECT_EQ(bound("process_register_message_loop"), reinterpret_cast<void*>(&process_register_message_loop));
    // Left out by the host: empty, while the rest of its group is bound.
    EXPECT_EQ(bound("dll_lookup_data"), nullptr);
    // Exported by a library beside the program, not by the program: counts as missing.
    int32_t kind = 0, minor = 0, major = 0;
    sys_version(&kind, &minor, &major);
    EXPECT_EQ(kind, 7) << "the name is reachable in the process";
    EXPECT_EQ(bound("sys_version"), nullptr);
    // Groups the module does not bind stay empty although the host exports them and the
    // shared library bound them.
    EXPECT_EQ(bound("inp_init_devices"), nullptr);
    EXPECT_EQ(bound("_inp_restore_bindings"), nullptr);

    // Every address the module holds lies in the host program.
    const void* host_object = object_of(reinterpret_cast<void*>(&mem_sys_alloc));
    ASSERT_NE(host_object, nullptr);
    unsigned checked = 0;
#define CHECK_ROW(group, family, ret, name, params)                                    \
    if (void* address = bound(#name)) {                                                \
        EXPECT_EQ(object_of(address), host_object) << #name;                           \
        ++checked;                                                                     \
    }
    MORVA_HOST_API_TABLE(CHECK_ROW)
#undef CHECK_ROW
    EXPECT_EQ(checked, group_size("mm") + group_size("sys") - 1 + group_size("dll") - 1 + group_size("cmd") +
                           group_size("process"));
    ASSERT_TRUE(lib.unregister());
}

// The binder's pointers and functions are private to each module: neither a module nor
// the shared library exports them, so no copy can stand in for another module's.
TEST_F(binding_fixture, binder_names_are_not_exported)
{
    dl_lib_t lib(morva::string("lib/testmod_ok"));
    ASSERT_TRUE(lib.register_only());
    const char* names[] = {
        "_ZN5morva16inp_init_devicesE",     // morva::inp_init_devices
        "_ZN5morva13mem_sys_allocE",        // morva::mem_sys_alloc
        "_ZN5morva17host_api_bind_cmdEPv",  // morva::host_api_bind_cmd(void*)
        "_ZN5morva14host_api_slotsE",       // morva::host_api_slots
    };
    for (const char* name : names) {
        EXPECT_EQ(dlsym(lib.get_handle(), name), nullptr) << name;
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
    }
    ASSERT_TRUE(lib.unregister());
}

// A module unloaded and loaded again is a fresh module and binds again.
TEST_F(binding_fixture, reloaded_module_binds_again)
{
    for (int round = 0; round < 2; ++round) {
        dl_lib_t lib(morva::string("lib/testmod_ok"));
        ASSERT_TRUE(lib.register_only());
        auto report = reinterpret_cast<const testmod_binding_t* (*)()>(lib.lookup_code("testmod_binding"));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report()->steps, 5u);
        ASSERT_TRUE(lib.unregister());
    }
}

}  // namespace
