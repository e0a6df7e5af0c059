// model and prefab builders' shared steps: the model templates of items, their matrices, a part's pieces and piece vertices placed
#pragma once
#include <cstdint>

#include "mvcore/math/mat_sq.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class model_item_u;
class model_template_u;
class prefab_item_u;
class segment_t;
struct model_def_t;
struct segment_vertex_t;

// The template of the item's model with its look (variant 0, not rigid); record gets the
// model table entry (null outside the table). Null when it cannot be made.
owner_ptr_ret_t<model_template_u> model_item_template(const model_item_u* item, const model_def_t** record);
// The template of the prefab's model with its look; null when it cannot be made.
owner_ptr_ret_t<model_template_u> prefab_template(const prefab_item_u* prefab);
// The model item's world matrix (scale, then rotation, then translation to its node) and
// its normal matrix (rotation and translation).
void model_item_matrices(const model_item_u* item, mat4* world_matrix, mat4* normal_matrix);
// The pieces of the template's part; false when it has no such part.
bool template_part(const model_template_u* model, const char* name, uint32_t* count, uint32_t* first);
// The piece's vertices into out: positions through m, normals through normal_matrix,
// colours and texture coordinates copied.
void copy_piece_vertices(segment_vertex_t* out, const model_template_u& model, uint32_t piece, const mat4& m,
                         const mat4& normal_matrix);

}  // namespace morva
