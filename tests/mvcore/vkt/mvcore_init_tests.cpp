// core start-up and shutdown: kernels without detection, the resource-tie handler, the roots
#include "mvcore/mvcore_init.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "mvcore/cpu/cpu_info.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/matrix_c/matrix_kernels_impl.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_resource_tie.h"

namespace {

int g_allocations = 0;
void* counted_new(size_t size)
{
    g_allocations++;
    return malloc(size);
}
void release(void* block) { free(block); }

// A handler of the kind the shared library puts in place of the default one.
class replacement_tie_t : public morva::unit_resource_tie_t {};

}  // namespace

TEST(mvcore_init, detection_off_selects_the_plain_kernels_and_shutdown_leaves_no_handler)
{
    using namespace morva;
    unit_resource_tie_t::destroy_instance();
    g_allocations = 0;
    mvcore_init(counted_new, counted_new, release, release, false);
    EXPECT_EQ(mvcore_system_new, &counted_new);
    EXPECT_EQ(cpu_get_features(), 2u);
    EXPECT_EQ(fptr_mult_matrix_matrix_ro, kernels::plain_mult_matrix_ro);
    EXPECT_EQ(fptr_mm_memcpy, kernels::plain_memcpy);
    EXPECT_NE(unit_resource_tie_t::current(), nullptr);
    EXPECT_NE(ufs_root(), nullptr);
    EXPECT_NE(sysfs_root(), nullptr);
    EXPECT_GE(g_allocations, 3);

    // The handler current at shutdown goes, also when it replaced the default one.
    unit_resource_tie_t::destroy_instance();
    new replacement_tie_t;
    ASSERT_NE(unit_resource_tie_t::current(), nullptr);
    mvcore_shutdown();
    EXPECT_EQ(unit_resource_tie_t::current(), nullptr);
    EXPECT_EQ(ufs_root(), nullptr);
    EXPECT_EQ(sysfs_root(), nullptr);
    // The hooks and kernels stay.
    EXPECT_EQ(mvcore_system_new, &counted_new);
    EXPECT_EQ(fptr_mm_memcpy, kernels::plain_memcpy);
    mvcore_shutdown();
}
