// editor helpers: the progress window, questions, warnings, the file dialog and the dialog opener
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva {

// A small window showing progress while a long loop runs; update pumps the display so the
// window repaints. An empty caption or text keeps the one shown.
void editor_progress_open(const char* caption, const char* text);
void editor_progress_update(const char* caption, const char* text);
void editor_progress_close();
bool editor_progress_is_open();

// Yes/No question titled "Editor"; true only for Yes. Without a display the text goes to
// the log and the answer is No.
bool editor_ask_yes_no(const char* text);
// Warning with an OK button; without a display the text goes to the log.
void editor_warning(const char* text);

// Open or save dialog in the user's map folder (a relative folder is taken inside the
// game's home folder) with the map, unit and all-files filters, the first shown chosen by
// the default extension. Copies the chosen file's name without its folder into out and
// returns true; false when cancelled or when the name does not fit in size - 2 characters
// (a warning says so), the buffer untouched then.
bool editor_file_dialog(char* out, size_t size, bool open, const char* folder, const char* extension,
                        const char* file_name);

// Opens the editor's tool dialog of the kind (1 Signs, 2 Find, 3 Select Stamp, 4 Editor
// Settings, 5 replacement) modally with the argument and user value; its result, or -1
// for another kind or when the dialog cannot be created.
int editor_open_dialog(void* argument, int kind, intptr_t user_value);

}  // namespace morva
