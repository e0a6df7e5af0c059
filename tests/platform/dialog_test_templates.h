// dialog test templates: one control of every kind, shared by the model and the display tests
#pragma once

#include "platform/dialog/dialog_template.h"

namespace dialog_test {

using plat::dialog_control_kind_t;

// The model finds controls by these numbers, so each must differ from the others and from 1 and 2,
// the ids of the OK and Cancel buttons in the table.
enum : int { ID_TEXT = 900, ID_EDIT = 1000, ID_COMBO = 1020, ID_BUTTON = 1050, ID_LIST = 1070,
             ID_RADIO_A = 1090, ID_RADIO_B = 1091, ID_RADIO_C = 1092, ID_CHECK = 1130, ID_PROGRESS = 1500, ID_IMAGE = 1105,
             ID_SCROLL = 1200 };

// The number after the text is the radio group: A and B share 1, C has 2, and the group tests
// depend on it. The rectangles stay empty.
inline const plat::dialog_control_t every_kind_controls[] = {
    {ID_TEXT, dialog_control_kind_t::static_text, "A label", 0, false, false, {}},
    {ID_EDIT, dialog_control_kind_t::edit, "", 0, false, false, {}},
    {ID_COMBO, dialog_control_kind_t::combo, "", 0, false, false, {}},
    {ID_LIST, dialog_control_kind_t::list_box, "", 0, false, false, {}},
    {ID_RADIO_A, dialog_control_kind_t::radio, "A", 1, false, false, {}},
    {ID_RADIO_B, dialog_control_kind_t::radio, "B", 1, false, false, {}},
    {ID_RADIO_C, dialog_control_kind_t::radio, "C", 2, false, false, {}},
    {ID_CHECK, dialog_control_kind_t::check, "Check", 0, false, false, {}},
    {ID_PROGRESS, dialog_control_kind_t::progress, "", 0, false, false, {}},
    {ID_IMAGE, dialog_control_kind_t::image, "", 0, false, false, {}},
    {ID_SCROLL, dialog_control_kind_t::scroll_bar, "", 0, false, false, {}},
    {ID_BUTTON, dialog_control_kind_t::button, "Push", 0, false, false, {}},
    {1, dialog_control_kind_t::button, "OK", 0, false, true, {}},
    {2, dialog_control_kind_t::button, "Cancel", 0, false, false, {}},
};
// Points at the table and takes its length from it, so an added control is counted by itself. The
// id 7001 also appears in the call log that the script tests compare.
inline const plat::dialog_template_t every_kind = {7001, "Every kind", 0, 0, every_kind_controls,
                                                   sizeof every_kind_controls / sizeof every_kind_controls[0]};

}  // namespace dialog_test
