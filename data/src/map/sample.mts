# The sample map (mapgen's language: tools/mapgen/map_source.h): the first roads between
# the three sample cities and where the player starts. Riverton lies 2.5 km east of
# Testville and Hillcrest 4.2 km (1.7 km beyond Riverton), so that the jobs between them
# pay: a long country road from the junction east of Testville to Riverton, then another
# from Riverton's bridge to the foot of Hillcrest's climb, each made of straight pieces of
# at most 500 m and curves. Road names count in id order: 0 is "Route 1", 1 is "Route 2".
# Road looks, materials and sidewalks are the entries of
# /def/world/road.def: look 0 the country road, look 1 the city avenue with its median,
# both of one lane each way, as roads joined straight to each other must be;
# material 0 the asphalt, material 1 the lighter city asphalt.
# Ground beside every road and prefab closes the map: terrain strips of eight quads on both
# sides (/def/world/terrain.def: profile 0 flat; the first piece to Riverton's right side on
# the hilly profile 1), their boundary walls 20 m beyond the road's edge keep a truck that
# leaves the road on the ground (and leave it room to steer back onto the road before them:
# the walls close the map, they are no kerb), and the ground goes on 10 m past the walls,
# which stop only trucks, for the trailer behind. The junction and the
# depot yard carry strips of eight quads round their sides. A road's walls meet those of
# the road or prefab that continues it where both are as wide; Riverton's avenue is wider
# than the country road at both its ends, so garden walls close the steps between their
# walls, and garden walls across the road close each dead end.
# Testville's main road has the roadside trees (vegetation scheme 0) on both sides and a
# gravel crossing stamp (terrain material 1, stamp 0). The roads show no speed signs
# (0x4000000) except Riverton's avenue, which puts up its speed signs. Prefab definitions are the
# entries of /def/world/prefab.def: 0 the T junction, 1 the depot; model 0 of
# /def/world/model.def is the tree.
start 12 0 -4

# The city flags of nodes, roads and prefabs come from the cities' areas below, as the
# map editor sets them when it saves: Testville's main road, the junction and the depot
# spur lie in the city, the road to Riverton leaves it.
node testville_west   0    0    0     dir=1,0,0
# The T junction east of Testville: its west, east and stem nodes (12 m from its centre
# at (120, 0, 0)) are where the roads end and start; a spur leads north to the depot.
node junction_west    108  0    0     dir=1,0,0
node junction_east    132  0    0     dir=1,0,0     road_name=0
node junction_stem    120  0    12    dir=0,0,1
node depot_gate       120  0    60    dir=0,0,1
node tree_west        40   0    18    dir=1,0,0
node tree_east        80   0    -16   dir=1,0,0
node riverton_gate    2480 0    60    dir=0.6,0,0.8 road_name=0 flags=0x2
node riverton_bridge  2640 2.5  60    dir=0.3322204,0.0423467,-0.9422507 road_name=0
node hillcrest_foot   4150 12   -200  dir=0.7157070,-0.0031018,-0.6983938 road_name=1
node hillcrest_top    4310 40   -320  dir=0.8,0,-0.6 road_name=1 flags=0x2
# Where the long country roads' pieces meet: every 500 m east of the junction up to the
# bend before Riverton; beyond Riverton's bridge a curve to hillcrest_1, then straight on
# to the bend before the foot of Hillcrest's climb.
# Placing a road turns both its nodes halfway towards its chord (as the map editor does),
# so a node between two roads ends up turned towards both. The directions of the bends,
# of hillcrest_1, the bridge and the foot are written so that they end up along the
# straight pieces (1,0,0), and the bridge and the foot as they were before the long roads
# (keeping Riverton's avenue and Hillcrest's climb as they were).
node river_1          632  0    0     dir=1,0,0     road_name=0
node river_2          1132 0    0     dir=1,0,0     road_name=0
node river_3          1632 0    0     dir=1,0,0     road_name=0
node river_bend       2132 0    0     dir=0.9422633,0,-0.3348730 road_name=0
node hillcrest_1      2990 2.5  0     dir=0.9856223,0,0.1689638 road_name=0
node hillcrest_2      3490 2.5  0     dir=1,0,0     road_name=0
node hillcrest_bend   3890 2.5  0     dir=0.2554526,-0.0458723,0.9657327 road_name=0
# Riverworks' yard north of Riverton's avenue (its company nodes come with the career's
# places below).
node riverworks_gate   2540 1    80    dir=0,0,1
node riverworks_end    2540 1    150   dir=0,0,1
# A country road north of Testville's depot yard, 260 m ahead of a truck starting there:
# straight along x at z 300 in two pieces of 490 m, from 490 m west of the junction's
# centre to 490 m east of it. Both ends are dead ends (AI vehicles leave the road there),
# 550 m from the yard and out of its view.
node north_west        -370 0   300   dir=1,0,0
node north_middle      120  0   300   dir=1,0,0
node north_east        610  0   300   dir=1,0,0

