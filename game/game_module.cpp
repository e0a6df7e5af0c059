// game library entry: the one name the game library exports, through which the host finds its module object
#include "game/module/game_dl_ops.h"

extern "C" __attribute__((visibility("default"))) morva::dl_ops_t* game_get_dl_ops()
{
    return &morva::game_dl_ops();
}
