// member editors: character strings held inline in the element
#include <cstring>
#include <new>

#include "mvshared/editors/me_plain.h"
#include "mvshared/editors/me_text.h"

namespace morva {

using namespace me_detail;

namespace {

// Edits text kept inline in a fixed-size element, with element_size as the limit for both reading
// and writing. Reads stop at the terminator or at the end of the element, and writes cut the text
// to element_size - 1 characters and terminate it. The binary form is a 16-bit length followed by
// the characters, without a terminator.
char* chars(void* object, const evalue_def_t* def, unsigned index)
{
    return static_cast<char*>(me_element(object, def, index));
}

const char* chars(const void* object, const evalue_def_t* def, unsigned index)
{
    return static_cast<const char*>(me_element(object, def, index));
}

}  // namespace

// string: characters held inline in an element of element_size bytes

unsigned me_string_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    const char* text = chars(object, def, index);
    return copy_cut(out, size, text, bounded_length(text, def->element_size));
}

bool me_string_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    // With element_size 8, a 10-character text keeps its first 7; the cut still counts as success.
    copy_cut(chars(object, def, index), def->element_size, text, unsigned(strlen(text)));
    me_mark_change(object, def, 6);
    return true;
}

bool me_string_diff_orig(const void* object, evalue_def_t* def, unsigned index)
{
    if (!def->default_value)
        return true;
    // strncmp stops at the terminator, so leftover bytes behind a shorter text do not count as a
    // difference.
    return strncmp(chars(object, def, index), default_text(def), def->element_size) != 0;
}

void me_string_constr(void* object, evalue_def_t* def, unsigned first, unsigned count)
{
    const char* text = default_text(def);
    for (unsigned i = 0; i < count; ++i)
        copy_cut(chars(object, def, first + i), def->element_size, text, unsigned(strlen(text)));
}

void me_string_destr(void*, evalue_def_t*, unsigned, unsigned) {}

bool me_string_bstore(void* object, evalue_def_t* def, unsigned index, void* context, me_write_fn write)
{
    const char* text = chars(object, def, index);
    return store_text(text, bounded_length(text, def->element_size), context, write);
}

bool me_string_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    unsigned length;
    // An element_size of 0 is refused here because element_size - 1 would wrap below.
    if (!read_length(context, read, &length) || def->element_size == 0)
        return false;
    // A stored text longer than the element is cut; the rest of it is still consumed so
    // that the next member reads from the right place.
    char* text = chars(object, def, index);
    // Length 10 into element_size 8: 7 characters are kept and 3 are skipped.
    unsigned keep = length < def->element_size - 1 ? length : def->element_size - 1;
    if (keep && read(context, text, keep) != long(keep)) {
        // Emptied so that no partly read, unterminated text remains.
        text[0] = 0;
        return false;
    }
    text[keep] = 0;
    // If the skip fails the result is false, although the cut text is already in place.
    return skip_bytes(context, read, length - keep);
}

void me_string_copy(void* target, const void* source, evalue_def_t* def, unsigned index)
{
    const char* text = chars(source, def, index);
    copy_cut(chars(target, def, index), def->element_size, text, bounded_length(text, def->element_size));
}

}  // namespace morva
