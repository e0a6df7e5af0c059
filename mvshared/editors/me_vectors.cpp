// member editors: points, four-component points and rectangles
#include <cstdio>

#include "mvshared/editors/me_plain.h"

namespace morva {

namespace {

// Edits members made of three or four consecutive floats. A get prints the components in the
// type's own text layout; the matching set scans them into a local array and hands them to
// store_floats only when the whole pattern matched, so refused text leaves the member untouched.
// Rectangles reorder the fields in text only: the binary form, the comparison with the default and
// copies use memory order.
float* floats(void* object, const evalue_def_t* def, unsigned index)
{
    return static_cast<float*>(me_element(object, def, index));
}

const float* floats(const void* object, const evalue_def_t* def, unsigned index)
{
    return static_cast<const float*>(me_element(object, def, index));
}

// Stores n parsed components into the member and marks it changed.
bool store_floats(void* object, evalue_def_t* def, unsigned index, const float* v, unsigned n)
{
    float* target = floats(object, def, index);
    for (unsigned i = 0; i < n; ++i)
        target[i] = v[i];
    me_mark_change(object, def, 6);
    return true;
}

}  // namespace

// point: three floats as "< x y z >"

unsigned me_point_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    const float* v = floats(object, def, index);
    // %g keeps six significant digits: 1234567 prints as "1.23457e+06".
    return me_detail::format_out(out, size, "< %g %g %g >", double(v[0]), double(v[1]), double(v[2]));
}

bool me_point_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    char open = 0, close = 0;
    float v[3];
    // The first %c skips no blanks, so the text has to start with '<', while blanks next to the
    // brackets are optional: "<1 2 3>" is accepted. Five conversions prove that the closing
    // character was reached.
    if (sscanf(text, "%c %f %f %f %c", &open, &v[0], &v[1], &v[2], &close) != 5 || open != '<' || close != '>')
        return false;
    return store_floats(object, def, index, v, 3);
}

bool me_point_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    return me_detail::plain_restore(object, def, index, 12, context, read);
}

// Three floats make the 12 bytes; one differing component is enough for diff_orig to return true.
MORVA_ME_PLAIN(point, float, 3, 12)

// point4: four floats as "< x y z w >"

unsigned me_point4_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    const float* v = floats(object, def, index);
    return me_detail::format_out(out, size, "< %g %g %g %g >", double(v[0]), double(v[1]), double(v[2]),
                                 double(v[3]));
}

bool me_point4_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    char open = 0, close = 0;
    float v[4];
    // Six conversions are needed, so a three-component point fails: its '>' stops the fourth %f.
    if (sscanf(text, "%c %f %f %f %f %c", &open, &v[0], &v[1], &v[2], &v[3], &close) != 6 || open != '<' ||
        close != '>')
        return false;
    return store_floats(object, def, index, v, 4);
}

bool me_point4_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    return me_detail::plain_restore(object, def, index, 16, context, read);
}

MORVA_ME_PLAIN(point4, float, 4, 16)

// rect: four floats written in the field order first, third, second, fourth

unsigned me_rect_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    const float* r = floats(object, def, index);
    // Fields 1, 2, 3, 4 print as "1.000000 3.000000 2.000000 4.000000"; set scans in the same
    // order, which undoes the swap.
    return me_detail::format_out(out, size, "%f %f %f %f", double(r[0]), double(r[2]), double(r[1]), double(r[3]));
}

bool me_rect_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    float v[4];
    if (sscanf(text, "%f %f %f %f", &v[0], &v[2], &v[1], &v[3]) != 4)
        return false;
    return store_floats(object, def, index, v, 4);
}

bool me_rect_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    return me_detail::plain_restore(object, def, index, 16, context, read);
}

MORVA_ME_PLAIN(rect, float, 4, 16)

// uirect: four floats as whole numbers, written in the field order first, fourth, second, third

unsigned me_uirect_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    const float* r = floats(object, def, index);
    // %.0f rounds to a whole number, so fractions are lost in text. Fields 1, 2, 3, 4 print as "1
    // 4 2 3".
    return me_detail::format_out(out, size, "%.0f %.0f %.0f %.0f", double(r[0]), double(r[3]), double(r[1]),
                                 double(r[2]));
}

bool me_uirect_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    float v[4];
    // The targets follow the order get prints, so "1 4 2 3" gives back fields 1, 2, 3, 4.
    // Fractions in the text are accepted and stored.
    if (sscanf(text, "%f %f %f %f", &v[0], &v[3], &v[1], &v[2]) != 4)
        return false;
    return store_floats(object, def, index, v, 4);
}

bool me_uirect_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    // The 16 bytes go in as they lie in memory, fractions included.
    return me_detail::plain_restore(object, def, index, 16, context, read);
}

MORVA_ME_PLAIN(uirect, float, 4, 16)

}  // namespace morva
