// world definition files: obtaining a file unshared, its block and counts, and splitting and converting entry fields
#include "game/management/world_def_file.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/management/world_defs.h"
#include "game/module/definition_item.h"
#include "host_api/c_item.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/def/def_obj.h"

namespace morva {

namespace {

// Keys are at most DEF_NAME_MAX characters; a longer one is cut by the lookup anyway.
constexpr unsigned KEY_SIZE = DEF_NAME_MAX + 1;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

// Takes over the new block and frees the old one with the host's allocator, so both must come from
// there. Null just gives up the block held.
template <class T>
void host_memory_t<T>::reset(T* data)
{
    T* old = std::exchange(m_data, data);
    if (old && mem_sys_free)
        mem_sys_free(old);
}

// The member is defined in this source file, so each element type in use elsewhere needs its
// instantiation here.
template class host_memory_t<void>;
template class host_memory_t<uint32_t>;

// A failure is reported once here and leaves m_block null. The object can still be used: counts
// are then 0 and values empty, so readers need no check of their own.
world_def_file_t::world_def_file_t(const world_def_names_t& names) : m_names(names)
{
    // Unshared and destroyed as soon as nobody holds it: the parsed pool does not stay
    // in memory after the definitions are read.
    m_item = definition_take(names.path, 0, CI_IMM_DESTROY | CI_NOT_SHARED);
    const def_pool_t* pool = definition_pool(m_item);
    if (!pool) {
        error(names.read_failure, names.path);
        return;
    }
    m_block = pool->find(names.block);
    if (!m_block)
        error(names.missing_block, names.path);
}

// The block lies in the item's pool, so the pointer is cleared before the item is dropped.
world_def_file_t::~world_def_file_t()
{
    m_block = nullptr;
    definition_drop(m_item);
}

// Takes the count in 64 bits so that it is checked before it is narrowed. A count out of range is
// not clamped but becomes 0: -1 gives no entries.
unsigned world_def_file_t::checked_count(const char* key, int64_t count) const
{
    if (count >= 0 && count <= WORLD_DEF_COUNT_MAX)
        return static_cast<unsigned>(count);
    error("[game] The count '%s' of the definition file '%s' is %" PRId64 ", outside 0 to %" PRId64 "; no entries are read.",
          key, m_names.path, count, WORLD_DEF_COUNT_MAX);
    return 0;
}

unsigned world_def_file_t::count_signed(const char* key) const
{
    return m_block ? checked_count(key, m_block->get_int(key)) : 0;
}

unsigned world_def_file_t::count_unsigned(const char* key) const
{
    return m_block ? checked_count(key, m_block->get_unsigned(key)) : 0;
}

// Builds the key from the format and the number, so "item%u" with 7 looks up "item7". The format
// must take exactly one unsigned number; a key that is too long is cut to the buffer.
const char* world_def_file_t::entry(const char* format, unsigned i) const
{
    char key[KEY_SIZE];
    snprintf(key, sizeof key, format, i);
    return value(key);
}

const char* world_def_file_t::value(const char* key) const
{
    return m_block ? m_block->get_value(key) : "";
}

// The count is set to 0 first, so a failed split never leaves the fields of the previous text in
// view.
bool def_fields_t::split(const char* text, char separator)
{
    m_count = 0;
    if (!m_args.do_separate(text, separator, -1, false))
        return false;
    m_count = m_args.count();
    return true;
}

bool def_fields_t::split(const text_view_t& text, char separator)
{
    m_count = 0;
    // The length is checked before it is narrowed to int for the splitter.
    if (text.length > ARG_BUFFER_SIZE * 2 || !m_args.do_separate(text.data, separator, int(text.length), false))
        return false;
    m_count = m_args.count();
    return true;
}

bool def_fields_t::split_entry(const world_def_file_t& file, const char* key, const char* text, char separator)
{
    if (split(text, separator))
        return true;
    error("[game] The entry '%s' of the definition file '%s' has more than %u fields or %u characters; it is left "
          "empty.",
          key, file.path(), ARG_MAX_WORDS, ARG_BUFFER_SIZE);
    return false;
}

// Keeps the number and the key in the record, so that code handling the fields can still name the
// entry they came from.
bool def_record_entry_t::split(const char* format, unsigned i, char separator)
{
    index = i;
    snprintf(key, sizeof key, format, i);
    return fields.split_entry(file, key, file.value(key), separator);
}

// Moves the start of the view within the same text and copies nothing, so the result lives as long
// as that text.
text_view_t trim_left_view(const text_view_t& view)
{
    text_cursor_t cursor(view.data, view.length, 0);
    while (!cursor.at_end() && is_blank(cursor.peek()))
        cursor.advance(1);
    text_view_t rest;
    rest.data = cursor.pos();
    rest.length = cursor.remaining();
    return rest;
}

text_view_t trim_view(const text_view_t& view)
{
    text_view_t rest = trim_left_view(view);
    // The length test stops the loop on a text of blanks alone. For "  ab " the left trim leaves 3
    // characters and this loop 2.
    while (rest.length > 0 && is_blank(rest.data[rest.length - 1]))
        --rest.length;
    return rest;
}

text_view_t def_fields_t::left_trimmed(unsigned i) const
{
    return trim_left_view(view_of(raw(i)));
}

text_view_t def_fields_t::trimmed(unsigned i) const
{
    return trim_view(view_of(raw(i)));
}

bool def_fields_t::copy_trimmed(unsigned i, mstring_t* out) const
{
    return copy_view(trimmed(i), out);
}

// Base 0 lets the prefix choose the base: "12" is 12, "0x10" is 16 and "010" is 8. A field without
// a number gives 0, the same as a written 0.
int32_t def_fields_t::integer(unsigned i) const
{
    // The conversion skips leading white space itself and stops at the first character
    // that is no part of the number, so trailing blanks do not matter either.
    return static_cast<int32_t>(strtol(raw(i), nullptr, 0));
}

// Reads as far as the text is a number, so "1.5m" gives 1.5; a field without one gives 0.
float def_fields_t::real(unsigned i) const
{
    return static_cast<float>(strtod(raw(i), nullptr));
}

// Null becomes an empty text, so the length can be taken and a view made here never holds a null
// pointer.
text_view_t view_of(const char* text)
{
    text_view_t view;
    view.data = text ? text : "";
    view.length = strlen(view.data);
    return view;
}

void report_no_room(const world_def_file_t& file, unsigned count, const char* what)
{
    error("[game] No memory for the %u %s of the definition file '%s'.", count, what, file.path());
}

bool copy_view(const text_view_t& view, mstring_t* out)
{
    // Keeps the length within 32 bits, with one to spare, before the cast below narrows it.
    if (view.length > UINT32_MAX - 1)
        return false;
    // The string is made from the view's start to the terminating zero, and the length then picks
    // the view's part. The view must therefore lie in a zero-terminated text.
    return out->copy(string(view.data), 0, 0, static_cast<unsigned>(view.length));
}

}  // namespace morva
