// marked-up text: any text made safe to place inside marked-up text, shown exactly as written
#include "mvshared/ui/zml/zml_escape.h"

#include <cstring>

namespace morva {

namespace {

// Verbatim text shows every character as a glyph, and only its end tag is markup in it.
constexpr const char* VERBATIM_ON = "<verbatim>";
constexpr const char* VERBATIM_OFF = "</verbatim>";
// A "<" that starts no tag: outside verbatim text, a "<" whose tag (up to the next ">")
// has no known name shows as a glyph, and "<<verbatim>" is one: the "<", then verbatim
// text again. So no "<" of the text can begin the end tag, however the text goes on.
constexpr const char* LESS_THAN = "</verbatim><<verbatim>";
// An empty break between two "@": a pair of them would begin a localisation key, which is
// looked up in the whole marked-up text before it is laid out.
constexpr const char* KEY_BREAK = "</verbatim><verbatim>";

}  // namespace

bool zml_escape(mstring_t* out, const string& text)
{
    // Built apart from out, which may be text itself.
    string_dyn_t<> made(VERBATIM_ON);
    bool done = true;
    for (const char* c = text.c_str(); *c; ++c) {
        if (*c == '<') {
            done = made.append(string(LESS_THAN)) && done;
            continue;
        }
        done = made.append(*c) && done;
        if (c[0] == '@' && c[1] == '@')
            done = made.append(string(KEY_BREAK)) && done;
    }
    done = made.append(string(VERBATIM_OFF)) && done;
    return out->copy(made) && done;
}

bool zml_unescape(mstring_t* out, const string& text)
{
    const size_t on = strlen(VERBATIM_ON), off = strlen(VERBATIM_OFF);
    const char* begin = text.c_str();
    const size_t length = strlen(begin);
    if (length < on + off || strncmp(begin, VERBATIM_ON, on) != 0 || strcmp(begin + length - off, VERBATIM_OFF) != 0)
        return out->copy(text);
    string_dyn_t<> made;
    bool done = true;
    const char* end = begin + length - off;
    for (const char* c = begin + on; c < end;) {
        if (strncmp(c, LESS_THAN, strlen(LESS_THAN)) == 0) {
            done = made.append('<') && done;
            c += strlen(LESS_THAN);
        } else if (strncmp(c, KEY_BREAK, strlen(KEY_BREAK)) == 0) {
            c += strlen(KEY_BREAK);
        } else {
            done = made.append(*c++) && done;
        }
    }
    return out->copy(made) && done;
}

}  // namespace morva
