// k-DOP trees: collecting objects, splitting them into an intermediate tree and writing the block
#include "mvcore/messages.h"
#include "mvcore/spatial/kdop.h"

#include <new>

namespace morva {

namespace {

using vec3 = kdop_vec3_t;

// Start bounds are inverted, the minimum far above the maximum, so the first object enlarged into
// them replaces both ends.
vec3 const EMPTY_MIN(KDOP_EMPTY_MIN, KDOP_EMPTY_MIN, KDOP_EMPTY_MIN);
vec3 const EMPTY_MAX(KDOP_EMPTY_MAX, KDOP_EMPTY_MAX, KDOP_EMPTY_MAX);

void enlarge(vec3& minimum, vec3& maximum, kdop_bobj_t const* o)
{
    minimum = minimum.min(o->minimum);
    maximum = maximum.max(o->maximum);
}

// Widens one slab of a node's 10-DOP. The two tests are independent, so on a slab still holding
// its start values a single call sets both ends.
void enlarge_slab(kdop_node_t* node, unsigned axis, float lo, float hi)
{
    if (lo < node->minimum[axis]) node->minimum[axis] = lo;
    if (hi > node->maximum[axis]) node->maximum[axis] = hi;
}

}  // namespace

kdop_builder_t::kdop_builder_t(unsigned objects_per_page, unsigned nodes_per_page)
{
    // The element sizes given here match the types that object_of and new_bnod cast the list data
    // to. Each list draws from its own pool.
    objects.init_mm(sizeof(kdop_bobj_t), objects_per_page ? objects_per_page : 1, &object_pool);
    nodes.init_mm(sizeof(kdop_bnod_t), nodes_per_page ? nodes_per_page : 1, &node_pool);
}

// The pools release every page, and with them every object and intermediate node.
kdop_builder_t::~kdop_builder_t() {}

void kdop_builder_t::build_start(void* user_pointer, float minimum_node_size, unsigned short leaf_objects,
                                 kdop_leaf_fn_t leaf, kdop_size_fn_t size, kdop_split_fn_t split_fn)
{
    user = user_pointer;
    minimum_size = minimum_node_size < 0.0f ? 0.0f : minimum_node_size;
    leaf_size = leaf_objects ? leaf_objects : 1;
    leaf_callback = leaf;
    size_callback = size;
    split_callback = split_fn ? split_fn : default_split;
    state = STATE_COLLECTING;
}

kdop_bobj_t* kdop_builder_t::build_object()
{
    vdatalist_node_t* node = objects.append();
    return node ? object_of(node) : nullptr;
}

vdatalist_node_t* kdop_builder_t::visit_first() const
{
    // The stored range node lies before the first object, hence the step to next. Once
    // current_leaf is set its range wins over range_first and range_end, so split clears it before
    // calling the split callback.
    return (current_leaf ? current_leaf->range_first : range_first)->next;
}

vdatalist_node_t* kdop_builder_t::visit_end() const
{
    return current_leaf ? current_leaf->range_end : range_end;
}

// Makes two passes over the current range, one for the mean and one for the spread, and ignores
// the bounds passed in. The count must be non-zero and match the range. For centres at x = 0, 0
// and 6 with equal y and z, the mean is 2 and the variance 8, so the split is at x = 2.
bool kdop_builder_t::default_split(float* split_value, unsigned* axis, unsigned count, const vec3&,
                                   const vec3&, void*, kdop_builder_t* builder)
{
    vec3 mean(0, 0, 0);
    for (vdatalist_node_t* n = builder->visit_first(); n != builder->visit_end(); n = n->next)
        mean += object_of(n)->centre;
    mean *= 1.0f / float(count);
    vec3 variance(0, 0, 0);
    for (vdatalist_node_t* n = builder->visit_first(); n != builder->visit_end(); n = n->next) {
        vec3 const d = object_of(n)->centre - mean;
        variance += vec3(d.x * d.x, d.y * d.y, d.z * d.z);
    }
    variance *= 1.0f / float(count);
    unsigned best = 0;
    // If all three variances are 0, the comparison with >= leaves axis 2 selected.
    for (unsigned i = 1; i < 3; ++i)
        if (variance[i] >= variance[best]) best = i;
    *axis = best;
    *split_value = mean[best];
    return true;
}

kdop_bnod_t* kdop_builder_t::new_bnod(uint32_t count, const vec3& minimum, const vec3& maximum)
{
    vdatalist_node_t* node = nodes.append();
    if (!node) return nullptr;
    kdop_bnod_t* b = static_cast<kdop_bnod_t*>(node->data());
    *b = kdop_bnod_t{count, nullptr, nullptr, minimum, maximum, nullptr, nullptr};
    return b;
}

// Turns the objects strictly between first and end into an intermediate subtree, reordering the
// list in place. The given bounds must enclose those boxes, since the leaf test relies on them. A
// null result means a list node could not be allocated and is passed up through every level to
// build_end, which empties both lists, so no cleanup happens here.
kdop_bnod_t* kdop_builder_t::split(vdatalist_node_t* first, vdatalist_node_t* end, uint32_t count,
                                   const vec3& minimum, const vec3& maximum)
{
    vec3 const extent = maximum - minimum;
    // A group becomes a leaf when it has few enough objects or when its box is small along all
    // three axes. The second case can therefore give leaves with more than leaf_size objects.
    bool leaf = count <= leaf_size ||
                (extent.x <= minimum_size && extent.y <= minimum_size && extent.z <= minimum_size);
    float value = 0.0f;
    unsigned axis = 0;
    if (!leaf) {
        // The callback finds its objects through these fields. They are set right before the call
        // because deeper split calls overwrite them.
        range_first = first;
        range_end = end;
        current_leaf = nullptr;
        leaf = !split_callback(&value, &axis, count, minimum, maximum, user, this);
    }
    if (leaf) {
        kdop_bnod_t* b = new_bnod(count, minimum, maximum);
        if (!b) return nullptr;
        b->range_first = first;
        b->range_end = end;
        return b;
    }

    // Objects at or below the split value move to the front of the range. The first one
    // moved ends up last of its side, so the separator goes behind it.
    vec3 min1 = EMPTY_MIN, max1 = EMPTY_MAX, min2 = EMPTY_MIN, max2 = EMPTY_MAX;
    uint32_t first_count = 0;
    vdatalist_node_t* first_side_last = nullptr;
    for (vdatalist_node_t* n = first->next; n != end;) {
        // The successor is saved first because n may be relinked to the front of the range below.
        vdatalist_node_t* const next = n->next;
        kdop_bobj_t const* o = object_of(n);
        if (o->centre[axis] <= value) {
            enlarge(min1, max1, o);
            if (!first_side_last) first_side_last = n;
            objects.tremove_pos(n);
            // Inserting right behind first reverses the moved objects, while the others keep their
            // order. Centres 1, 5, 2, 6 split at 3 become 2, 1, 5, 6, and first_side_last stays on
            // 1.
            objects.tappend(first, n);
            ++first_count;
        } else {
            enlarge(min2, max2, o);
        }
        n = next;
    }
    // A one-sided split would recurse on the same group without shrinking it. Since leaf_size is
    // at least 1, count is at least 2 here, so both halves get objects: 5 objects become 2 and 3.
    // The bounds are gathered again because the earlier ones belong to the discarded partition.
    if (first_count == 0 || first_count == count) {
        // every object on one side: split by order into halves
        first_count = count / 2;
        min1 = min2 = EMPTY_MIN;
        max1 = max2 = EMPTY_MAX;
        vdatalist_node_t* n = first->next;
        for (uint32_t i = 0; i < count; ++i, n = n->next) {
            if (i < first_count) {
                enlarge(min1, max1, object_of(n));
                first_side_last = n;
            } else {
                enlarge(min2, max2, object_of(n));
            }
        }
    }
    // The separator is the exclusive end of the first half and the exclusive start of the second.
    // It stays in the list because leaves keep pointers to such nodes, and its data is not an
    // object.
    vdatalist_node_t* separator = objects.append(first_side_last);
    kdop_bnod_t* b = separator ? new_bnod(count, minimum, maximum) : nullptr;
    if (!b) return nullptr;
    b->first = split(first, separator, first_count, min1, max1);
    b->second = b->first ? split(separator, end, count - first_count, min2, max2) : nullptr;
    return b->second ? b : nullptr;
}

// Sums the bytes write_node will need. The 64-bit total lets build_end detect trees too large for
// the 32-bit size field.
uint64_t kdop_builder_t::block_size(kdop_bnod_t* node)
{
    if (node->first) return KDOP_INNER_SIZE + block_size(node->first) + block_size(node->second);
    return size_callback ? size_callback(node, user) : kdop_leaf_size(node->count);
}

kdop_node_t* kdop_builder_t::take(size_t bytes)
{
    V_ASSERT(cursor >= block_start && bytes <= size_t(block_end - cursor));
    // The built-in node sizes are multiples of the pointer alignment, so the cursor stays aligned
    // from one node to the next.
    kdop_node_t* node = reinterpret_cast<kdop_node_t*>(cursor);
    cursor += bytes;
    return node;
}

kdop_node_t* kdop_builder_t::write_node(kdop_bnod_t* b)
{
    if (!b->first) {
        if (!leaf_callback) return write_leaf(b);
        // Setting the leaf points visit_first and visit_end at its objects for the duration of the
        // callback.
        current_leaf = b;
        range_first = range_end = nullptr;
        kdop_node_t* node = leaf_callback(b, user, this);
        V_ASSERT(cursor >= block_start && cursor <= block_end);
        return node;
    }
    // The parent takes its bytes before its children, so it precedes them in the block, followed
    // by the right subtree and then the left.
    kdop_node_t* node = take(KDOP_INNER_SIZE);
    node->right = write_node(b->second);
    node->left = write_node(b->first);
    // The children must be complete by now, including the bounds of a node returned by a leaf
    // callback, because the parent's 10-DOP is merged from theirs.
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        node->minimum[i] = node->left->minimum[i] < node->right->minimum[i] ? node->left->minimum[i]
                                                                            : node->right->minimum[i];
        node->maximum[i] = node->left->maximum[i] > node->right->maximum[i] ? node->left->maximum[i]
                                                                            : node->right->maximum[i];
    }
    return node;
}

