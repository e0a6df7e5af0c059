// platform clipboard: engine text to UTF-8 and back through SDL's clipboard
#include "platform/shell/clipboard.h"

#include <SDL.h>
#include <string>

namespace plat {

namespace {

// Moves plain text between the engine's single-byte strings and SDL's UTF-8 clipboard. Outgoing
// bytes are widened one at a time; incoming text is decoded into 32-bit code points, with this
// value standing in for what cannot be decoded. The calls that touch the clipboard first check
// that SDL's video system is up and answer false or 0 when it is not, while the decoder itself
// needs no SDL.
constexpr uint32_t REPLACEMENT = 0xFFFD;

// The length of the sequence a lead byte begins and its payload bits; 0 for a byte that
// begins none.
unsigned sequence_length(unsigned char lead, uint32_t* bits)
{
    if (lead < 0x80) {
        *bits = lead;
        return 1;
    }
    // C0 and C1 could only begin overlong forms of ASCII, so leaving them out here spares two-byte
    // sequences a later range check.
    if (lead >= 0xC2 && lead <= 0xDF) {
        *bits = lead & 0x1Fu;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        *bits = lead & 0x0Fu;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        *bits = lead & 0x07u;
        return 4;
    }
    return 0;
}

}  // namespace

size_t clipboard_decode_utf8(const char* text, uint32_t* out, size_t capacity)
{
    if (!text || !out)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t count = 0;
    while (*p && count < capacity) {
        uint32_t code = 0;
        const unsigned length = sequence_length(*p, &code);
        bool valid = length != 0;
        // The terminating zero fails the continuation test, so a sequence cut off by the end of
        // the text is not read past it.
        for (unsigned i = 1; valid && i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            // For E2 82 AC the code goes 0x2, 0x82, 0x20AC, the euro sign.
            code = (code << 6) | (p[i] & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (valid && ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
                      (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        out[count++] = valid ? code : REPLACEMENT;
        // After a bad sequence only one byte is skipped, so a good character right behind it
        // survives: E2 41 gives U+FFFD and then 'A'.
        p += valid ? length : 1;
    }
    return count;
}

bool clipboard_set_text(const char* text)
{
    if (!text || !SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    std::string utf8;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            utf8 += char(*p);
        } else {
            // 0xE9 becomes C3 A9: the top two bits go into the first byte, the low six into the
            // second.
            utf8 += char(0xC0 | (*p >> 6));
            utf8 += char(0x80 | (*p & 0x3F));
        }
    }
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool clipboard_has_text()
{
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText() == SDL_TRUE;
}

size_t clipboard_get_text(uint32_t* out, size_t capacity)
{
    if (!out || !capacity || !SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    char* text = SDL_GetClipboardText();
    if (!text)
        return 0;
    const size_t count = clipboard_decode_utf8(text, out, capacity);
    // The text was allocated by SDL and has to go back through SDL_free, not free or delete.
    SDL_free(text);
    return count;
}

}  // namespace plat
