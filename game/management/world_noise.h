// world noise: two tables of value noise that give terrain and road geometry their random-looking variation
#pragma once
#include <cstdint>

namespace morva {

// The two tables have this many rows and columns; readers wrap their indices into it.
constexpr unsigned WORLD_NOISE_SIDE = 256;

// Row i, column j of each table lies at i * 256 + j. Table a holds fractal_noise(i, j / 2),
// table b fractal_noise(i / 2, j / 2). Null while no world holds the tables.
extern float* world_noise_a;
extern float* world_noise_b;

// One more holder of the tables; the first one builds them from host memory.
void noise_tables_acquire();
// One holder less; the last one frees both tables and clears their pointers.
void noise_tables_release();
// The number of holders.
uint32_t noise_tables_holders();

// The noise of a 32-bit number, in (-1, 1].
float integer_noise(uint32_t k);
// The noise at a grid point, softened by its eight neighbours.
float smoothed_noise(int32_t x, int32_t y);
// The smoothed noise between grid points, eased with a cosine curve.
float interpolated_noise(float x, float y);
// Three octaves of interpolated noise, each at twice the frequency and a quarter of the
// weight of the one before.
float fractal_noise(float x, float y);

}  // namespace morva
