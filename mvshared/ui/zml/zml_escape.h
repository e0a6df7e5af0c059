// marked-up text: any text made safe to place inside marked-up text, shown exactly as written
#pragma once

#include "mvcore/strings/string.h"

namespace morva {

// out = text as marked-up text that shows every character of text as it is written and
// leaves the markup around it as it was: no tag, escape character, end of verbatim text
// or localisation key of text takes effect, and no text can end the markup it stands in
// early. Each character of text still lays out as one glyph (line breaks, which marked-up
// text never shows, as none). For every label built from what a player or a map wrote.
// false when out could not hold the result (it then holds what fitted).
bool zml_escape(mstring_t* out, const string& text);
// The inverse of zml_escape: out = the text that zml_escape made text from. A text that
// zml_escape did not make is copied as it is. False when out could not hold the result.
bool zml_unescape(mstring_t* out, const string& text);

}  // namespace morva
