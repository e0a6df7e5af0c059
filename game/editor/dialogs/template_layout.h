// dialog template layout: the grid the editor's templates place their controls on
#pragma once

#include "platform/dialog/dialog_template.h"

namespace morva::layout {

using kind_t = plat::dialog_control_kind_t;

// Plain labels no dialog rewrites take an id of their own from their cell, above every
// id a dialog uses, so each shows its own text.
constexpr int label_id(int column, int row) { return 2000 + column * 100 + row; }
// The grid: columns of 160 units, rows of 13; a cell holds a label on its left part and
// the control on its right part, or one control over the whole cell.
constexpr int COLUMN = 160, ROW = 13, MARGIN = 5, LABEL_WIDTH = 78;

constexpr plat::dialog_rect_t cell(int column, int row, int rows = 1)
{
    return {int16_t(MARGIN + column * COLUMN), int16_t(MARGIN + row * ROW), int16_t(COLUMN - 6),
            int16_t(rows * ROW - 2)};
}
constexpr plat::dialog_rect_t left(int column, int row)
{
    return {int16_t(MARGIN + column * COLUMN), int16_t(MARGIN + row * ROW), int16_t(LABEL_WIDTH - 2), int16_t(ROW - 2)};
}
constexpr plat::dialog_rect_t right(int column, int row)
{
    return {int16_t(MARGIN + column * COLUMN + LABEL_WIDTH), int16_t(MARGIN + row * ROW),
            int16_t(COLUMN - 6 - LABEL_WIDTH), int16_t(ROW - 2)};
}

// One control over a whole cell (rows tall).
constexpr plat::dialog_control_t item(int id, kind_t kind, const char* label, int column, int row, int group = 0,
                                      int rows = 1)
{
    return {id, kind, label, group, false, false, cell(column, row, rows)};
}
// The label on the left of a cell.
constexpr plat::dialog_control_t label(const char* text, int column, int row)
{
    return {label_id(column, row), kind_t::static_text, text, 0, false, false, left(column, row)};
}
// A label over a whole cell.
constexpr plat::dialog_control_t heading(const char* text, int column, int row)
{
    return {label_id(column, row), kind_t::static_text, text, 0, false, false, cell(column, row)};
}
// A control on the right of a cell (its label given by label()).
constexpr plat::dialog_control_t field(int id, kind_t kind, int column, int row, bool read_only = false)
{
    return {id, kind, "", 0, read_only, false, right(column, row)};
}
constexpr plat::dialog_control_t button(int id, const char* text, int column, int row, bool is_default = false)
{
    return {id, kind_t::button, text, 0, false, is_default, cell(column, row)};
}

// A template's size for a grid of columns x rows.
constexpr int width(int columns) { return 2 * MARGIN + columns * COLUMN; }
constexpr int height(int rows) { return 2 * MARGIN + rows * ROW; }

}  // namespace morva::layout
