// entities run by a process: the block number record, level lists and prefixed messages
#include <cstdio>

#include "mvcore/messages.h"
#include "mvshared/entity/entity.h"

namespace morva {

namespace {

// Puts the rid record at the head of the value chain, in front of the base class's name record,
// supplies the default level lists with init and destroy steps that do nothing, and formats
// messages that carry the entity's name. The variadic message functions forward to their va_list
// twins, which go through send. level_set_collect flattens a chain of level lists into one sorted
// array without duplicates.
const int16_t rid_default = -1;

void rid_destr(void*, evalue_def_t*, unsigned, unsigned) {}

using message_fn = void (*)(const char* format, ...);

void send(message_fn fn, const char* entity_name, const char* format, va_list args)
{
    char text[ENTITY_MESSAGE_SIZE];
    int n = snprintf(text, sizeof text, "[%s] ", entity_name);
    // n doubles as the offset where the message starts: the name "door" gives the prefix "[door]
    // ", 7 characters, so the text goes to text[7]. If snprintf fails, the message is written from
    // the start without a prefix.
    if (n < 0)
        n = 0;
    if (unsigned(n) < sizeof text)
        vsnprintf(text + n, sizeof text - unsigned(n), format, args);
    // The text is already formatted, so it is passed as an argument; used as the format itself, a
    // percent sign in it would be read as a conversion.
    fn("%s", text);
}

}  // namespace

MV_ENTITY_RECORDS_BEGIN
evalue_def_t entity_t::evd_rid =
    evd_single(&entity_base_t::evd_name, "rid", ME_TYPE_S16, 0x01, sizeof(int16_t), MV_ENTITY_OFFSET(entity_t, rid), -1,
               &rid_default, me_s16_get, me_s16_set, me_gen_remove, me_gen_insert, me_gen_realloc, me_s16_diff_orig,
               me_gen_constr, rid_destr, me_s16_bstore, me_s16_brestore, me_gen_copy);
MV_ENTITY_RECORDS_END

const level_list_t entity_t::init_list = {nullptr, 3, {-10, 0, 10}};
const level_list_t entity_t::destroy_list = {nullptr, 3, {-10, 0, 10}};

entity_t::entity_t() {}

evalue_def_t* entity_t::get_evalue_root()
{
    return &evd_rid;
}

int entity_t::init(int)
{
    return 0;
}

int entity_t::destroy(int)
{
    return 0;
}

const level_list_t* entity_t::get_init_list()
{
    return &init_list;
}

const level_list_t* entity_t::get_destroy_list()
{
    return &destroy_list;
}

void entity_t::vmessage(const char* format, va_list args)
{
    send(morva::message, name, format, args);
}

void entity_t::vwarning(const char* format, va_list args)
{
    send(morva::warning, name, format, args);
}

void entity_t::verror(const char* format, va_list args)
{
    send(morva::error, name, format, args);
}

void entity_t::vverbose(const char* format, va_list args)
{
    send(morva::verbose, name, format, args);
}

void entity_t::message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
}

void entity_t::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vwarning(format, args);
    va_end(args);
}

void entity_t::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    verror(format, args);
    va_end(args);
}

void entity_t::verbose(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vverbose(format, args);
    va_end(args);
}

bool level_set_collect(const level_list_t* list, int32_t* levels, unsigned* count, unsigned max)
{
    // levels must already be ascending on entry, because the search below stops at the first level
    // that is not smaller. With -10, 0, 10 collected, a parent list of 0 and 5 skips the 0 and
    // shifts 10 up, giving -10, 0, 5, 10.
    for (; list; list = list->parent) {
        const int32_t n = list->count < 0 ? 0 : (list->count > LEVEL_LIST_MAX ? LEVEL_LIST_MAX : list->count);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t level = list->levels[i];
            unsigned at = 0;
            while (at < *count && levels[at] < level)
                ++at;
            // Duplicates are dropped before the capacity test, so a repeated level does not fail
            // even when the array is full.
            if (at < *count && levels[at] == level)
                continue;
            // The levels placed so far stay in the array and in *count when this returns false.
            if (*count >= max)
                return false;
            for (unsigned j = *count; j > at; --j)
                levels[j] = levels[j - 1];
            levels[at] = level;
            ++*count;
        }
    }
    return true;
}

}  // namespace morva
