// qvz program: packing folders and reading a file through mounted archives
#include "archive_support.h"

#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/run_process.h"
#include "tests/test_paths.h"

#include <initializer_list>

namespace {

using namespace morva;
using namespace archive_test;

// Runs the qvz program as a child process in the scratch folder and checks its exit code, its
// output and the archives it makes. After pack come one or more folders and then the archive to
// write. Without pack the arguments are archives, later ones over earlier ones, and a path to
// print; with no path the merged tree is listed. Every call of qvz replaces m_process, so out, err
// and the result describe the last run only.
class qvz_tool_tests : public archive_fixture_t {
protected:
    bool qvz(std::initializer_list<const char*> args)
    {
        m_process.reset(new run_process_t);
        m_process->set_command(test_path("QVZ_PROGRAM"));
        for (const char* a : args)
            m_process->add_parameter(a);
        // True says that the program ran to its end, not that it succeeded: a refused pack still
        // gives true, with exit code 1.
        return m_process->run();
    }
    std::string out() const { return m_process->get_stdout().c_str(); }
    std::string err() const { return m_process->get_stderr().c_str(); }

    auto_ptr_t<run_process_t> m_process;
};

TEST_F(qvz_tool_tests, patch_archive_version_is_printed_and_mounts_are_logged)
{
    write_native("b/def/a.txt", "base a");
    write_native("b/def/b.txt", "base b");
    write_native("b/.hidden", "never packed");
    write_native("p/def/a.txt", "patch a");
    ASSERT_TRUE(qvz({"pack", "b", "base.qvz"}));
    ASSERT_EQ(m_process->get_result(), 0) << err();
    ASSERT_TRUE(qvz({"pack", "p", "patch.qvz"}));
    ASSERT_EQ(m_process->get_result(), 0) << err();

    ASSERT_TRUE(qvz({"base.qvz", "patch.qvz", "/def/a.txt"}));
    EXPECT_EQ(m_process->get_result(), 0);
    EXPECT_EQ(out(), "patch a");
    EXPECT_NE(err().find("[zipfs] base.qvz successfully mounted [crc_0x"), std::string::npos) << err();
    EXPECT_NE(err().find("[zipfs] patch.qvz successfully mounted [crc_0x"), std::string::npos) << err();

    ASSERT_TRUE(qvz({"base.qvz", "patch.qvz"}));
    // a.txt appears once, with the 7 bytes of the patch's copy, and .hidden was left out when
    // packing.
    EXPECT_EQ(out(), "d          - /def\nf          7 /def/a.txt\nf          6 /def/b.txt\n");

    ASSERT_TRUE(qvz({"base.qvz", "/def/none.txt"}));
    EXPECT_EQ(m_process->get_result(), 1);
    ASSERT_TRUE(qvz({"missing.qvz", "/def/a.txt"}));
    EXPECT_EQ(m_process->get_result(), 1);
    EXPECT_NE(err().find("missing.qvz"), std::string::npos);
}

TEST_F(qvz_tool_tests, several_folders_pack_as_one_tree_and_a_file_in_two_is_refused)
{
    write_native("src/def/a.txt", "source a");
    write_native("gen/def/g.txt", "generated");
    write_native("gen/model/m.txt", "model");
    ASSERT_TRUE(qvz({"pack", "src", "gen", "both.qvz"}));
    ASSERT_EQ(m_process->get_result(), 0) << err();
    ASSERT_TRUE(qvz({"both.qvz"}));
    EXPECT_EQ(out(),
              "d          - /def\nf          8 /def/a.txt\nf          9 /def/g.txt\n"
              "d          - /model\nf          5 /model/m.txt\n");

    // The same relative path now exists in both folders, so neither copy could be preferred.
    write_native("gen/def/a.txt", "twice");
    ASSERT_TRUE(qvz({"pack", "src", "gen", "twice.qvz"}));
    EXPECT_EQ(m_process->get_result(), 1);
    EXPECT_NE(err().find("def/a.txt is in both src and gen"), std::string::npos) << err();
    // The refused pack leaves no archive that can be listed.
    ASSERT_TRUE(qvz({"twice.qvz"}));
    EXPECT_EQ(m_process->get_result(), 1);
}

}  // namespace