# A straight country road from the origin, cracked ("Cracks" 0x4000); beyond the junction the road to Riverton runs
# straight for 2 km, then curves into the city. Sign 0 of /def/world/sign.def, the
# direction sign, stands 6.5 m right of the main road's centre line 32 m from its start,
# ahead of a truck starting there: Route 1 straight on east to Riverton and Hillcrest,
# Testville's depot right at the junction. Two lamp posts (sign 1) stand 6 m right of the
# centre line 45 m and 70 m from its start, their lamps and light pools over the road.
item road_item testville_main    nodes=testville_west,junction_west   flags=0x4004000 look=0 material=0 right_quad_count=8 left_quad_count=8 right_vegetation=0 left_vegetation=0 stamp=1,0,3,2 sign=0,6.5,0.3,0,0,0x20B,route_1/riverton/hillcrest,-/testville sign=1,6,0.417,0,0,0 sign=1,6,0.648,0,0,0
item road_item river_road        nodes=junction_east,river_1          flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8 right_terrain_profile=1
item road_item river_road_2      nodes=river_1,river_2                flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8
item road_item river_road_3      nodes=river_2,river_3                flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8
# The last straight piece before the bend and the curve into Riverton have guard rails on
# both sides, 5.5 m out, alike, so that no cap shows at the bend.
item road_item river_road_4      nodes=river_3,river_bend             flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8 right_railing=0 left_railing=0 right_railing_offset=550 left_railing_offset=550
item road_item river_curve       nodes=river_bend,riverton_gate       flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8 right_railing=0 left_railing=0 right_railing_offset=550 left_railing_offset=550
# The spur's ground lies flat (noise 0 on both sides, 0xA), and so does the depot yard's
# round it, which takes the spur's.
item road_item depot_spur        nodes=junction_stem,depot_gate       flags=0x400000A look=0 material=0 right_quad_count=8 left_quad_count=8
# Riverton's avenue: a city road with median, curbs and sidewalks in the second asphalt;
# where it meets the country asphalt the surface blends from one to the other. Its right
# side, towards Riverworks' yard, is a flat field on the wide profile 2 whose boundary wall
# stands 90 m from the avenue's middle, beyond the yard's far end (noise 0, 0x8; the field
# grows from the country road's 20 m within 4 steps, 0x80). It puts up its speed signs but no
# random signs (0x2000): one stood on the west edge of Riverworks' yard road where it leaves
# the avenue, in the way of a trailer turning in.
item road_item riverton_avenue   nodes=riverton_gate,riverton_bridge  flags=0x0082088 look=1 material=1 centre_material=0 right_sidewalk=0 left_sidewalk=0 right_quad_count=4 left_quad_count=8 right_terrain_profile=2
# From the bridge the country road curves back to the east, runs straight for 900 m, then
# curves to the foot of the climb.
# Beyond the bridge the road's right side starts on the avenue's field and narrows to the
# flat profile within 4 steps (0x80).
item road_item hillcrest_road    nodes=riverton_bridge,hillcrest_1    flags=0x4000080 look=0 material=0 right_quad_count=8 left_quad_count=8
item road_item hillcrest_road_2  nodes=hillcrest_1,hillcrest_2        flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8
item road_item hillcrest_road_3  nodes=hillcrest_2,hillcrest_bend     flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8
item road_item hillcrest_curve   nodes=hillcrest_bend,hillcrest_foot  flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8
item road_item hillcrest_climb   nodes=hillcrest_foot,hillcrest_top   flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8
# Riverworks' yard: a straight road of its own, facing north, on the avenue's field (it has
# no ground or walls of its own, which would cut the avenue).
item road_item riverworks_yard   nodes=riverworks_gate,riverworks_end flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0
# The road north of the depot: AI traffic drives it in view of the depot yard.
item road_item north_road        nodes=north_west,north_middle        flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8
item road_item north_road_2      nodes=north_middle,north_east        flags=0x4000000 look=0 material=0 right_quad_count=8 left_quad_count=8

