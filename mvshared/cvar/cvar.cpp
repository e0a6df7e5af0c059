// console variables: the record every module declares, its setter with forwarding and its text readers
#include "mvshared/cvar/cvar.h"

#include <cstring>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/strings/string.h"

namespace morva {

// A master chain longer than this is taken to be broken; the walk stops there.
static constexpr unsigned CVAR_CHAIN_MAX = 256;

void cvar_copy_text(char* out, const char* text, unsigned size)
{
    if (!text)
        text = "";
    size_t n = strnlen(text, size - 1);
    memmove(out, text, n);
    out[n] = 0;
}

void cvar_t::reset()
{
    name[0] = 0;
    default_text[0] = 0;
    value[0] = 0;
    kind = CVAR_TEXT;
    validate = nullptr;
    stored = 1;
    read_only = 0;
    registry_hash = 0;
    modified = 0;
    shadow = 0;
    value_text = value;
    default_ptr = default_text;
    master = nullptr;
    forwarded_from = nullptr;
    next = nullptr;
    previous = nullptr;
}

void cvar_t::link(cvar_t* target)
{
    master = target;
    if (target)
        target->forwarded_from = this;
}

void cvar_t::unlink()
{
    if (master && master->forwarded_from == this)
        master->forwarded_from = nullptr;
    master = nullptr;
}

const cvar_t* cvar_t::effective() const
{
    const cvar_t* cvar = this;
    for (unsigned i = 0; cvar->master && i < CVAR_CHAIN_MAX; ++i)
        cvar = cvar->master;
    return cvar;
}

static const char* own_value(const cvar_t* cvar)
{
    return cvar->value_text ? cvar->value_text : cvar->value;
}

static const char* own_default(const cvar_t* cvar)
{
    return cvar->default_ptr ? cvar->default_ptr : cvar->default_text;
}

const char* cvar_t::get_text() const
{
    const cvar_t* last = effective();
    return last->read_only ? own_default(last) : own_value(last);
}

// The setter of one link of the chain; depth bounds a chain that loops.
static bool set_chain(cvar_t* cvar, const char* text, unsigned depth)
{
    if (cvar->validate && !cvar->validate(cvar, text))
        return false;
    if (cvar->master) {
        if (depth >= CVAR_CHAIN_MAX)
            return false;
        if (!set_chain(cvar->master, text, depth + 1))
            return false;
    }
    cvar->modified = 1;
    cvar_copy_text(cvar->value, text, CVAR_VALUE_SIZE);
    return true;
}

bool cvar_t::set(const char* text)
{
    if (is_read_only()) {
        error("[cvar] %s is read only", name);
        return false;
    }
    return set_chain(this, text ? text : "", 0);
}

bool cvar_t::set_default()
{
    // The default text may live in a record of the chain that the copy overwrites next.
    char text[CVAR_VALUE_SIZE];
    cvar_copy_text(text, own_default(effective()), CVAR_VALUE_SIZE);
    return set(text);
}

void cvar_t::print() const
{
    const cvar_t* last = effective();
    if (last->read_only)
        message("\"%s\" is:\"%s\"", name, get_text());
    else
        message("\"%s\" is:\"%s\" default:\"%s\"", name, get_text(), own_default(last));
}

bool cvar_t::store(file_t& file) const
{
    // Room for every character escaped, the quotes, the prefix and the line end.
    char line[16 + CVAR_NAME_SIZE + 2 * CVAR_VALUE_SIZE];
    unsigned n = 0;
    auto put = [&](char c) { line[n++] = c; };
    for (const char* p = "uset "; *p; ++p)
        put(*p);
    for (const char* p = name; *p && p < name + CVAR_NAME_SIZE; ++p)
        put(*p);
    put(' ');
    put('"');
    const char* text = own_value(this);
    for (unsigned i = 0; text[i] && i < CVAR_VALUE_SIZE - 1; ++i) {
        if (text[i] == '"' || text[i] == '\\' || text[i] == '$')
            put('\\');
        put(text[i]);
    }
    put('"');
    put('\r');
    put('\n');
    return file.write(line, n);
}

}  // namespace morva
