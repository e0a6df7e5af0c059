// unit file loading speed: a generated .vkt file of many units loaded again and again, beside a DOM parse of the same records as JSON
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_load.h"

namespace vkt_bench {

using namespace morva;

// The classes the generated file names: a part with the common value kinds and the
// container that owns the parts and refers to some of them.
class part_u : public unit_t {
    MV_UNIT_CLASS(part_u, unit_t)
public:
    string_dyn_t<> model;
    float mass = 0;
    vec3 offset = vec3(0, 0, 0);
    quat_t rotation = quat_t(1, 0, 0, 0);
    int32_t count = 0;
    bool enabled = false;
    ref_ptr_t<> next;
};

class storage_u : public unit_t {
    MV_UNIT_CLASS(storage_u, unit_t)
public:
    owner_array_t<> parts;
    array_dyn_t<float> weights;
};

// A file held in memory.
class memory_file_t : public file_t {
public:
    explicit memory_file_t(const std::string& text) : file_t("bench.vkt"), m_text(text) {}
    bool io_read(void* buffer, uint32_t count, uint64_t position) override
    {
        if (position > m_text.size() || count > m_text.size() - position)
            return false;
        memcpy(buffer, m_text.data() + position, count);
        return true;
    }
    bool io_stat(fs_stat_t* out) override
    {
        *out = {0, m_text.size(), FS_TYPE_FILE};
        return true;
    }

private:
    std::string m_text;
};

std::string make_file(int parts)
{
    std::string text = "VktNunit\r\n{\r\nstorage : bench.store {\r\n parts: " + std::to_string(parts) + "\r\n";
    char line[256];
    for (int i = 0; i < parts; i++) {
        snprintf(line, sizeof(line), " parts[%d]: bench.p%d\r\n", i, i);
        text += line;
    }
    text += " weights: 0\r\n}\r\n\r\n";
    for (int i = 0; i < parts; i++) {
        snprintf(line, sizeof(line),
                 "part : bench.p%d {\r\n model: \"/model/part %d.pmd\"\r\n mass: &3fc00000\r\n"
                 " offset: (%d, -2, &3e99999a)\r\n rotation: (1; 0, 0, 0)\r\n count: %d\r\n enabled: true\r\n"
                 " next: bench.p%d\r\n}\r\n\r\n",
                 i, i, i, i * 7, (i + 1) % parts);
        text += line;
    }
    return text + "}\r\n";
}

// The same records as JSON: one object per unit with the same fields.
std::string make_json(int parts)
{
    std::string text = "{\"units\":[\n{\"type\":\"storage\",\"name\":\"bench.store\",\"parts\":[";
    char line[320];
    for (int i = 0; i < parts; i++) {
        snprintf(line, sizeof(line), "%s\"bench.p%d\"", i ? "," : "", i);
        text += line;
    }
    // "weights: 0" in the unit file is the count line of an empty array.
    text += "],\"weights\":[]}";
    for (int i = 0; i < parts; i++) {
        snprintf(line, sizeof(line),
                 ",\n{\"type\":\"part\",\"name\":\"bench.p%d\",\"model\":\"/model/part %d.pmd\",\"mass\":1.5,"
                 "\"offset\":[%d,-2,0.3],\"rotation\":[1,0,0,0],\"count\":%d,\"enabled\":true,\"next\":\"bench.p%d\"}",
                 i, i, i, i * 7, (i + 1) % parts);
        text += line;
    }
    return text + "\n]}\n";
}

// Time per part (seconds, shown scaled) and parts per second, from the parts one
// iteration handles.
void count_parts(benchmark::State& state, int64_t bytes)
{
    const double parts = static_cast<double>(state.range(0));
    state.counters["part_time"] =
        benchmark::Counter(parts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["parts_per_s"] = benchmark::Counter(parts, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void load_units(benchmark::State& state)
{
    unit_bank_t bank;
    part_u::register_class(bank);
    storage_u::register_class(bank);
    unit_system_t system(bank);
    std::string text = make_file(static_cast<int>(state.range(0)));
    memory_file_t file(text);
    for (auto _ : state) {
        unit_load_t loader(file, system);
        owner_ptr_t<> root(loader.load_tree_generic());
        if (!root.get())
            state.SkipWithError("the generated file did not load");
        benchmark::DoNotOptimize(root.get());
        root.clear();
        unit_system_t::clean_garbage();
    }
    count_parts(state, static_cast<int64_t>(text.size()));
}

// A DOM parse with default flags (strings copied), the document freed every time.
void parse_json(benchmark::State& state)
{
    std::string text = make_json(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        if (document.HasParseError())
            state.SkipWithError("the generated JSON did not parse");
        benchmark::DoNotOptimize(document.MemberCount());
    }
    count_parts(state, static_cast<int64_t>(text.size()));
}

BENCHMARK(load_units)->Arg(1000)->Arg(8000)->Arg(64000)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_json)->Arg(1000)->Arg(8000)->Arg(64000)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace vkt_bench

using namespace vkt_bench;

MV_UNIT_DEFINE(part_u,
    MV_ATTR(model, UA_TEXT, nullptr),
    MV_ATTR(mass, UA_REAL, nullptr),
    MV_ATTR(offset, UA_VEC3, nullptr),
    MV_ATTR(rotation, UA_QUAT, nullptr),
    MV_ATTR(count, UA_INT, nullptr),
    MV_ATTR(enabled, UA_BOOL, nullptr),
    MV_ATTR(next, UA_REF, nullptr))

MV_UNIT_DEFINE(storage_u,
    MV_ATTR(parts, UA_OWNED_ARRAY, nullptr),
    MV_ATTR(weights, UA_REAL_ARRAY, nullptr))

BENCHMARK_MAIN();