# The junction joins the three roads (placed after them, so it takes their nodes) and
# has traffic lights ("Use traffic light" 0x80000); the
# depot stands at the spur's end, turned to face along it. Two trees beside the road.
item prefab_item east_junction   nodes=junction_west definition=0 quad_count=8 flags=0x80000
item prefab_item depot           nodes=depot_gate definition=1 rot_y=180 quad_count=8
item model_item  tree_1          nodes=tree_west model=0 yaw=30
item model_item  tree_2          nodes=tree_east model=0 yaw=200 scale_x=1.2 scale_y=1.4 scale_z=1.2

# A work boat (mover 0 of /def/world/mover.def) runs back and forth past Riverton's bridge
# on a curved path beyond the avenue's field, waiting 3 s at each end; a barrier
# (anim_model.barrier) beside the climb to Hillcrest lifts once when the truck nears the top.
node boat_west        2600 0    190   dir=1,0,0
node boat_mid         2640 0    210   dir=1,0,0
node boat_east        2690 0    190   dir=1,0,0
node barrier_post     4300 40   -300  dir=0.8,0,-0.6
node barrier_trigger  4295 40   -318  dir=0.8,0,-0.6
item mover_item          boat    nodes=boat_west,boat_mid,boat_east flags=0x1F definition=0 speed=4 end_delay=3
item animated_model_item barrier nodes=barrier_post,barrier_trigger model=barrier

# --- The career's places ---------------------------------------------------------------
# Cities (the city_data units of /def/city) around a node each, width along x and height
# along z in metres. Jobs are paid by the distance between two cities' nodes in whole
# kilometres: Testville to Riverton 2, to Hillcrest 4, Riverton to Hillcrest 1.
node testville_centre  60   0    20    dir=1,0,0
node riverton_centre   2560 1    60    dir=1,0,0
node hillcrest_centre  4250 30   -280  dir=1,0,0
item city_item testville_area   nodes=testville_centre city=testville width=300 height=200
item city_item riverton_area    nodes=riverton_centre  city=riverton  width=300 height=200
item city_item hillcrest_area   nodes=hillcrest_centre city=hillcrest width=300 height=200

# Acme's depot in the depot yard (x 96 to 144, z 60 to 108; the shed stands at x 130 to
# 138, z 96 to 101, in the far corner left of a truck driving in). Node 0, where the truck
# reports, lies 6 m inside the gate on the line of the spur's northbound lane, facing into
# the yard: a truck (with its own trailer behind it) stops there on its way in. Node 2, the
# trailer spot, lies at the yard's far side on the line of the spur's southbound lane,
# facing out: a job's trailer stands ahead of it with its back there and its front at z 93,
# clear of a truck anywhere within node 0's circle. A truck turns in the yard before the
# trailer and backs onto it, facing out (a single delivery starts its truck there,
# hitched); the rig then drives straight out down the spur. A rig that takes no job turns
# round in the yard's half right of the way in (x 96 to 125) and leaves the same way. Node
# 1, the unload point, lies before the shed. The garage in Testville starts the truck on
# the spur 20 m before the gate, in the spur's northbound lane (half the 4.5 m lane right of
# the middle), facing into the yard, so that its driver sees the yard ahead (a trailer
# behind it on the spur); driving on 26 m brings it to node 0.
node acme_report       117.75 0  66    dir=0,0,1
node acme_unload       134  0    88    dir=0,0,1
node acme_spot         122.25 0  104.6 dir=0,0,-1
node testville_garage  117.75 0  40    dir=0,0,1
item company_item acme_testville     nodes=acme_report,acme_unload,acme_spot company=acme city=testville
item hq_item      hq_testville       nodes=testville_garage city=testville
# Townstore takes its furniture beside Testville's main road.
node townstore_report  100  0    3     dir=1,0,0
node townstore_unload  104  0    -3    dir=1,0,0
item company_item townstore_testville nodes=townstore_report,townstore_unload company=townstore city=testville

