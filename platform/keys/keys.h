// platform key codes: the keyboard's native scan codes turned into PC set-1 key codes and back
#pragma once
#include <cstdint>

namespace plat {

// Key codes are PC set-1 scan codes with 0x80 added for extended keys, numbered as the
// classic buffered keyboard interface numbers them: Escape 0x01, A 0x1E, left control 0x1D,
// right control 0x9D, left arrow 0xCB, NumLock 0x45, Pause 0xC5, Print Screen 0xB7.
// 0 means no key.
constexpr uint8_t key_none = 0;

// Native scan codes are the keyboard's USB usage codes (the numbering the windowing library
// reports): A 4, Return 40, left arrow 80, right control 228. 0 means no key.

// The key code of a native scan code; key_none for a key without one.
uint8_t keys_from_native(int native_scancode);
// The native scan code of a key code; 0 for a code that no key produces.
int keys_to_native(uint8_t key);

// The code that a window's keyboard message carries for this key: the scan code plus 0x80
// when the key is extended. It equals the key code except for three keys whose message codes
// differ: NumLock comes as 0xC5, Pause as 0x45 and Print Screen as 0x54.
uint8_t keys_message_code(uint8_t key);

}  // namespace plat
