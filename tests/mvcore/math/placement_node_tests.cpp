// transform hierarchy nodes: composition, lazy recomputation, relinking and destruction
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mvcore/math/geometry_points.h"
#include "mvcore/math/placement_node.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"
#include "tests/mvcore/math/math_test_util.h"

using namespace morva;
using morva_test::near_mat;
using morva_test::near_vec;

namespace {

// Checks nodes that each hold a relative placement and derive an absolute one through their parent
// when it is asked for. The tests link nodes with set_parent, change a placement and read the
// outcome through get_absolute, while get_state shows whether the derived value is current or has
// to be worked out again. The first-child and next-sibling links are followed to see where a node
// lands after relinking, copying or moving. All nodes live on the stack, so the order of
// declaration decides which of two linked nodes is destroyed first.
const float C45 = std::cos(3.14159265f / 4);
// Components run w, x, y, z. A 90° turn uses the half angle 45°, whose sine and cosine are equal,
// so C45 serves for both w and y.
const quat_t YAW90(C45, 0, C45, 0);  // 90° about y
const quat_t IDENTITY(1, 0, 0, 0);

// Compares component by component, so q and −q count as different although they are the same
// rotation.
bool near_quat(const quat_t& a, const quat_t& b, float tol = 1e-5f)
{
    return std::fabs(a.w - b.w) <= tol && std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
           std::fabs(a.z - b.z) <= tol;
}

// Nothing here registers the handler, so a test relies on constructing one before the calls whose
// errors it counts.
class captured_errors : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t type) override
    {
        if (type == message_t::ERROR)
            got.push_back(text.c_str());
    }
    std::vector<std::string> got;
};

class placement_node : public morva_test::generic_kernels {};

TEST_F(placement_node, child_composes_with_its_parent)
{
    placement_node_t parent, child;
    parent.set_relative(placement_t(vec3(0, 0, 5), YAW90));
    child.set_parent(&parent);
    child.set_relative(placement_t(vec3(1, 0, 0), YAW90));
    // The parent's turn takes (1, 0, 0) to (0, 0, −1), and its position then adds 5 to z.
    EXPECT_TRUE(near_vec(child.get_absolute().position, vec3(0, 0, 4)));
    EXPECT_TRUE(near_quat(child.get_absolute().orientation, YAW90 * YAW90));
    // A root's absolute placement is its relative one.
    EXPECT_TRUE(near_vec(parent.get_absolute().position, vec3(0, 0, 5)));

    matrix_node_t m;
    m.set_relative(placement_t(vec3(1, 2, 3), YAW90));
    EXPECT_TRUE(near_vec(point_rotate(vec3(1, 0, 0), m.get_matrix()), vec3(1, 2, 2)));
    EXPECT_EQ(m.get_state(), placement_node_t::STATE_MATRIX);
}

TEST_F(placement_node, changes_reach_the_subtree_but_not_siblings)
{
    placement_node_t root, a, a_child, b;
    a.set_parent(&root);
    b.set_parent(&root);
    a_child.set_parent(&a);
    a_child.set_relative(placement_t(vec3(0, 0, 1), IDENTITY));
    b.set_relative(placement_t(vec3(2, 0, 0), IDENTITY));
    EXPECT_TRUE(near_vec(a_child.get_absolute().position, vec3(0, 0, 1)));
    // b has to be read once here; otherwise it would not be in STATE_ABSOLUTE when a's change is
    // shown to pass it by.
    b.get_absolute();

    a.set_relative(placement_t(vec3(10, 0, 0), IDENTITY));
    // The state is checked before the next read, because get_absolute brings the node up to date
    // again.
    EXPECT_EQ(a_child.get_state(), placement_node_t::STATE_OUT_OF_DATE);
    EXPECT_EQ(b.get_state(), placement_node_t::STATE_ABSOLUTE);
    EXPECT_TRUE(near_vec(a_child.get_absolute().position, vec3(10, 0, 1)));

    root.set_relative(placement_t(vec3(0, 5, 0), IDENTITY));
    // The mark travels two levels down, from root through a to a_child.
    EXPECT_EQ(a_child.get_state(), placement_node_t::STATE_OUT_OF_DATE);
    EXPECT_EQ(b.get_state(), placement_node_t::STATE_OUT_OF_DATE);
    EXPECT_TRUE(near_vec(a_child.get_absolute().position, vec3(10, 5, 1)));
}

