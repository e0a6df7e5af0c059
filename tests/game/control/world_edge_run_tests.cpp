// world edge host runs: the easy career's truck driven off the sample map's roads by its own controls at four places stays on the ground inside the map's boundary, and the emergency call brings a truck falling off the map back to stand at rest on the road
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/game/host_run/game_run.h"

namespace {

using run_script::BEHIND_VIEW_KEY;
using run_script::ENGINE_KEY;
using run_script::FORWARD_KEY;
using run_script::BACKWARD_KEY;

// Set-1 codes of the default bindings: a and d steer left and right; 0 the developer's
// free camera, F9 its teleport of the truck to the camera.
const std::string LEFT_KEY = "0x1E", RIGHT_KEY = "0x20", FREE_CAMERA_KEY = "0x0B", TELEPORT_KEY = "0x43";

// The sample map's ground at these places lies at 0 m and above; the noise of its terrain
// dips at most 2 m below that. A truck lower than this has left the map.
constexpr float LOWEST_GROUND = -2.5f;

// Places of the sample window files (reference units): the notebook's emergency call
// button and the message box's first button (Yes).
constexpr float EMERGENCY_X = 125, EMERGENCY_Y = 86;
constexpr float YES_X = 377, YES_Y = 314;

// The truck's placements in a save: "(x, y, z) (w; x, y, z)". The truck's forward axis is
// its -z: (0; 0, 1, 0) faces +z (north), (0.7071068; 0, -0.7071068, 0) faces +x (east).
struct place_t {
    const char* what;
    const char* placement;
    // The stretch of road the truck starts on, x0, z0, x1, z1 (metres, open sides infinite):
    // the truck outside it has left the road.
    std::array<float, 4> road;
    // The controls from the engine's start on (relative script lines): "leave" stands for
    // the wait until the truck has left the road.
    std::vector<std::string> drive;
};

constexpr float OPEN = std::numeric_limits<float>::infinity();
const std::string LEAVE = "leave";

std::string down(const std::string& key, const char* when = "+0s")
{
    return std::string(when) + " t_key_down " + key;
}

std::string up(const std::string& key, const char* when = "+0s")
{
    return std::string(when) + " t_key_up " + key;
}

// The script's wait until the truck stands outside the rectangle x0, z0, x1, z1 of the ground.
std::string wait_out(const std::array<float, 4>& box)
{
    std::string line = "+0s t_wait_truck_out";
    for (float bound : box)
        line += " " + (std::isinf(bound) ? std::string(bound < 0 ? "-inf" : "inf") : std::to_string(bound));
    return line;
}

bool off_road(const place_t& place, const morva::vec3& at)
{
    return at.x < place.road[0] || at.z < place.road[1] || at.x > place.road[2] || at.z > place.road[3];
}

// Saves into the slots first..first + 4, 4 s apart over the 20 s after the truck left the road.
std::vector<std::string> saves_over_20_s(int first)
{
    std::vector<std::string> lines;
    for (int k = 0; k < 5; ++k)
        lines.push_back("+4s save " + std::to_string(first + k));
    return lines;
}

// Each drive goes on until the truck has left the road: the script waits for that state,
// whatever the frames' pace, rather than steering for a fixed time (a script line runs at
// the first frame at or past its time, so at ten frames a second a steer of 0.6 s lasted up
// to 0.7 s, and the rig took another way).
const std::vector<place_t>& places()
{
    static const std::vector<place_t> list = [] {
        std::vector<place_t> p;
        // Reversing out of acme's depot yard: the truck at the shed facing north, its trailer
        // behind it in the gate; held backwards with a steer at first, the rig jackknifes
        // and backs out of the yard's side and down the spur's side (10 m beside its middle).
        p.push_back({"reversing at Testville's depot", "(120, 0, 69.5) (0; 0, 1, 0)", {110, -OPEN, 130, OPEN},
                     {down(BACKWARD_KEY, "+1.5s"), down(LEFT_KEY), up(LEFT_KEY, "+2s"), LEAVE}});
        // In the yard's west half facing north: throttle until the rig is past the yard's
        // north edge (z 108), then it coasts on beyond it.
        p.push_back({"off the yard's north edge", "(113, 0, 62) (0; 0, 1, 0)", {-OPEN, -OPEN, OPEN, 108},
                     {down(FORWARD_KEY, "+1.5s"), LEAVE, up(FORWARD_KEY)}});
        // In Riverton's eastbound lane just past the gate: 2 s of throttle, then a steer to
        // the right, the throttle held, until the rig is some 7 m further north (z 76), and
        // straight on off the avenue's north side (beyond its sidewalk at most 91 m north,
        // z 91) into the field. It so leaves the avenue well before Riverworks' yard, whose
        // road begins at the avenue's edge (x 2534 to 2546): a rig that meets the corner of
        // that road's end stops against it.
        p.push_back({"a steer off Riverton's avenue", "(2494.8, 0.1, 68.2) (0.624; 0, -0.7814, 0)",
                     {-OPEN, -OPEN, OPEN, 91},
                     {down(FORWARD_KEY, "+1.5s"), down(RIGHT_KEY, "+2s"), wait_out({-OPEN, -OPEN, OPEN, 76}),
                      up(RIGHT_KEY), LEAVE}});
        // On the road east of the junction in the eastbound lane: 12 s of throttle bring
        // the rig to its top speed, then a steer to the right with the throttle held, until
        // it is off the carriageway (5.5 m from the middle, z 0).
        p.push_back({"the road east at full speed with a steer", "(140, 0, 2.25) (0.7071068; 0, -0.7071068, 0)",
                     {-OPEN, -5.5f, OPEN, 5.5f},
                     {down(FORWARD_KEY, "+1.5s"), down(RIGHT_KEY, "+12s"), LEAVE, up(RIGHT_KEY)}});
        return p;
    }();
    return list;
}

// The truck's placement in save slot `slot` of the run; false when there is none.
bool truck_in(const game_run_t& run, int slot, morva::placement_t* at)
{
    return run_script::saved_placement(run.home_file("save/" + std::to_string(slot) + "/game.vkt"),
                                       "truck_placement", at);
}

// The easy career's truck and trailer driven off the road by their own controls, one place
// after another (each a save of its own, loaded with "map"); saves every 4 s show where the
// truck is. Wherever it goes, it stays on the ground: the map's boundary walls stop it.
TEST(world_edge_run, the_truck_driven_off_the_road_at_four_places_never_drops_below_the_ground)
{
    game_run_t run("world_edge_run");
    ASSERT_FALSE(run.folder.empty());
    std::vector<std::string> lines = {"1 t_wait splash loading", "2 t_await_gone loading"};
    for (unsigned i = 0; i < places().size(); ++i) {
        const place_t& place = places()[i];
        ASSERT_TRUE(run.write_easy_career(int(i) + 1, place.placement));
        if (i > 0)
            lines.insert(lines.end(), {"+0.1s map /home/save/" + std::to_string(i + 1), "+0.01s t_await_gone loading"});
        lines.insert(lines.end(), {"+0.5s t_key " + BEHIND_VIEW_KEY, "+0.3s t_key " + ENGINE_KEY});
        for (const std::string& line : place.drive)
            lines.push_back(line == LEAVE ? wait_out(place.road) : line);
        const std::vector<std::string> saves = saves_over_20_s(int(i + 1) * 10);
        lines.insert(lines.end(), saves.begin(), saves.end());
        for (const std::string& key : {FORWARD_KEY, BACKWARD_KEY})
            lines.push_back(up(key));
    }
    lines.push_back("+0.5s quit");
    ASSERT_LE(lines.size(), 64u) << "the script plug-in reads 64 lines";
    run.script(lines);
    // Four worlds started and driven in one run: on a machine busy on every core its frames
    // come a few a second, each a tenth of a second of the game's time, and the run took ten
    // minutes and more. The limit only ends a run that hangs.
    run.time_limit = 1500;
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (unsigned i = 0; i < places().size(); ++i) {
        const place_t& place = places()[i];
        SCOPED_TRACE(place.what);
        bool left_the_road = false;
        for (int k = 0; k < 5; ++k) {
            const int slot = int(i + 1) * 10 + k;
            morva::placement_t at;
            ASSERT_TRUE(truck_in(run, slot, &at)) << "save " << slot << "\n" << log;
            RecordProperty("place_" + std::to_string(i + 1) + "_save_" + std::to_string(k),
                           std::to_string(at.position.x) + " " + std::to_string(at.position.y) + " " +
                               std::to_string(at.position.z));
            EXPECT_GT(at.position.y, LOWEST_GROUND)
                << "save " << slot << " at (" << at.position.x << ", " << at.position.y << ", " << at.position.z << ")";
            left_the_road = left_the_road || off_road(place, at.position);
        }
        EXPECT_TRUE(left_the_road) << "the drive never took the truck off the road";
    }
    // Every wait of the drives ended with the truck where it waited for.
    size_t waits = 0, left = 0;
    for (const std::string& line : lines)
        waits += line.find("t_wait_truck_out") != std::string::npos ? 1 : 0;
    for (size_t at = log.find("t_wait_truck_out: the truck left"); at != std::string::npos;
         at = log.find("t_wait_truck_out: the truck left", at + 1))
        ++left;
    EXPECT_EQ(left, waits) << log;
    for (const char* fault : {"[phys", "Segment pool exhausted", "[game] The world could not be started"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault;
}

// A truck falling off the map (put beyond the ground by the developer's teleport) is called
// back by the emergency call in the notebook: placed at its last safe place on the road, it
// stands there at rest, rather than falling on with the speed of its fall.
TEST(world_edge_run, an_emergency_call_brings_a_falling_truck_back_to_stand_at_rest_on_the_road)
{
    game_run_t run("world_edge_rescue");
    ASSERT_FALSE(run.folder.empty());
    // On the road east of the junction, in the eastbound lane.
    ASSERT_TRUE(run.write_easy_career(1, "(300, 0, 2.25) (0.7071068; 0, -0.7071068, 0)"));
    using run_script::click;
    run.script({"1 t_wait splash loading", "2 t_await_gone loading", "+0.5s t_key " + BEHIND_VIEW_KEY,
                "+0.3s t_key " + ENGINE_KEY,
                // A short drive along the lane and a stop: its safe place is on the road.
                down(FORWARD_KEY, "+1.5s"), up(FORWARD_KEY, "+2s"), down(BACKWARD_KEY), up(BACKWARD_KEY, "+3s"),
                "+0.5s save 2",
                // The free camera flown 50 m north, off the road's ground, and the truck put
                // there: it falls.
                "+0s uset g_developer 1", "+0s uset g_flyspeed 50", "+0.1s t_key " + FREE_CAMERA_KEY,
                down(FORWARD_KEY, "+0.2s"), up(FORWARD_KEY, "+1s"), "+0.1s t_key " + TELEPORT_KEY,
                "+0.1s t_key " + BEHIND_VIEW_KEY,
                // In its fall, the emergency call: the notebook holds the world while it asks.
                "+1.5s save 3", "+0s ui s notebook:menu", "+0.01s t_wait menu notebook",
                click("+0.5s", EMERGENCY_X, EMERGENCY_Y), "+0.5s t_wait dialog msgbox", click("+0.5s", YES_X, YES_Y),
                // Within 5 s it stands: two saves a second apart.
                "+4s save 4", "+1s save 5", "+0.5s quit"});
    run.time_limit = 240;
    const int status = run.run(true, {"-map", "/home/save/1"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    EXPECT_NE(log.find("t_wait: window 'msgbox' of class 'dialog' is visible"), std::string::npos) << log;

    morva::placement_t safe, falling, after, later;
    ASSERT_TRUE(truck_in(run, 2, &safe)) << log;
    ASSERT_TRUE(truck_in(run, 3, &falling)) << log;
    ASSERT_TRUE(truck_in(run, 4, &after)) << log;
    ASSERT_TRUE(truck_in(run, 5, &later)) << log;
    // It was in the air, beyond the ground and falling, when the call came.
    EXPECT_LT(falling.position.y, LOWEST_GROUND) << falling.position.x << " " << falling.position.z;
    EXPECT_GT((falling.position - safe.position).length(), 30.0f);
    // Back on the road where it stood, upright, and still.
    EXPECT_LT(std::fabs(after.position.z), 5.5f) << "off the carriageway";
    EXPECT_GT(after.position.y, -0.5f);
    EXPECT_LT((after.position - safe.position).length(), 30.0f);
    EXPECT_GT(after.orientation.rotate(morva::vec3(0.0f, 1.0f, 0.0f)).y, 0.95f) << "upright";
    EXPECT_LT((later.position - after.position).length(), 0.1f) << "at rest";
    // The call was paid: the career's log names it.
    EXPECT_NE(run.home_file("save/4/game.vkt").find("@@ui_call_911@@"), std::string::npos);
}

}  // namespace
