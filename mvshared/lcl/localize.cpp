// localisation hook: tags in texts ("@@key@@") replaced through one translator callback
#include "mvshared/lcl/localize.h"

#include <cstring>
#include <new>

#include "mvcore/messages.h"

namespace morva {

namespace {

// One and a half times 8192 and 512 bytes.
constexpr size_t FIRST_CAPACITY = 12288;
constexpr size_t SECOND_CAPACITY = 768;
// Longer tags are cut to this many characters.
constexpr size_t TAG_MAX = 255;

const char* default_callback(const char*)
{
    return "";
}

struct work_buffer_t {
    char* data = nullptr;
    size_t capacity = 0;
};

lcl_callback_t g_callback = default_callback;
work_buffer_t g_work[2];
bool g_in_progress = false;

// Clears the in-progress mark whichever way a translation returns.
struct in_progress_t {
    in_progress_t() { g_in_progress = true; }
    ~in_progress_t() { g_in_progress = false; }
};

bool reserve(work_buffer_t& work, size_t capacity)
{
    if (work.capacity >= capacity)
        return true;
    char* data = new (std::nothrow) char[capacity];
    if (!data)
        return false;
    delete[] work.data;
    work.data = data;
    work.capacity = capacity;
    work.data[0] = 0;
    return true;
}

enum pass_result_t { PASS_DONE, PASS_FULL };

// Appends a piece when it fits with its terminator; pieces never go in partly.
bool append(char* out, size_t capacity, size_t* length, const char* piece, size_t count)
{
    if (*length + count + 1 > capacity)
        return false;
    memcpy(out + *length, piece, count);
    *length += count;
    out[*length] = 0;
    return true;
}

// One pass over source into out: the text between tags copied, every tag translated.
pass_result_t translate_pass(const char* source, char* out, size_t capacity)
{
    size_t length = 0;
    out[0] = 0;
    const char* rest = source;
    for (;;) {
        const char* open = strstr(rest, "@@");
        if (!open)
            return append(out, capacity, &length, rest, strlen(rest)) ? PASS_DONE : PASS_FULL;
        if (!append(out, capacity, &length, rest, static_cast<size_t>(open - rest)))
            return PASS_FULL;
        const char* tag_start = open + 2;
        const char* close = strstr(tag_start, "@@");
        if (!close) {
            warning("[localize] Can not find end of tag '%s' src - '%s' ", tag_start, source);
            return PASS_DONE;
        }
        char tag[TAG_MAX + 1];
        size_t tag_length = static_cast<size_t>(close - tag_start);
        if (tag_length > TAG_MAX)
            tag_length = TAG_MAX;
        memcpy(tag, tag_start, tag_length);
        tag[tag_length] = 0;
        const char* translation = g_callback(tag);
        if (!translation) {
            warning("[localize] Tag '%s' translated to NULL.", tag);
            translation = "NULL";
        }
        if (!append(out, capacity, &length, translation, strlen(translation)))
            return PASS_FULL;
        rest = close + 2;
    }
}

bool inside(const char* text, const work_buffer_t& work)
{
    return work.data && text >= work.data && text < work.data + work.capacity;
}

}  // namespace

void lcl_set_callback(lcl_callback_t callback)
{
    g_callback = callback ? callback : default_callback;
}

void lcl_api_request()
{
    if (!reserve(g_work[0], FIRST_CAPACITY) || !reserve(g_work[1], SECOND_CAPACITY))
        error("[localize] Failed to allocate the translation buffers.");
}

void lcl_api_release()
{
    for (work_buffer_t& work : g_work) {
        delete[] work.data;
        work = work_buffer_t();
    }
}

const char* lcl_translate(const char* text, char* buffer, int size)
{
    if (g_in_progress) {
        error("[localize] Recursive lcl_translate() call detected.");
        return text;
    }
    if (!text)
        return text;
    in_progress_t mark;
    if (!strstr(text, "@@"))
        return text;

    if (buffer) {
        if (size <= 0) {
            warning("[localize] Supplied buffer too small.");
            return "";
        }
        if (translate_pass(text, buffer, static_cast<size_t>(size)) == PASS_FULL)
            warning("[localize] Supplied buffer too small.");
        return buffer;
    }

    if (!g_work[0].capacity || !g_work[1].capacity) {
        error("[localize] No translation buffers: lcl_api_request() was not called.");
        return text;
    }
    // A text that is itself a result of an earlier call is read, never overwritten.
    unsigned out = inside(text, g_work[0]) ? 1 : 0;
    const char* source = text;
    for (unsigned pass = 1;; ++pass) {
        work_buffer_t& work = g_work[out];
        while (translate_pass(source, work.data, work.capacity) == PASS_FULL) {
            // The buffer's contents are dropped: the pass starts again from its beginning.
            if (!reserve(work, work.capacity + work.capacity / 2)) {
                error("[localize] Failed to grow the translation buffer.");
                return text;
            }
        }
        if (!strstr(work.data, "@@"))
            return work.data;
        if (pass == LCL_PASSES_MAX) {
            warning("[localize] Tags are still left after %u passes: '%s'", LCL_PASSES_MAX, work.data);
            return work.data;
        }
        source = work.data;
        out ^= 1;
    }
}

}  // namespace morva
