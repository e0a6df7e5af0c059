// platform clipboard: plain text between the engine and the system's clipboard
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// Puts the engine's text on the clipboard. The engine's bytes from 0x80 up are Latin-1
// characters; the clipboard receives UTF-8. False when the clipboard cannot be reached
// (no video system) or refuses the text.
bool clipboard_set_text(const char* text);

// Whether the clipboard holds text.
bool clipboard_has_text();

// Writes at most capacity code points of the clipboard's text to out and returns how many
// were written: 0 without text. A byte that does not begin a valid UTF-8 sequence gives one
// code point U+FFFD.
size_t clipboard_get_text(uint32_t* out, size_t capacity);

// The code points of UTF-8 text, as clipboard_get_text reads them.
size_t clipboard_decode_utf8(const char* text, uint32_t* out, size_t capacity);

}  // namespace plat