TEST_F(placement_node, set_absolute_round_trips)
{
    const placement_t target(vec3(3, -2, 7), quat_t(0.5f, 0.5f, 0.5f, 0.5f));
    placement_node_t root;
    root.set_absolute(target);
    EXPECT_TRUE(near_vec(root.get_absolute().position, target.position));

    placement_node_t parent, child;
    parent.set_relative(placement_t(vec3(1, 2, 3), YAW90));
    child.set_parent(&parent);
    // Linking comes first: set_absolute has to find the relative placement that gives target under
    // this parent. Linking afterwards would keep the relative value and shift the absolute one.
    child.set_absolute(target);
    EXPECT_TRUE(near_vec(child.get_absolute().position, target.position, 1e-5f));
    EXPECT_TRUE(near_quat(child.get_absolute().orientation, target.orientation));
}

TEST_F(placement_node, relinking)
{
    placement_node_t p, q, n;
    p.set_relative(placement_t(vec3(1, 0, 0), IDENTITY));
    q.set_relative(placement_t(vec3(0, 1, 0), IDENTITY));
    n.set_relative(placement_t(vec3(0, 0, 1), IDENTITY));
    n.set_parent(&p);
    // n keeps its relative (0, 0, 1) through the moves below. Only the parent's share changes: (1,
    // 0, 0) under p, (0, 1, 0) under q and nothing as a root.
    EXPECT_TRUE(near_vec(n.get_absolute().position, vec3(1, 0, 1)));
    EXPECT_TRUE(n.set_parent(&p));  // the same parent: only invalidates
    EXPECT_EQ(n.get_state(), placement_node_t::STATE_OUT_OF_DATE);
    EXPECT_EQ(p.get_first_child(), &n);
    n.set_parent(&q);
    EXPECT_EQ(p.get_first_child(), nullptr);
    EXPECT_TRUE(near_vec(n.get_absolute().position, vec3(0, 1, 1)));
    n.set_parent(nullptr);
    EXPECT_TRUE(near_vec(n.get_absolute().position, vec3(0, 0, 1)));

    // Newest child first; a copy joins the source's parent without children.
    placement_node_t c1, c2;
    c1.set_parent(&p);
    c2.set_parent(&p);
    EXPECT_EQ(p.get_first_child(), &c2);
    EXPECT_EQ(c2.get_next_sibling(), &c1);
    placement_node_t grandchild;
    grandchild.set_parent(&c1);
    // The copy goes to the head of p's list, which then runs copy, c2, c1; the grandchild stays
    // with c1.
    placement_node_t copy(c1);
    EXPECT_EQ(copy.get_parent(), &p);
    EXPECT_EQ(p.get_first_child(), &copy);
    EXPECT_EQ(copy.get_first_child(), nullptr);
}

