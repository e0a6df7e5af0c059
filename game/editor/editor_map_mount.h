// editor map folder: the player's map folder mounted writable at "/map" from the editor's first start (never one that is a link), and the names of maps in it
#pragma once

namespace morva {

// The union folder of the maps the editor reads and writes.
constexpr const char* EDITOR_MAP_FOLDER = "/map";
constexpr int EDITOR_MAP_PRIORITY = 999;

// Makes "<home>/map" (the game's folder in the player's documents) and mounts it writable
// at "/map" above the archives, once per game process; later calls find it mounted. False
// (reported) without a game process, when the folder cannot be mounted, or while
// "<home>/map" is a link: every writer of the map folder calls this first, so nothing is
// written through such a link (and such a folder is never mounted).
bool editor_mount_map_folder();

// Whether the name is one plain file name ending in ".mbd", a map directly in the map
// folder; a warning box says why not.
bool editor_usable_map_name(const char* name);

}  // namespace morva