# Riverworks' yard is the straight road north of Riverton's avenue, facing north like Acme's
# yard, so that a truck brought from one depot to the other keeps its heading along it; the
# truck reports at node 0 and leaves the trailer at node 1, where the trailer's wheels stand
# after a short drive on. Hillmart lies near the top of Hillcrest's climb and unloads a short
# straight drive past its node 0. Each city has a garage for the player; a career begun
# there starts in the garage's lane along its road: Riverton's on the avenue 60 m before the
# bridge, in the eastbound lane 4.25 m right of the middle (the median's 2 m and half the
# 4.5 m lane), facing along the avenue; Hillcrest's 20 m below the top of the climb, in the
# downhill lane 2.25 m right of the middle, facing down the climb along its slope, with room
# behind it for a trailer before the wall that closes the top (facing up the climb it stood
# 11 m from that wall).
node riverworks_report 2540 1    100   dir=0,0,1
node riverworks_unload 2540 1    95    dir=0,0,1
node riverton_garage   2600.6 1.8 75.1 dir=0.98863,0,-0.14928
node hillmart_report   4271.2 33 -288.4 dir=0.8,0,-0.6
node hillmart_unload   4287.2 36.5 -303.4 dir=0.8,0,-0.6
node hillcrest_garage  4292.53 38.2 -309.79 dir=-0.79912,-0.10578,0.59179
item company_item riverworks_riverton nodes=riverworks_report,riverworks_unload company=riverworks city=riverton
item company_item hillmart_hillcrest  nodes=hillmart_report,hillmart_unload company=hillmart city=hillcrest
item hq_item      hq_riverton         nodes=riverton_garage city=riverton
item hq_item      hq_hillcrest        nodes=hillcrest_garage city=hillcrest

# Testville's rented truck parking: the anchor on the main road's right, four places on its
# left, headed east.
node parking_anchor    70   0    3     dir=1,0,0
node parking_place_1   20   0    -2    dir=1,0,0
node parking_place_2   32   0    -2    dir=1,0,0
node parking_place_3   44   0    -2    dir=1,0,0
node parking_place_4   56   0    -2    dir=1,0,0
item parking_item testville_parking nodes=parking_anchor,parking_place_1,parking_place_2,parking_place_3,parking_place_4 name=testville

# Service points: a gas station on Testville's main road, a service station at its west
# end, a truck dealer (its used trucks) on the river road, a scales station on the centre
# line of the straight road to Hillcrest (a truck pulling a trailer registers it within
# 300 m and must stop beside it, in either lane; it stood at Riverton's avenue, 27 m from
# Riverton's garage start and 90 m from Riverworks' yard, where a truck starting or
# delivering there could not reach it) and a hotel on the avenue's south side.
node gas_station       90   0    -3    dir=1,0,0
node service_station   15   0    3     dir=1,0,0
node scales_station    3450 2.5  0     dir=1,0,0
item services_item gas_testville      nodes=gas_station     kind=0
item services_item service_testville  nodes=service_station kind=1
node dealer_station    300  0    3     dir=1,0,0
item services_item dealer_river       nodes=dealer_station  kind=4
item services_item scales_riverton    nodes=scales_station  kind=3
node hotel_station     2580 1.5  56    dir=1,0,0
item services_item hotel_riverton     nodes=hotel_station   kind=5
# No rain or snow falls over the gas station: a no-weather area of 60 x 30 m around it.
node gas_shelter       90   0    -2.5  dir=1,0,0
item no_weather_item gas_roof         nodes=gas_shelter width=60 height=30

