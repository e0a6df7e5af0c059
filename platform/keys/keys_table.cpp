// platform key codes: one table between native (USB usage) scan codes and set-1 key codes
#include "platform/keys/keys.h"

#include <array>

namespace plat {
namespace {

struct key_pair_t {
    int native;
    uint8_t key;
};

// Native usage code and set-1 key code of every key that has both.
constexpr key_pair_t key_pairs[] = {
    {4, 0x1E},   {5, 0x30},   {6, 0x2E},   {7, 0x20},   {8, 0x12},   {9, 0x21},   // a b c d e f
    {10, 0x22},  {11, 0x23},  {12, 0x17},  {13, 0x24},  {14, 0x25},  {15, 0x26},  // g h i j k l
    {16, 0x32},  {17, 0x31},  {18, 0x18},  {19, 0x19},  {20, 0x10},  {21, 0x13},  // m n o p q r
    {22, 0x1F},  {23, 0x14},  {24, 0x16},  {25, 0x2F},  {26, 0x11},  {27, 0x2D},  // s t u v w x
    {28, 0x15},  {29, 0x2C},                                                      // y z
    {30, 0x02},  {31, 0x03},  {32, 0x04},  {33, 0x05},  {34, 0x06},               // 1 .. 5
    {35, 0x07},  {36, 0x08},  {37, 0x09},  {38, 0x0A},  {39, 0x0B},               // 6 .. 0
    {40, 0x1C},  {41, 0x01},  {42, 0x0E},  {43, 0x0F},  {44, 0x39},               // return escape backspace tab space
    {45, 0x0C},  {46, 0x0D},  {47, 0x1A},  {48, 0x1B},  {49, 0x2B},               // - = [ ] backslash
    {50, 0x2B},                                                                   // non-US # (same key position)
    {51, 0x27},  {52, 0x28},  {53, 0x29},  {54, 0x33},  {55, 0x34},  {56, 0x35},  // ; ' ` , . /
    {57, 0x3A},                                                                   // caps lock
    {58, 0x3B},  {59, 0x3C},  {60, 0x3D},  {61, 0x3E},  {62, 0x3F},  {63, 0x40},  // f1 .. f6
    {64, 0x41},  {65, 0x42},  {66, 0x43},  {67, 0x44},  {68, 0x57},  {69, 0x58},  // f7 .. f12
    {70, 0xB7},  {71, 0x46},  {72, 0xC5},                                         // print screen, scroll lock, pause
    {73, 0xD2},  {74, 0xC7},  {75, 0xC9},  {76, 0xD3},  {77, 0xCF},  {78, 0xD1},  // insert home pgup delete end pgdn
    {79, 0xCD},  {80, 0xCB},  {81, 0xD0},  {82, 0xC8},                            // right left down up
    {83, 0x45},  {84, 0xB5},  {85, 0x37},  {86, 0x4A},  {87, 0x4E},  {88, 0x9C},  // numlock kp/ kp* kp- kp+ kpenter
    {89, 0x4F},  {90, 0x50},  {91, 0x51},  {92, 0x4B},  {93, 0x4C},               // kp1 .. kp5
    {94, 0x4D},  {95, 0x47},  {96, 0x48},  {97, 0x49},  {98, 0x52},  {99, 0x53},  // kp6 .. kp9 kp0 kp.
    {100, 0x56},                                                                  // the extra key beside left shift
    {101, 0xDD}, {102, 0xDE}, {103, 0x8D},                                        // application, power, kp=
    {104, 0x64}, {105, 0x65}, {106, 0x66},                                        // f13 f14 f15
    {127, 0xA0}, {128, 0xB0}, {129, 0xAE},                                        // mute, volume up, volume down
    {133, 0xB3}, {135, 0x73}, {136, 0x70}, {137, 0x7D}, {138, 0x79}, {139, 0x7B}, // kp, ro kana yen convert noconvert
    {224, 0x1D}, {225, 0x2A}, {226, 0x38}, {227, 0xDB},                           // left ctrl shift alt gui
    {228, 0x9D}, {229, 0x36}, {230, 0xB8}, {231, 0xDC},                           // right ctrl shift alt gui
    {258, 0x99}, {259, 0x90}, {260, 0xA4}, {261, 0xA2}, {262, 0xA0},              // next prev stop play mute
    {263, 0xED}, {265, 0xEC}, {266, 0xA1}, {267, 0xEB},                           // media select, mail, calculator, computer
    {268, 0xE5}, {269, 0xB2}, {270, 0xEA}, {271, 0xE9}, {272, 0xE8}, {273, 0xE7}, // web search home back forward stop refresh
    {274, 0xE6}, {282, 0xDF},                                                     // bookmarks, sleep
};

constexpr int native_limit = 512;

struct key_tables_t {
    std::array<uint8_t, native_limit> to_key{};
    std::array<int, 256> to_native{};
};

constexpr key_tables_t make_tables() {
    key_tables_t tables{};
    for (const key_pair_t& pair : key_pairs) {
        tables.to_key[pair.native] = pair.key;
        // The first native key listed for a code is the one it maps back to.
        if (tables.to_native[pair.key] == 0) tables.to_native[pair.key] = pair.native;
    }
    return tables;
}

constexpr key_tables_t tables = make_tables();

}  // namespace

uint8_t keys_from_native(int native_scancode) {
    if (native_scancode <= 0 || native_scancode >= native_limit) return key_none;
    return tables.to_key[native_scancode];
}

int keys_to_native(uint8_t key) {
    return tables.to_native[key];
}

uint8_t keys_message_code(uint8_t key) {
    switch (key) {
    case 0x45: return 0xC5;  // NumLock is an extended key in keyboard messages
    case 0xC5: return 0x45;  // Pause arrives without the extended bit
    case 0xB7: return 0x54;  // Print Screen arrives as the system-request code
    default: return key;
    }
}

}  // namespace plat
