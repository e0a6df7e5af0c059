// stampgen tests: the sample stamp source made into its bytes, bad sources refused with their line and the old output kept
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_paths.h"
#include "tests/tool_run.h"

namespace fs = std::filesystem;

namespace {

using bytes_t = std::vector<uint8_t>;

// Runs the stampgen program on stamp sources and checks its exit code, its error text and the
// bytes it writes. Sources, error text and output go to a scratch folder that lasts for one test.
// The output holds a width byte, a height byte and then one byte for each cell, row after row.
// Reading a file that cannot be opened gives an empty vector, which matches none of the expected
// outputs.
bytes_t read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes_t(std::istreambuf_iterator<char>(in), {});
}

tool_run_t run_stampgen(const std::string& source, const std::string& out_folder, const std::string& scratch)
{
    return run_tool("STAMPGEN_PROGRAM", source, out_folder, scratch + "/stampgen.err");
}

class stampgen_test_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test programs running side by side out of each other's
        // folders.
        scratch = fs::temp_directory_path() / ("stampgen_tests_" + std::to_string(getpid()));
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path path = scratch / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the tool starts. A file of the same name is replaced.
        std::ofstream(path) << text;
        return path.string();
    }

    fs::path scratch;
};

TEST_F(stampgen_test_t, the_sample_crossing_gives_its_size_and_cells_row_after_row)
{
    const std::string source = std::string(test_path("MORVA_DATA_SRC")) + "/def/world/stamp/crossing.sts";
    const tool_run_t run = run_stampgen(source, scratch.string(), scratch.string());
    ASSERT_EQ(run.code, 0) << run.errors;
    // The output takes the source's name with a new extension. It starts with 4 and 2, so eight
    // cells follow: 5, 15, 15, 10 for each of the two rows.
    EXPECT_EQ(read_bytes(scratch / "crossing.stp"), (bytes_t{4, 2, 5, 15, 15, 10, 5, 15, 15, 10}));
}

TEST_F(stampgen_test_t, a_bad_source_is_refused_with_its_line_and_the_old_output_stays)
{
    // A valid 1 by 1 stamp whose cell is 15, different enough from a partial write to show one.
    const bytes_t old{1, 1, 15};
    std::ofstream(scratch / "bad.stp", std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 3);
    const struct {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"a bad digit", "# grid\n3 1\n0g0\n", "bad.sts:3: not a hex digit: g"},
        {"a short row", "3 2\nfff\nff\n", "bad.sts:3: a row needs 3 hex digits, not 2"},
        {"a long row", "2 1\nfff\n", "bad.sts:2: a row needs 2 hex digits, not 3"},
        {"a width above 255", "256 1\n", "bad.sts:1: the width must lie between 1 and 255"},
        {"a height above 255", "1 300\n", "bad.sts:1: the height must lie between 1 and 255"},
        {"a missing row", "1 2\nf\n", "bad.sts:2: the stamp has 1 rows of 2"},
        {"a row too many", "1 1\nf\nf\n", "bad.sts:3: more than the 1 rows of the stamp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = write("bad.sts", c.text);
        const tool_run_t run = run_stampgen(source, scratch.string(), scratch.string());
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.errors.find(std::string("stampgen: ") + scratch.string() + "/" + c.message), std::string::npos)
            << run.errors;
        // The cases share one output file, so a write in one of them would also show in those that
        // follow.
        EXPECT_EQ(read_bytes(scratch / "bad.stp"), old);
    }
}

}  // namespace
