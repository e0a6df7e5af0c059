// mutable strings: bounded copy, append, formatting, removal and replacement
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "mvcore/strings/string.h"

namespace morva {

// Copies at most count characters of source from first on to position, within the
// capacity; always terminates. True when it stopped at the source's end or after count.
bool mstring_t::bounded_copy(const char* source, unsigned position, unsigned first, unsigned count)
{
    unsigned capacity = get_capacity();
    if (capacity == 0)
        return true;
    // A start beyond the source's end copies nothing (never reads past its terminator).
    if (first > 0 && strnlen(source, first) < first)
        first = static_cast<unsigned>(strlen(source)), count = 0;
    char* out = text();
    unsigned room = capacity - position - 1;
    unsigned i = 0;
    const char* from = source + first;
    unsigned limit = room < count ? room : count;
    const uintptr_t read_at = reinterpret_cast<uintptr_t>(from);
    const uintptr_t buffer = reinterpret_cast<uintptr_t>(out);
    if (read_at + limit <= buffer + position || read_at >= buffer + capacity) {
        // The source lies outside the buffer: the bytes up to the limit or the first zero
        // byte, in one step.
        i = static_cast<unsigned>(strnlen(from, limit));
        memcpy(out + position, from, i);
    }
    // A source inside the buffer is copied byte by byte, each byte read after the one
    // before it was written, as it always was.
    while (i < room && i < count && source[first + i] != 0) {
        out[position + i] = source[first + i];
        ++i;
    }
    bool complete = i == count || source[first + i] == 0;
    out[position + i] = 0;
    return complete;
}

bool mstring_t::copy(const string& source, unsigned position, unsigned first, unsigned count)
{
    const char* src = source.c_str();
    V_ASSERT(position == 0 || position < get_capacity());
    if (count == 0)
        return bounded_copy(src, position, first, 0);
    unsigned capacity = get_capacity();
    unsigned room = capacity - position;
    if (count < room)
        return bounded_copy(src, position, first, count);

    size_t length;
    if (count == ~0u || first + count < first)
        length = strlen(src);
    else
        length = strnlen(src, static_cast<size_t>(first) + count);
    if (length <= first) {
        if (capacity != 0)
            text()[position] = 0;
        return true;
    }
    unsigned n = static_cast<unsigned>(length - first);
    if (n < room)
        return bounded_copy(src, position, first, n);
    if (can_grow()) {
        // Growing moves the buffer: a source inside it moves along.
        const char* old = m_str;
        bool inside = capacity != 0 && src >= old && src < old + capacity;
        size_t offset = inside ? static_cast<size_t>(src - old) : 0;
        request_capacity(position + n + 1);
        if (inside)
            src = m_str + offset;
    }
    return bounded_copy(src, position, first, n);
}

bool mstring_t::append(char c)
{
    if (c == 0)
        return true;
    unsigned length = this->length();
    if (get_capacity() < length + 2) {
        if (!can_grow())
            return false;
        request_capacity(length + 2);
        if (get_capacity() < length + 2)
            return false;
    }
    char* out = text();
    out[length] = c;
    out[length + 1] = 0;
    return true;
}

bool mstring_t::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = vprintf(format, args);
    va_end(args);
    return ok;
}

bool mstring_t::vprintf(const char* format, va_list args)
{
    if (can_grow()) {
        va_list measure;
        va_copy(measure, args);
        int needed = vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (needed < 0)
            return false;
        request_capacity(static_cast<unsigned>(needed) + 1);
    }
    unsigned capacity = get_capacity();
    if (capacity == 0)
        return false;
    int written = vsnprintf(text(), capacity, format, args);
    if (written < 0) {
        text()[0] = 0;
        return false;
    }
    return static_cast<unsigned>(written) < capacity;
}

void mstring_t::remove(unsigned first, unsigned end)
{
    if (end <= first || first >= get_capacity())
        return;
    char* out = text();
    if (strnlen(out, end) < end) {
        out[first] = 0;
        return;
    }
    memmove(out + first, out + end, strlen(out + end) + 1);
}

mstring_t& mstring_t::replace(char from, char to, unsigned start)
{
    unsigned capacity = get_capacity();
    char* out = text();
    if (capacity == 0 || strnlen(out, start) < start)
        return *this;
    for (unsigned i = start; i < capacity && out[i] != 0; ++i) {
        if (out[i] == from)
            out[i] = to;
    }
    return *this;
}

bool mstring_t::replace(const string& source, char from, char to)
{
    bool ok = copy(source);
    replace(from, to, 0);
    return ok;
}

bool mstring_t::replace(mstring_t* target, const string& what, const string& with) const
{
    if (target->get_capacity() != 0)
        target->text()[0] = 0;
    if (what.is_empty())
        return target->append(*this);
    const char* rest = m_str;
    size_t what_length = what.length();
    for (;;) {
        const char* hit = strstr(rest, what.c_str());
        if (!hit)
            break;
        unsigned part = static_cast<unsigned>(hit - rest);
        if (part != 0 && !target->copy(string(rest), target->length(), 0, part))
            return false;
        if (!target->append(with))
            return false;
        rest = hit + what_length;
    }
    return target->append(string(rest));
}

}  // namespace morva