TEST_F(placement_node, a_loop_is_refused)
{
    captured_errors errors;
    placement_node_t a, b, c;
    b.set_parent(&a);
    c.set_parent(&b);
    // a is already an ancestor of c through b, so this link would close a ring and a walk up the
    // parents would never reach a root.
    EXPECT_FALSE(a.set_parent(&c));
    EXPECT_FALSE(a.set_parent(&a));
    EXPECT_EQ(a.get_parent(), nullptr);
    // One error for each refusal. ASSERT leaves the test on a mismatch, since got[0] must not be
    // read from an empty vector.
    ASSERT_EQ(errors.got.size(), 2u);
    EXPECT_NE(errors.got[0].find("[node]"), std::string::npos);
    // Reading still ends.
    a.set_relative(placement_t(vec3(1, 0, 0), IDENTITY));
    EXPECT_TRUE(near_vec(c.get_absolute().position, vec3(1, 0, 0)));
    // Assigning a descendant's parent is refused too, and the new placement still shows.
    placement_node_t source;
    source.set_parent(&c);
    source.set_relative(placement_t(vec3(0, 9, 0), IDENTITY));
    // The assignment has two effects: the link to c is refused because c descends from a, while
    // the relative placement (0, 9, 0) is taken over and reaches c.
    a = source;
    EXPECT_EQ(a.get_parent(), nullptr);
    EXPECT_TRUE(near_vec(c.get_absolute().position, vec3(0, 9, 0)));
}

TEST_F(placement_node, destroying_a_parent_leaves_roots)
{
    placement_node_t c1, c2;
    c1.set_relative(placement_t(vec3(1, 0, 0), IDENTITY));
    c2.set_relative(placement_t(vec3(0, 2, 0), YAW90));
    {
        // Locals die in reverse order, so parent goes first, while it is still linked to grand and
        // still has c1 and c2 as children.
        placement_node_t grand, parent;
        parent.set_parent(&grand);
        grand.set_relative(placement_t(vec3(0, 0, 100), YAW90));
        c1.set_parent(&parent);
        c2.set_parent(&parent);
        EXPECT_TRUE(near_vec(c1.get_absolute().position, vec3(0, 0, 99)));
    }
    EXPECT_EQ(c1.get_parent(), nullptr);
    EXPECT_EQ(c1.get_next_sibling(), nullptr);
    EXPECT_EQ(c2.get_parent(), nullptr);
    // c1 was last read as (0, 0, 99). Getting its relative position back shows that losing the
    // parent also discards the derived value.
    EXPECT_TRUE(near_vec(c1.get_absolute().position, vec3(1, 0, 0)));
    EXPECT_TRUE(near_quat(c2.get_absolute().orientation, YAW90));
}

TEST_F(placement_node, move_to_hands_over_place_and_children)
{
    placement_node_t root, first, node, last, child, target, target_child;
    first.set_parent(&root);
    node.set_parent(&root);
    last.set_parent(&root);  // list: last, node, first
    child.set_parent(&node);
    target_child.set_parent(&target);
    node.set_relative(placement_t(vec3(5, 0, 0), IDENTITY));
    child.set_relative(placement_t(vec3(0, 1, 0), IDENTITY));
    EXPECT_TRUE(near_vec(child.get_absolute().position, vec3(5, 1, 0)));

    // target takes node's own slot between last and first instead of joining at the head as
    // set_parent would, and the child it had before becomes a root.
    node.move_to(&target);
    EXPECT_EQ(child.get_parent(), &target);
    EXPECT_EQ(target.get_parent(), &root);
    EXPECT_EQ(last.get_next_sibling(), &target);
    EXPECT_EQ(target.get_next_sibling(), &first);
    EXPECT_EQ(target_child.get_parent(), nullptr);
    EXPECT_EQ(node.get_parent(), nullptr);
    EXPECT_EQ(node.get_first_child(), nullptr);
    EXPECT_TRUE(near_vec(target.get_absolute().position, vec3(5, 0, 0)));
    // A later change of target reaches the children it took over.
    target.set_relative(placement_t(vec3(7, 0, 0), IDENTITY));
    EXPECT_TRUE(near_vec(child.get_absolute().position, vec3(7, 1, 0)));

    matrix_node_t a, b;
    a.set_relative(placement_t(vec3(1, 2, 3), IDENTITY));
    // The matrix is worked out before the move, so the hand-over starts from a node that already
    // holds one.
    a.get_matrix();
    a.move_to(&b);
    EXPECT_TRUE(near_mat(b.get_matrix(), a.get_matrix()));
}

}  // namespace
