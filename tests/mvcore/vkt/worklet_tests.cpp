// worklets: the base counts as complete at once and does nothing
#include "mvcore/worklet/worklet.h"

#include <gtest/gtest.h>

TEST(worklet, plain_worklet_is_complete_at_once)
{
    morva::worklet_t* w = new morva::worklet_t;
    EXPECT_TRUE(w->is_completed());
    w->start();
    w->on_tick();
    w->finish();
    w->cancel();
    EXPECT_TRUE(w->is_completed());
    delete w;
}