// The builder's own leaf: the 10-DOP of the objects' boxes, one unit larger on every plane.
kdop_node_t* kdop_builder_t::write_leaf(kdop_bnod_t* b)
{
    kdop_node_t* node = take(kdop_leaf_size(b->count));
    node->left = node->right = nullptr;
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        node->minimum[i] = KDOP_EMPTY_MIN;
        node->maximum[i] = KDOP_EMPTY_MAX;
    }
    node->count = uint16_t(b->count);
    uint32_t* words = node->objects();
    for (vdatalist_node_t* n = b->range_first->next; n != b->range_end; n = n->next) {
        kdop_bobj_t const* o = object_of(n);
        *words++ = o->word;
        // Sorting the corners per axis keeps lo at or below hi even when a box was filled in with
        // its ends swapped.
        vec3 const lo = o->minimum.min(o->maximum), hi = o->minimum.max(o->maximum);
        enlarge_slab(node, 0, lo.x, hi.x);
        enlarge_slab(node, 1, lo.y, hi.y);
        enlarge_slab(node, 2, lo.z, hi.z);
        enlarge_slab(node, 3, lo.x * 0.5f + lo.z * 0.5f, hi.x * 0.5f + hi.z * 0.5f);
        // The smallest x - z pairs the lowest x with the highest z. A box with x from 0 to 4 and z
        // from 2 to 6 gives -3 to 1 here and 1 to 5 on axis 3, before the one-unit margin.
        enlarge_slab(node, 4, lo.x * 0.5f - hi.z * 0.5f, hi.x * 0.5f - lo.z * 0.5f);
    }
    for (unsigned i = 0; i < KDOP_AXES; ++i) {
        node->minimum[i] -= 1.0f;
        node->maximum[i] += 1.0f;
    }
    return node;
}

