// test support for definition files: a scratch folder mounted as the union root, captured messages
#include "tests/mvshared/def/def_test_support.h"

#include "mvcore/mvutils/ufs/fs.h"

void def_fs_fixture_t::SetUp()
{
    ASSERT_TRUE(open_scratch("mvshared_def"));
    morva::fs_init_roots();
    m_device = std::make_unique<morva::dir_device_t>(morva::string(m_dir.c_str()), false);
    ASSERT_TRUE(morva::ufs_mount_device(m_device.get(), "/", 100));
}

void def_fs_fixture_t::TearDown()
{
    morva::ufs_unmount_device(m_device.get());
    morva::fs_shutdown_roots();
    m_device.reset();
    close_scratch();
}
