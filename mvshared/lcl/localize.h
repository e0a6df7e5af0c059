// localisation hook: tags in texts ("@@key@@") replaced through one translator callback
#pragma once

namespace morva {

// The translator: the translation of a tag (the text between the at-sign pairs), or null.
using lcl_callback_t = const char* (*)(const char* tag);

// Installs the translator; null puts back the default, which translates every tag to "".
void lcl_set_callback(lcl_callback_t callback);

// Gives the two internal work buffers at least 12288 and 768 bytes; needed before
// lcl_translate is called without a buffer of the caller's.
void lcl_api_request();
// Frees the work buffers.
void lcl_api_release();

// The text with every tag replaced: the text itself when it holds no tag, otherwise the
// caller's buffer (one pass; a translation that does not fit ends the text there with a
// warning) or an internal buffer valid until the next call (passes repeat while the
// result still holds tags, at most LCL_PASSES_MAX times). A call from inside the
// translator is refused with an error and returns the text.
const char* lcl_translate(const char* text, char* buffer = nullptr, int size = 0);

// Passes over a text whose translations keep bringing tags.
constexpr unsigned LCL_PASSES_MAX = 16;

}  // namespace morva