# Building rows of /def/world/building.def: a town row (scheme 0, houses and sheds) north
# of Testville's main road, clear of the trees, the parking and the service points, laid
# from east to west so that the fronts face the road; and two garden walls (scheme 1)
# west of the road's start, behind a truck that starts there, meeting at a corner node.
node town_east        96   0    9     dir=-1,0,0
node town_west        50   0    9     dir=-1,0,0
node wall_start       -10  0    -12   dir=-1,0,0
node wall_corner      -40  0    -12   dir=-1,0,0
node wall_end         -40  0    14    dir=0,0,1
item buildings_item town_row     nodes=town_east,town_west scheme=0 seed=7
item buildings_item garden_wall  nodes=wall_start,wall_corner scheme=1
item buildings_item garden_wall2 nodes=wall_corner,wall_end scheme=1

# Garden walls (scheme 1) where no terrain wall closes the map: across the dead ends, 0.5 m
# short of the road's end and 26.5 m to either side (the road's own walls stand 25.5 m out):
# Testville's main road at its west end, the road north of the depot at both ends and the
# climb at Hillcrest's top (Riverworks' yard ends on the avenue's field). At Riverton's gate
# and bridge the avenue's walls stand farther out than the country road's (38 m and 90 m
# against 25.5 m and 77.5 m from the middle): a wall along each joint closes the step between
# them.
node end_west_a       0.5  0    -26.5 dir=0,0,1
node end_west_b       0.5  0    26.5  dir=0,0,1
node end_north_west_a -369.5 0  273.5 dir=0,0,1
node end_north_west_b -369.5 0  326.5 dir=0,0,1
node end_north_east_a 609.5 0   273.5 dir=0,0,1
node end_north_east_b 609.5 0   326.5 dir=0,0,1
node end_top_a        4293.7 40 -340.9 dir=0.6,0,0.8
node end_top_b        4325.5 40 -298.5 dir=0.6,0,0.8
node gate_right_a     2473.22 0 84.06 dir=-0.27109,0,0.962554
node gate_right_b     2469.43 0 97.54 dir=-0.27109,0,0.962554
node gate_left_a      2486.78 0 35.94 dir=0.27109,0,-0.962554
node gate_left_b      2490.57 0 22.46 dir=0.27109,0,-0.962554
node bridge_left_a    2630.43 2.5 36.90 dir=-0.382626,0,-0.923903
node bridge_left_b    2625.08 2.5 23.97 dir=-0.382626,0,-0.923903
node bridge_right_a   2669.08 2.5 130.22 dir=0.382626,0,0.923903
node bridge_right_b   2674.82 2.5 144.08 dir=0.382626,0,0.923903
item buildings_item end_west       nodes=end_west_a,end_west_b             scheme=1
item buildings_item end_north_west nodes=end_north_west_a,end_north_west_b scheme=1
item buildings_item end_north_east nodes=end_north_east_a,end_north_east_b scheme=1
item buildings_item end_top        nodes=end_top_a,end_top_b               scheme=1
item buildings_item gate_right     nodes=gate_right_a,gate_right_b         scheme=1
item buildings_item gate_left      nodes=gate_left_a,gate_left_b           scheme=1
item buildings_item bridge_left    nodes=bridge_left_a,bridge_left_b       scheme=1
item buildings_item bridge_right   nodes=bridge_right_a,bridge_right_b     scheme=1

# A terrain-only curve (0x10000) south of Testville's main road, the map's last item: a
# field of eight quads on its right, towards the road, with the guard rail along its curve.
node field_west       20   0    -44   dir=1,0,0.3
node field_east       84   0    -40   dir=1,0,-0.2
item road_item testville_field   nodes=field_west,field_east          flags=0x10000 right_quad_count=8 left_quad_count=0 right_railing=0
