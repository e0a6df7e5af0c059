// actor helpers: the game frame time, the control settings as the host holds them, and small number helpers shared by the actor's files
#pragma once
#include <cstdint>

namespace morva {

class cvar_t;
class economy_u;

namespace actor {

// The game frame time (the game process's frame delta times its time scale); 0 without
// the game process.
float frame_time();
// The economy of the current world when it is a game controller, else null.
economy_u* current_economy();

// The host's cvar of that name, or null (also without the host's cvar interface).
cvar_t* find_cvar(const char* name);
// Whether the cvar exists and its whole-number value is the given one.
bool cvar_is(const char* name, int32_t value);
// The cvar's value as a number, or the fallback when it does not exist.
float cvar_float(const char* name, float fallback);
int32_t cvar_int(const char* name, int32_t fallback);

// An impulse's value (0 when released), and whether it was pressed since the last
// question (the press is taken).
float impulse_value(int32_t code);
bool impulse_pressed(int32_t code);

inline float clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

// 1, -1 or 0.
inline float sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

}  // namespace actor

}  // namespace morva
