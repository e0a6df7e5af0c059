# The sample map (mapgen's language: tools/mapgen/map_source.h): the first roads between
# the three sample cities and where the player starts. Road names count in id order: 0 is
# "Route 1", 1 is "Route 2". Road looks, materials and sidewalks are the entries of
# /def/world/road.def: look 0 the country road, look 1 the city avenue with its median;
# material 0 the asphalt, material 1 the lighter city asphalt. The roads keep no terrain
# strips (quad counts 0) and show no speed signs (0x4000000).
start 12 0 -4

node testville_west   0    0    0     dir=1,0,0
node testville_east   120  0    0     dir=1,0,0     road_name=0
node riverton_gate    480  0    60    dir=0.6,0,0.8 road_name=0 flags=0x2
node riverton_bridge  640  2.5  60    dir=1,0,0     road_name=0
node hillcrest_foot   900  12   -200  dir=0.8,0,-0.6 road_name=1
node hillcrest_top    1060 40   -320  dir=0.8,0,-0.6 road_name=1 flags=0x2

# A straight country road from the origin, then a curve towards Riverton.
item road_item testville_main    nodes=testville_west,testville_east  flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0
item road_item river_road        nodes=testville_east,riverton_gate   flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0
# Riverton's avenue: a city road with median, curbs and sidewalks in the second asphalt;
# where it meets the country asphalt the surface blends from one to the other.
item road_item riverton_avenue   nodes=riverton_gate,riverton_bridge  flags=0x4080000 look=1 material=1 centre_material=0 right_sidewalk=0 left_sidewalk=0 right_quad_count=0 left_quad_count=0
item road_item hillcrest_road    nodes=riverton_bridge,hillcrest_foot flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0
item road_item hillcrest_climb   nodes=hillcrest_foot,hillcrest_top   flags=0x4000000 look=0 material=0 right_quad_count=0 left_quad_count=0
