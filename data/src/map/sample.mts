# The sample map (mapgen's language: tools/mapgen/map_source.h): the first roads between
# the three sample cities and where the player starts. Road names count in id order: 0 is
# "Route 1", 1 is "Route 2". Road looks, materials and sidewalks are the entries of
# /def/world/road.def: look 0 the country road, look 1 the city avenue with its median;
# material 0 the asphalt, material 1 the lighter city asphalt. The roads keep no terrain
# strips (quad counts 0) and show no speed signs (0x4000000). Prefab definitions are the
# entries of /def/world/prefab.def: 0 the T junction, 1 the depot; model 0 of
# /def/world/model.def is the tree.
start 12 0 -4

node testville_west   0    0    0     dir=1,0,0
# The T junction east of Testville: its west, east and stem nodes (12 m from its centre
# at (120, 0, 0)) are where the roads end and start; a spur leads north to the depot.
node junction_west    108  0    0     dir=1,0,0
node junction_east    132  0    0     dir=1,0,0     road_name=0
node junction_stem    120  0    12    dir=0,0,1
node depot_gate       120  0    60    dir=0,0,1
node tree_west        40   0    18    dir=1,0,0
node tree_east        80   0    -16   dir=1,0,0
node riverton_gate    480  0    60    dir=0.6,0,0.8 road_name=0 flags=0x2
node riverton_bridge  640  2.5  60    dir=1,0,0     road_name=0
node hillcrest_foot   900  12   -200  dir=0.8,0,-0.6 road_name=1
node hillcrest_top    1060 40   -320  dir=0.8,0,-0.6 road_name=1 flags=0x2

# A straight country road from the origin, then a curve towards Riverton.
item road_item testville_main    nodes=testville_west,junction_west   flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0
item road_item river_road        nodes=junction_east,riverton_gate    flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0
item road_item depot_spur        nodes=junction_stem,depot_gate       flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0
# Riverton's avenue: a city road with median, curbs and sidewalks in the second asphalt;
# where it meets the country asphalt the surface blends from one to the other.
item road_item riverton_avenue   nodes=riverton_gate,riverton_bridge  flags=0x4080000 look=1 material=1 centre_material=0 right_sidewalk=0 left_sidewalk=0 right_quad_count=0 left_quad_count=0
item road_item hillcrest_road    nodes=riverton_bridge,hillcrest_foot flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0
item road_item hillcrest_climb   nodes=hillcrest_foot,hillcrest_top   flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0

# The junction joins the three roads (placed after them, so it takes their nodes); the
# depot stands at the spur's end, turned to face along it. Two trees beside the road.
item prefab_item east_junction   nodes=junction_west definition=0
item prefab_item depot           nodes=depot_gate definition=1 rot_y=180
item model_item  tree_1          nodes=tree_west model=0 yaw=30
item model_item  tree_2          nodes=tree_east model=0 yaw=200 scale_x=1.2 scale_y=1.4 scale_z=1.2

# A work boat (mover 0 of /def/world/mover.def) runs back and forth past Riverton's bridge
# on a curved path, waiting 3 s at each end; a barrier (anim_model.barrier) beside the
# climb to Hillcrest lifts once when the truck nears the top.
node boat_west        600  0    110   dir=1,0,0
node boat_mid         640  0    130   dir=1,0,0
node boat_east        690  0    110   dir=1,0,0
node barrier_post     1050 40   -300  dir=0.8,0,-0.6
node barrier_trigger  1045 40   -318  dir=0.8,0,-0.6
item mover_item          boat    nodes=boat_west,boat_mid,boat_east flags=0x1F definition=0 speed=4 end_delay=3
item animated_model_item barrier nodes=barrier_post,barrier_trigger model=barrier
