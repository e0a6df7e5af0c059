// interface windows: drawing layer by layer, text rebuilt only for dirty layers, views drawn into the target or the window's queue
#include <gtest/gtest.h>

#include "mvshared/render/r_queue.h"
#include "ui_test_support.h"

using namespace morva;
using namespace ui_test;

namespace {

using ui::view_u;
r_queue_t* g_target = nullptr;

// Notes when its text is compiled and into which queue it draws.
class draw_log_view_u : public view_u {
    MV_UNIT_CLASS(draw_log_view_u, view_u)
public:
    void zml_precache() override { g_log.push_back("precache:" + std::to_string(id)); }
    void draw(r_queue_t* queue) override
    {
        const char* where = !queue ? "none" : queue == g_target ? "target" : "own";
        g_log.push_back("draw:" + std::to_string(id) + ":" + where);
    }
};

MV_UNIT_DEFINE(draw_log_view_u)

class draw_fixture_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        draw_log_view_u::register_class(*bank);
    }
    std::vector<std::string> drawn()
    {
        std::vector<std::string> out;
        for (const std::string& s : g_log)
            if (s.rfind("precache:", 0) == 0 || s.rfind("draw:", 0) == 0)
                out.push_back(s);
        g_log.clear();
        return out;
    }
};

}  // namespace

TEST_F(draw_fixture_t, layers_draw_in_order_and_compile_their_text_only_when_dirty)
{
    // The helper writes children lists for every type but "ui::view": the views are
    // written as plain views, then given their type.
    std::string text = window_text(nullptr, {{"a", "ui::view", "w", " id: 3\n layer: 3\n"},
                                             {"b", "ui::view", "w", " id: 1\n layer: 1\n"},
                                             {"c", "ui::view", "w", " id: 2\n layer: 4\n"}});
    for (size_t at; (at = text.find("ui::view :")) != std::string::npos;)
        text.replace(at, 8, "draw_log_view");
    ASSERT_TRUE(open(text)) << messages.all();
    view(2)->render_flags = ui::RF_DRAW;
    g_log.clear();
    window->draw(nullptr);
    // The view without the text flag is never asked for text.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"precache:1", "draw:1:own", "precache:3", "draw:3:own", "draw:2:own"}));
    window->draw(nullptr);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"draw:1:own", "draw:3:own", "draw:2:own"}));

    // The manager's recache makes every layer compile its text again; a target queue
    // takes the views.
    window->notify(0x80000000u);
    r_queue_t target;
    g_target = &target;
    window->draw(&target);
    g_target = nullptr;
    EXPECT_EQ(drawn(), (std::vector<std::string>{"precache:1", "draw:1:target", "precache:3", "draw:3:target",
                                                 "draw:2:target"}));
    ASSERT_NE(window->get_queue(), nullptr);
}
