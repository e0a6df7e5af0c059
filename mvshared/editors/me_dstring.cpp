// member editors: dynamic strings (dstring_t elements)
#include <cstring>
#include <new>

#include "mvshared/editors/me_text.h"
#include "mvshared/editors/me_dstring.h"
#include "mvshared/text/dstring.h"

namespace morva {

using namespace me_detail;

namespace {

dstring_t* dstr(void* object, const evalue_def_t* def, unsigned index)
{
    return static_cast<dstring_t*>(me_element(object, def, index));
}

const dstring_t* dstr(const void* object, const evalue_def_t* def, unsigned index)
{
    return static_cast<const dstring_t*>(me_element(object, def, index));
}

}  // namespace

// dstring: a dstring_t element

unsigned me_dstring_get(const void* object, evalue_def_t* def, unsigned index, char* out, unsigned size)
{
    const dstring_t* s = dstr(object, def, index);
    return copy_cut(out, size, s->c_str(), s->length());
}

bool me_dstring_set(void* object, evalue_def_t* def, unsigned index, const char* text)
{
    dstr(object, def, index)->set(text);
    me_mark_change(object, def, 6);
    return true;
}

bool me_dstring_diff_orig(const void* object, evalue_def_t* def, unsigned index)
{
    if (!def->default_value)
        return true;
    return strcmp(dstr(object, def, index)->c_str(), default_text(def)) != 0;
}

// The elements of an array (heap or inline) handed to constr are slots the array editors
// have just moved from or allocated: each is built anew. A single member was built by
// its owner and is set.
void me_dstring_constr(void* object, evalue_def_t* def, unsigned first, unsigned count)
{
    const char* text = default_text(def);
    const bool slots = (def->flags & ME_FLAG_HEAP_ARRAY) || def->count >= 0;
    for (unsigned i = 0; i < count; ++i) {
        void* element = me_element(object, def, first + i);
        if (slots)
            new (element) dstring_t(text);
        else
            static_cast<dstring_t*>(element)->set(text);
    }
}

// Elements of arrays are torn down; a single member belongs to its owner.
void me_dstring_destr(void* object, evalue_def_t* def, unsigned first, unsigned count)
{
    if (!(def->flags & ME_FLAG_HEAP_ARRAY) && def->count < 0)
        return;
    for (unsigned i = 0; i < count; ++i)
        dstr(object, def, first + i)->~dstring_t();
}

bool me_dstring_bstore(void* object, evalue_def_t* def, unsigned index, void* context, me_write_fn write)
{
    const dstring_t* s = dstr(object, def, index);
    return store_text(s->c_str(), s->length(), context, write);
}

bool me_dstring_brestore(void* object, evalue_def_t* def, unsigned index, void* context, me_read_fn read)
{
    unsigned length;
    if (!read_length(context, read, &length))
        return false;
    char* text = new (std::nothrow) char[length + 1];
    if (!text)
        return false;
    bool ok = length == 0 || read(context, text, length) == long(length);
    if (ok) {
        dstr(object, def, index)->set(text, length);
        me_mark_change(object, def, 6);
    }
    delete[] text;
    return ok;
}

void me_dstring_copy(void* target, const void* source, evalue_def_t* def, unsigned index)
{
    const dstring_t* s = dstr(source, def, index);
    dstr(target, def, index)->set(s->c_str(), s->length());
}

}  // namespace morva
