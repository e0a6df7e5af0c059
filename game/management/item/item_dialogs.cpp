// item dialogs: the map editor's property dialogs as the map items reach them
#include "game/management/item/item_dialogs.h"

namespace morva {

namespace {

item_dialogs_t* installed = nullptr;

}  // namespace

item_dialogs_t* item_dialogs()
{
    return installed;
}

void set_item_dialogs(item_dialogs_t* dialogs)
{
    installed = dialogs;
}

}  // namespace morva
