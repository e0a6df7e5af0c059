# The sample map (mapgen's language: tools/mapgen/map_source.h). For now the nodes of the
# first roads between the three sample cities and where the player starts; roads, prefabs
# and logic items join as mapgen learns their kinds. Road names count in id order:
# 0 is "Route 1", 1 is "Route 2".
start 12 0 -4

node testville_west   0    0    0     dir=1,0,0
node testville_east   120  0    0     dir=1,0,0     road_name=0
node riverton_gate    480  0    60    dir=0.6,0,0.8 road_name=0 flags=0x2
node riverton_bridge  640  2.5  60    dir=1,0,0     road_name=0
node hillcrest_foot   900  12   -200  dir=0.8,0,-0.6 road_name=1
node hillcrest_top    1060 40   -320  dir=0.8,0,-0.6 road_name=1 flags=0x2
