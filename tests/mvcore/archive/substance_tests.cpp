// substance database: index-name pairs, automatic number bases, reference counting
#include "archive_support.h"

#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/substance/substance_db.h"

namespace {

using namespace morva;
using namespace archive_test;

// Loads a substance database from a text file in a mounted folder and checks lookups by index and
// by name, attached data and reference counting. The first request reads the file and the last
// release clears the entries; requests in between only count. The database outlives a single test,
// so the fixture tracks its requests and TearDown gives back those still open before it unmounts
// the device. The file has to be written before the first request.
class substance_tests : public archive_fixture_t {
protected:
    void SetUp() override
    {
        archive_fixture_t::SetUp();
        make_native_dir("data");
        m_device = ufs_mount(FS_DEVICE_DIRECTORY, native("data").c_str(), "", true, 100);
        ASSERT_NE(m_device, nullptr);
        // The device is mounted at the root of the union, so this path is
        // data/material/material.db in the scratch folder.
        set_substance_file("/material/material.db");
    }
    void TearDown() override
    {
        // Runs once for each open request: 2 gives two releases, 0 gives none. The counter ends at
        // -1, which does not matter because each test has a fixture of its own.
        while (m_requests-- > 0)
            substance_db_release();
        ufs_unmount(m_device);
        archive_fixture_t::TearDown();
    }
    void request()
    {
        substance_db_request();
        ++m_requests;
    }
    void release()
    {
        substance_db_release();
        --m_requests;
    }

    fs_device_t* m_device = nullptr;
    int m_requests = 0;
};

TEST_F(substance_tests, pairs_load_with_automatic_base_and_bad_indexes_report)
{
    // Several pairs may share a line, and the space after the colon may be missing, as in
    // 5:gravel.
    write_native("data/material/material.db",
                 "1: water\r\n300: lava\r\n5: sand\n5:gravel\t0x10: steel  010: oak\r\n200: ice\nwood: 7\n9");
    request();
    EXPECT_EQ(std::string(substance_idx2name(1).c_str()), "water");
    EXPECT_TRUE(m_log.has("invalid index for substance lava in file /material/material.db")) << m_log.all();
    EXPECT_EQ(std::string(substance_idx2name(5).c_str()), "gravel");   // the later definition wins
    EXPECT_EQ(std::string(substance_idx2name(16).c_str()), "steel");   // hexadecimal
    EXPECT_EQ(std::string(substance_idx2name(8).c_str()), "oak");      // a leading 0 is octal
    EXPECT_EQ(std::string(substance_idx2name(0).c_str()), "7");        // text that is no number reads 0
    EXPECT_EQ(std::string(substance_idx2name(9).c_str()), "");         // an index without a name ends
    EXPECT_EQ(std::string(substance_idx2name(256).c_str()), "");
    // The indexes 0, 1, 5, 8, 16 and 200 count. 5 counts once though it is defined twice; 300 and
    // the nameless 9 do not count.
    EXPECT_EQ(get_used_substance_count(), 6u);

    EXPECT_EQ(substance_name2idx("water"), 1u);
    EXPECT_EQ(substance_name2idx("Water"), SUBSTANCE_NONE);
    EXPECT_EQ(substance_name2idx(""), SUBSTANCE_NONE);

    int data = 0;
    substance_set_data(200, &data);
    // An index out of range is ignored here and reads back as null below.
    substance_set_data(300, &data);
    EXPECT_EQ(substance_get_data(200), &data);
    EXPECT_EQ(substance_get_data(300), nullptr);
}

TEST_F(substance_tests, reference_count_rises_even_when_loading_fails)
{
    request();
    EXPECT_TRUE(m_log.has("can't read substance file /material/material.db"));
    write_native("data/material/material.db", "0: stone\n200: ice\n");
    request();  // counted; the file is not read again
    EXPECT_EQ(get_used_substance_count(), 0u);
    // The failed load was counted too, so two releases are needed before the next request is a
    // first one and reads the file.
    release();
    release();
    request();
    EXPECT_EQ(get_used_substance_count(), 2u);
    request();
    release();
    EXPECT_EQ(get_used_substance_count(), 2u);
    release();
    EXPECT_EQ(get_used_substance_count(), 0u);
    EXPECT_EQ(substance_name2idx("ice"), SUBSTANCE_NONE);
}

}  // namespace
