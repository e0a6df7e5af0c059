// editor dialog templates: the compiled-in tables of the editor's own dialogs
#pragma once

#include "platform/dialog/dialog_template.h"

namespace morva {

constexpr int EDITOR_TEMPLATE_PROGRESS = 121;
constexpr int EDITOR_ID_PROGRESS_TEXT = 900;

// The built-in tables, in no particular order.
const plat::dialog_template_t* const* editor_builtin_templates(int* count);

}  // namespace morva
