// light pool speed: a 40 x 40 m pool projected onto the triangles of a junction and its three roads through the heap's tree, against clipping every triangle of the heap
//
//   light_pool_bench [benchmark flags]
// The heap holds what a junction's signs and lights see when their prefab builds: the
// junction's 60 x 60 m of ground and its three 150 m roads with their terrain strips,
// as flat grids of 1 m cells in meshes of at most 64 x 64 vertices. The pool stands at the
// junction's centre; both ways give the same decal, so the difference is what the tree
// saves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/bench_host.h"
#include "game/render/decal.h"
#include "mvcore/spatial/triangle_heap.h"

namespace light_pool_bench {

using namespace morva;

// Grids of 1 m cells laid in meshes of up to 63 x 63 cells over rectangles of ground.
class ground_t {
public:
    ground_t()
    {
        add(-30, -30, 60, 60);    // the junction
        add(-180, -10, 150, 20);  // the west road with its strips
        add(30, -10, 150, 20);    // the east road
        add(-10, 30, 20, 150);    // the south road
        for (mesh_t& m : meshes)
            heap.append(unsigned(m.points.size()), m.points.data(), unsigned(m.indices.size()), m.indices.data(),
                        unsigned(&m - meshes.data()));
    }
    unsigned triangles() const
    {
        unsigned n = 0;
        for (const mesh_t& m : meshes)
            n += unsigned(m.indices.size() / 3);
        return n;
    }

    triangle_heap_t heap;

private:
    struct mesh_t {
        std::vector<vec3> points;
        std::vector<uint16_t> indices;
    };
    void add(int x0, int z0, int width, int depth)
    {
        for (int bx = 0; bx < width; bx += 63)
            for (int bz = 0; bz < depth; bz += 63) {
                const int w = std::min(63, width - bx), d = std::min(63, depth - bz);
                mesh_t m;
                for (int z = 0; z <= d; ++z)
                    for (int x = 0; x <= w; ++x)
                        m.points.push_back(vec3(float(x0 + bx + x), 0.05f * float(x % 3), float(z0 + bz + z)));
                for (int z = 0; z < d; ++z)
                    for (int x = 0; x < w; ++x) {
                        const uint16_t a = uint16_t(z * (w + 1) + x), b = uint16_t(a + 1),
                                       c = uint16_t(a + w + 1), e = uint16_t(c + 1);
                        for (uint16_t i : {a, c, b, b, c, e})
                            m.indices.push_back(i);
                    }
                meshes.push_back(std::move(m));
            }
    }
    std::vector<mesh_t> meshes;
};

// The host bound so that decals get their protos.
struct world_t {
    morva_bench::bench_host_t host{"light_pool_bench"};
    ground_t ground;
    world_t() { host.start(64 << 20); }
    ~world_t() { host.stop(); }
};

// Made before the benchmarks run and deleted after them, in the host's order.
world_t* the_world = nullptr;

world_t& world()
{
    return *the_world;
}

void project(benchmark::State& state, decal_walk_t walk)
{
    ground_t& ground = world().ground;
    const quat_t heading(0.9659258f, 0.0f, 0.258819f, 0.0f);
    size_t vertices = 0;
    for (auto _ : state) {
        decal_t* decal = decal_project(ground.heap, vec3(0.0f, 0.0f, 0.0f), vec3(20.0f, 2.0f, 20.0f), heading, walk);
        vertices = decal ? decal->positions.count() : 0;
        delete decal;
    }
    state.counters["triangles"] = double(ground.triangles());
    state.counters["vertices"] = double(vertices);
}

void BM_pool_through_tree(benchmark::State& state)
{
    project(state, DECAL_WALK_TREE);
}
BENCHMARK(BM_pool_through_tree)->Unit(benchmark::kMicrosecond);

void BM_pool_every_triangle(benchmark::State& state)
{
    project(state, DECAL_WALK_ALL);
}
BENCHMARK(BM_pool_every_triangle)->Unit(benchmark::kMicrosecond);

}  // namespace light_pool_bench

int main(int argc, char** argv)
{
    using namespace light_pool_bench;
    benchmark::Initialize(&argc, argv);
    the_world = new world_t;
    decal_t* check = decal_project(the_world->ground.heap, morva::vec3(0.0f, 0.0f, 0.0f),
                                   morva::vec3(20.0f, 2.0f, 20.0f), morva::quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    const bool made = check != nullptr;
    delete check;
    if (!made) {
        std::fprintf(stderr, "the pool met no triangle\n");
        delete the_world;
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete the_world;
    return 0;
}
