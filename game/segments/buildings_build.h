// buildings segment builder: building definitions prepared with their weights, rows of buildings bent along their curves into segments, and their static collision
#pragma once
#include <cstdint>

namespace morva {

class buildings_item_u;
class model_template_u;
class segment_t;
struct building_def_t;

// Rows shorter than this are not built.
constexpr float BUILDINGS_MIN_LENGTH = 2.5f;

// Makes the definition's model template with its look (an earlier one goes) and its
// weight block: a weight from 0 at the building's start to 1 at its end for every vertex
// and locator (an alternate building's per part), snapped to 0 and 1 within 0.001. A
// width or depth below 0.01 is taken from the model, and an alternate building's centre
// width too. False (nothing changed but the template released) when the model cannot be
// made or the block cannot be had.
bool building_def_prepare(building_def_t& def);
// The prepared template of the definition, null when it has none.
model_template_u* building_def_model(const building_def_t& def);
// The weights of a prepared definition's piece's vertices, and of its locators; null
// without a block or outside the model.
const float* building_def_piece_weights(const building_def_t& def, uint32_t piece);
const float* building_def_locator_weights(const building_def_t& def);

// The builder of segment type 2: the item's buildings bent between the cross-sections of
// its curve, one piece per material (a further one where a piece would pass 65,535
// vertices), the rear nodes placed, the hookups of the buildings' locators, the building
// effects for the time of day and (unless temporary) the cache registration. False with
// nothing built for a row shorter than 2.5 m, a row without buildings, a slot naming no
// definition or a block that cannot be had.
bool buildings_build_segment(segment_t* segment, buildings_item_u* item, bool temporary);
// The collision parts of the row's buildings, bent the same way with their heights
// following the slope, as one triangle mesh of the world's physics scene (group 9 for
// scheme 38, else 12). The collision bit is set in any case (a row whose slots cannot be
// prepared gets none); false only for a row shorter than 2.5 m.
bool buildings_build_collision(segment_t* segment, buildings_item_u* item);

}  // namespace morva
