// binary records of the math types: byte layout, sizes, planes normalised, short files
#include <cmath>
#include <cstring>

#include "mvcore/mvutils/ufs/file_trait.h"
#include "tests/mvcore/ufs/mem_file.h"

#include <gtest/gtest.h>

using namespace morva;
using fs_test::mem_file_t;

namespace {

// Returns the bytes that one record puts into an empty memory file. EXPECT lets the test go on
// after a failed write, so the size is still reported.
template <typename T>
size_t written_size(const T& value)
{
    mem_file_t f("");
    EXPECT_TRUE(file_trait_t<T>::write(value, f));
    return f.data.size();
}

TEST(file_records, sizes_have_no_padding_or_tags)
{
    const quat_t q(1, 0, 0, 0);
    EXPECT_EQ(written_size(vec2(1, 2)), 8u);
    EXPECT_EQ(written_size(vec3(1, 2, 3)), 12u);
    EXPECT_EQ(written_size(vec4(1, 2, 3, 4)), 16u);
    EXPECT_EQ(written_size(q), 16u);
    EXPECT_EQ(written_size(mat_sq_t<float, 2>(1.0f)), 16u);
    EXPECT_EQ(written_size(mat_sq_t<float, 3>(1.0f)), 36u);
    EXPECT_EQ(written_size(mat_sq_t<float, 4>(1.0f)), 64u);
    // Position and orientation are 3 + 4 floats, 28 bytes. One scale factor makes 8 floats, and a
    // scale per axis makes 10.
    EXPECT_EQ(written_size(placement_t(vec3(1, 2, 3), q)), 28u);
    EXPECT_EQ(written_size(placement_scale_t(vec3(1, 2, 3), 2, q)), 32u);
    EXPECT_EQ(written_size(placement_nonuniform_t(vec3(1, 2, 3), vec3(1, 1, 1), q)), 40u);
    EXPECT_EQ(written_size(plane_t(vec3(0, 1, 0), 2.0f)), 16u);
    EXPECT_EQ(written_size(sphere_t(vec3(0, 1, 0), 2.0f)), 16u);
    EXPECT_EQ(written_size(aabox_t(vec3(0, 1, 0), vec3(2, 3, 4))), 24u);
}

TEST(file_records, vec3_is_little_endian_and_bit_exact)
{
    float denormal;
    const uint32_t denormal_bits = 0x00000005u;
    // The bit pattern is copied in, since assigning the integer 5 would convert it to 5.0f.
    memcpy(&denormal, &denormal_bits, 4);
    const vec3 v(1.0f, -0.0f, denormal);
    mem_file_t f("");
    ASSERT_TRUE(file_trait_t<vec3>::write(v, f));
    // 1.0f is 0x3F800000, stored lowest byte first as 00 00 80 3F. Negative zero has only its top
    // bit set, so its 80 comes last.
    const unsigned char want[12] = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80, 0x05, 0x00, 0x00, 0x00};
    ASSERT_EQ(f.data.size(), 12u);
    EXPECT_EQ(memcmp(f.data.data(), want, 12), 0);

    // Reading continues at the current position, which the write left at byte 12, so the file must
    // be rewound first.
    ASSERT_TRUE(f.seek(0, FS_SEEK_SET));
    vec3 back;
    ASSERT_TRUE(file_trait_t<vec3>::read(&back, f));
    // Bytes are compared because −0.0f == 0.0f is true, so a lost sign would pass an ordinary
    // comparison.
    EXPECT_EQ(memcmp(&back, &v, sizeof v), 0);
    EXPECT_EQ(f.get_position(), 12u);
}