bool kdop_builder_t::build_end(kdop_tree_t* tree)
{
    tree->release();
    if (objects.get_count() == 0) {
        state = STATE_IDLE;
        return true;
    }
    state = STATE_SPLITTING;
    vec3 minimum = EMPTY_MIN, maximum = EMPTY_MAX;
    // The count and the bounds are taken before the two markers join the list, as the markers hold
    // no object data.
    uint32_t const count = objects.get_count();
    for (vdatalist_node_t* n = objects.get_first(); n; n = n->next) enlarge(minimum, maximum, object_of(n));

    // Markers at both ends give the root the same exclusive range form that split uses for every
    // group.
    vdatalist_node_t* end = objects.append();
    vdatalist_node_t* start = end ? objects.insert() : nullptr;
    kdop_bnod_t* root = start ? split(start, end, count, minimum, maximum) : nullptr;
    if (!root) {
        error("[kdop] out of memory while splitting %u objects.", count);
        reset();
        return false;
    }

    // A failed build empties the lists too: their markers and separators must not be
    // taken for objects by the next build.
    uint64_t const size = block_size(root);
    // A size beyond 32 bits and a failed allocation both end as a null block and share the error
    // path below.
    uint8_t* block = size <= UINT32_MAX ? static_cast<uint8_t*>(::operator new[](size, std::nothrow)) : nullptr;
    if (!block) {
        error("[kdop] out of memory for a tree block of %llu bytes.", static_cast<unsigned long long>(size));
        reset();
        return false;
    }
    tree->block = block;
    tree->size = uint32_t(size);
    block_start = cursor = block;
    block_end = block + size;
    state = STATE_WRITING;
    tree->root = write_node(root);
    // Resetting must wait until the nodes are written, since the leaves are filled by walking the
    // object list. The finished tree keeps its block, and the callbacks and limits stay set.
    reset();
    return tree->root != nullptr;
}

void kdop_builder_t::reset()
{
    objects.remove_all();
    nodes.remove_all();
    range_first = range_end = nullptr;
    current_leaf = nullptr;
    block_start = cursor = block_end = nullptr;
    state = STATE_IDLE;
}

}  // namespace morva
