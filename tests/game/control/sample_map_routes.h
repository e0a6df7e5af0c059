// host runs: the ways a player drives on the sample map, as lists of ground points in the lanes, and the traffic lights' lamps seen on the way
#pragma once

// Points are "x,z" in metres on the ground, in driving order, for "t_drive". Traffic keeps
// right: a country road's lanes lie 2.25 m either side of its middle, Riverton's avenue's
// 4.25 m (its median's 2 m and half the 4.5 m lane). The points of a curve lie within
// 0.3 m of its lane; a leg meant to be driven through goes on into the next one.
namespace sample_routes {

// --- Testville's depot ------------------------------------------------------------------
// Acme's yard (x 96 to 144, z 60 to 108) at the end of the spur (x 120, from z 12): the
// garage starts a truck on the spur at (117.75, 40) in the northbound lane, facing the
// yard; acme's reporting point lies on the same line 6 m inside the gate, at (117.75, 66).
inline const char* const GARAGE_TO_ACME = "117.75,50 117.75,66";
// From the reporting point round the yard's half right of the way in, clear of the job's
// trailer on its spot at the far side (z 93 to 105), and back out through the gate onto the
// spur's southbound lane (x 122.25), where the truck stops 38 m below the trailer's front.
inline const char* const ACME_TURN_ROUND =
    "117.75,74 118.49,76.75 120.5,78.76 123.25,79.5 126,78.76 128.01,76.75 128.75,74 128.75,70 127.6,66 125.4,63 "
    "123.3,60.5 122.25,57 122.25,52";
// Backing up the southbound lane's line to the job's trailer: the box trailer stands with
// its middle at (122.25, 99) facing out of the yard and its hook 5.2 m ahead of that; the
// box truck's hook lies 3.2 m behind the truck's place, which stops 8.4 m ahead of the
// trailer's middle with the hooks together.
inline const char* const BACK_TO_THE_TRAILER = "122.25,60 122.25,90.6";
// Out of the yard down the spur's southbound lane to a stop 18 m before the junction's light
// for the spur (the truck's place 30 m up the spur, the junction's edge at z 12): from there
// the driver sees the lamps well inside the picture.
inline const char* const ACME_TO_THE_SPUR_LIGHT = "122.25,60 122.25,30";
// Eastbound on the way to Riverton: the turn out of the spur through the junction (a quarter
// circle of 9.75 m round (132, 12)), then the country road's eastbound lane (the
// 2 km straight, the curve into Riverton) up to Riverton's avenue, whose lane lies 2 m
// further out. The country road's guard rails stand 5.5 m out up to the city's gate (2480, 60):
// the truck keeps to the country lane past the gate and moves out to the avenue's after it.
inline const char* const SPUR_TO_RIVERTON =
    "122.25,14 122.4,12 123,8.3 125.1,5.1 128.3,3 132,2.25 632,2.25 1132,2.25 1632,2.25 2151.6,2.5 2190.7,4.5 "
    "2229.7,8.2 2268.5,13.5 2307.2,20.2 2355.4,30.2 2412.9,44.1 2460,56.9 2480,62.4 2497.6,68.9";
// Into Riverworks' yard, the straight road north of the avenue (x 2540, from z 80): along the
// avenue's eastbound lane, out towards the median, then a wide turn into the yard road's
// northbound half (x 2538.5, its lane's middle at 2537.75); the rig runs straight up the yard
// road for 18 m, so that the trailer faces along it, and stops with the trailer's middle
// 2.5 m from the unload point (2540, 95), the truck's place 8.4 m ahead of it. The trailer
// cuts inside the truck's path in the turn, over the yard road's west corner.
inline const char* const INTO_RIVERWORKS =
    "2505,71 2520,72.3 2524.8,72.6 2528.8,73.5 2532,74.8 2534.5,76.5 2536.3,78.7 2537.6,81.4 2538.3,84.5 2538.5,88 "
    "2538.5,106";

// --- Westbound to Testville -------------------------------------------------------------
// From Riverton's garage, on the avenue at (2600.6, 75.1) facing east, on over the bridge
// and round on the straight beyond the curve, 450 m past the bridge, by then clear of the
// patrol car that comes from the east at the start: out onto the flat verge on the right,
// a turn of 6 m across the road onto the other verge and back into the westbound lane.
inline const char* const RIVERTON_GARAGE_TO_THE_TURN =
    "2604.4,74.5 2623.3,70.3 2641.6,63.9 2668.5,51.4 2696.5,41.9 2734.5,31.1 2763.3,24.3 2792.4,18.5 2831.6,12.3 "
    "2871,7.7 2900.7,5.2 2940.4,3.1 2980.1,2.3 3060,2.25";
inline const char* const TURN_ROUND_PAST_THE_BRIDGE =
    "3070,3.6 3078,5.5 3080.3,5 3082.2,3.7 3083.5,1.8 3084,-0.5 3083.5,-2.8 3082.2,-4.7 3080.3,-6 3078,-6.5 3070,-4.6 "
    "3062,-2.25 2990,-2.25";
// From Hillcrest's garage, 20 m below the top of its climb facing down it: the downhill lane
// of the climb and the curve at its foot, to the straight towards Riverton.
inline const char* const HILLCREST_GARAGE_TO_THE_BEND =
    "4186.2,-231.2 4148.6,-201.7 4133.6,-188.9 4119.2,-175.2 4098.3,-153.3 4051.4,-100.3 4031.3,-78.4 4010.8,-57.9 "
    "3996.7,-45.5 3982.1,-34.2 3974.6,-29.1 3959.3,-19.9 3943.2,-12.5 3934.9,-9.5 3917.7,-4.9 3899.5,-2.6 3890,-2.25";
// The scales stand on the centre line of the straight road to Hillcrest at (3450, 0): a
// truck pulling a trailer within 300 m of them stops beside them, here in the westbound lane,
// and stands the 3 s of the check.
inline const char* const TO_THE_SCALES_WESTBOUND = "3450,-2.25";
// Westbound along the straight and the curve back to Riverton's bridge.
inline const char* const HILLCREST_ROAD_TO_THE_BRIDGE =
    "2990,-2.25 2960.2,-1.9 2930.3,-1 2890.5,1.5 2850.8,5.3 2811.2,10.7 2772.1,17.8 2733.3,26.7 2704.6,34.7 "
    "2666.9,47.1";
// Westbound from the bridge: the avenue's lane, the curve out of Riverton (moving in 2 m to
// the country lane before the gate, where the guard rail starts 5.5 m out) and the 2 km
// straight, to a stop 18 m before the junction's light for the road from Riverton (the
// truck's place at x 150, the junction's edge at x 132).
inline const char* const BRIDGE_TO_TESTVILLE =
    "2621,62.1 2603,66.1 2584.5,68.4 2565.6,69 2546.6,68.1 2527.6,66 2508.8,62.6 2490,59.6 2470,55.4 2423.5,42.3 "
    "2375.6,30.3 2327.4,19.6 2288.7,12.3 2249.7,6.2 2210.6,1.6 2171.4,-1.2 2132,-2.25 632,-2.25 150,-2.25";
// The turn from the road from Riverton into the spur (a quarter circle of 14.25 m round
// (132, 12)), up the spur's northbound lane into Acme's yard to its reporting point.
inline const char* const JUNCTION_TO_ACME =
    "132,-2.25 126.55,-1.17 121.92,1.92 118.83,6.55 117.75,12 117.75,40 117.75,66";

// --- Traffic lights ---------------------------------------------------------------------
// The lamps of the T junction east of Testville (centre (120, 0, 0)) that face each
// approach: the light stands left of the arriving driver and hangs its lamps 5.3 m up over
// its arm, 1.5 m out from the mast ("x y z" for "t_wait_green").
inline const char* const SPUR_LIGHT = "115.5 5.3 10.2";
inline const char* const RIVERTON_ROAD_LIGHT = "130.2 5.3 4.5";

}  // namespace sample_routes