TEST(file_records, quaternion_and_placement_keep_field_order)
{
    // The values 1 to 8 number the fields in their expected order: position, scale, then the
    // quaternion with w first. Float i must therefore hold i + 1, and a swapped pair shows at its
    // index.
    const placement_scale_t p(vec3(1, 2, 3), 4, quat_t(5, 6, 7, 8));
    mem_file_t f("");
    ASSERT_TRUE(file_trait_t<placement_scale_t>::write(p, f));
    float fields[8];
    memcpy(fields, f.data.data(), 32);  // the test machine is little-endian as well
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(fields[i], float(i + 1)) << i;
    f.seek(0, FS_SEEK_SET);
    placement_scale_t back;
    ASSERT_TRUE(file_trait_t<placement_scale_t>::read(&back, f));
    EXPECT_EQ(back.orientation, p.orientation);
    EXPECT_EQ(back.scale, 4.0f);
}

TEST(file_records, a_plane_reads_back_normalised)
{
    mem_file_t f("");
    ASSERT_TRUE(file_trait_t<plane_t>::write(plane_t(vec3(0, 0, 2), 4.0f), f));
    f.seek(0, FS_SEEK_SET);
    plane_t back;
    ASSERT_TRUE(file_trait_t<plane_t>::read(&back, f));
    // The normal has length 2, so both it and d are halved. Dividing d as well keeps the plane in
    // place, and a length of 2 divides without rounding, which allows exact comparison.
    EXPECT_EQ(back.normal, vec3(0, 0, 1));
    EXPECT_EQ(back.d, 2.0f);
}

TEST(file_records, a_file_cut_short_fails_the_record)
{
    mem_file_t f("");
    ASSERT_TRUE(file_trait_t<placement_t>::write(placement_t(vec3(1, 2, 3), quat_t(4, 5, 6, 7)), f));
    // Twenty bytes hold five of the seven floats, so the read fails at y of the orientation.
    f.data.resize(20);  // position and w, x of the orientation
    f.seek(0, FS_SEEK_SET);
    placement_t back(vec3(9, 9, 9), quat_t(9, 9, 9, 9));
    EXPECT_FALSE(file_trait_t<placement_t>::read(&back, f));
    // A placement is read straight into the destination, so a failed read leaves the fields before
    // the failure overwritten. Callers can't count on the old value.
    EXPECT_EQ(back.position, vec3(1, 2, 3));
    EXPECT_EQ(back.orientation, quat_t(4, 5, 0, 9));  // the failed component is 0, the rest untouched
    EXPECT_EQ(f.get_error(), FS_ERROR_FAILED);
    EXPECT_EQ(f.get_position(), 20u);

    // A box is stored only when all six floats were read.
    mem_file_t g("");
    file_trait_t<aabox_t>::write(aabox_t(vec3(1, 2, 3), vec3(4, 5, 6)), g);
    // One byte short of 24, so five floats are complete and only the sixth fails. The box still
    // keeps all its old values.
    g.data.resize(23);
    g.seek(0, FS_SEEK_SET);
    aabox_t box(vec3(7, 7, 7), vec3(8, 8, 8));
    EXPECT_FALSE(file_trait_t<aabox_t>::read(&box, g));
    EXPECT_EQ(box.min, vec3(7, 7, 7));
    EXPECT_EQ(box.max, vec3(8, 8, 8));

    // An empty file fails a plane before any normalisation.
    mem_file_t empty("");
    plane_t plane(vec3(0, 3, 0), 1.0f);
    EXPECT_FALSE(file_trait_t<plane_t>::read(&plane, empty));
    // A normalised plane would show y = 1, so the 3 proves that the failed read returned first.
    EXPECT_EQ(plane.normal, vec3(0, 3, 0));  // only x was tried, and zeroed
    EXPECT_EQ(plane.d, 1.0f);
}

TEST(file_records, a_failed_write_stops_at_once)
{
    mem_file_t f("");
    f.write_fails = true;
    EXPECT_FALSE(file_trait_t<mat4>::write(mat4(1.0f), f));
    // The matrix has 16 floats. The failed attempt is itself recorded, so a single entry means
    // that nothing was tried after it.
    EXPECT_EQ(f.writes.size(), 1u);
    EXPECT_EQ(f.get_error(), FS_ERROR_FAILED);
}

}  // namespace
