// tests of the key code table: native scan codes to set-1 key codes and back
#include "platform/keys/keys.h"

#include <gtest/gtest.h>

namespace {

// Native scan codes are USB usage codes.
struct key_case_t {
    int native;
    uint8_t key;
};

constexpr key_case_t key_cases[] = {
    {4, 0x1E},    // A
    {29, 0x2C},   // Z
    {39, 0x0B},   // 0
    {41, 0x01},   // Escape
    {40, 0x1C},   // Return
    {88, 0x9C},   // keypad Enter: extended
    {80, 0xCB},   // left arrow
    {82, 0xC8},   // up arrow
    {224, 0x1D},  // left control
    {228, 0x9D},  // right control
    {230, 0xB8},  // right alt
    {83, 0x45},   // NumLock
    {72, 0xC5},   // Pause
    {70, 0xB7},   // Print Screen
    {84, 0xB5},   // keypad divide
    {68, 0x57},   // F11
    {227, 0xDB},  // left Windows key
};

TEST(key_table, native_codes_map_to_set1_codes_both_ways) {
    for (const key_case_t& c : key_cases) {
        EXPECT_EQ(plat::keys_from_native(c.native), c.key) << "native " << c.native;
        EXPECT_EQ(plat::keys_to_native(c.key), c.native) << "key " << int(c.key);
    }
}

TEST(key_table, every_mapped_code_maps_back_to_a_native_key_of_the_same_code) {
    int mapped = 0;
    for (int native = 0; native < 512; ++native) {
        uint8_t key = plat::keys_from_native(native);
        if (key == plat::key_none) continue;
        ++mapped;
        EXPECT_EQ(plat::keys_from_native(plat::keys_to_native(key)), key) << "native " << native;
    }
    EXPECT_GT(mapped, 100);
}

TEST(key_table, unknown_and_out_of_range_codes_give_no_key) {
    EXPECT_EQ(plat::keys_from_native(0), plat::key_none);
    EXPECT_EQ(plat::keys_from_native(-5), plat::key_none);
    EXPECT_EQ(plat::keys_from_native(100000), plat::key_none);
    EXPECT_EQ(plat::keys_from_native(1), plat::key_none);  // keyboard error roll-over
    EXPECT_EQ(plat::keys_to_native(0), 0);
    EXPECT_EQ(plat::keys_to_native(0xFF), 0);
}

TEST(key_table, message_codes_differ_only_for_numlock_pause_and_print_screen) {
    EXPECT_EQ(plat::keys_message_code(0x45), 0xC5);
    EXPECT_EQ(plat::keys_message_code(0xC5), 0x45);
    EXPECT_EQ(plat::keys_message_code(0xB7), 0x54);
    EXPECT_EQ(plat::keys_message_code(0xCB), 0xCB);
    EXPECT_EQ(plat::keys_message_code(0x1E), 0x1E);
}

}  // namespace
