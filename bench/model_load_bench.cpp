// model loading speed: 1,000 compiled models obtained through the host's resource manager, beside reading their bytes
//
//   model_load_bench [benchmark flags]
// Writes 1,000 copies of the sample box truck (descriptor and geometry, each in a folder
// of its own) into a temporary folder, then measures obtaining every descriptor with its
// geometry through the "mm" process (reading, checking every table and record, binding)
// against opening and reading the same files whole.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "host_api/host_api_binder.h"
#include "morvane/mm_manager.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/mvshared_init.h"
#include "platform/dl/dl.h"
#include "tests/mvshared/resource_test_host.h"
#include "tools/modelc/model_source.h"

namespace {

using namespace morva;

constexpr int MODELS = 1000;
std::vector<std::string> descriptors;  // union paths
std::vector<std::string> files;        // union paths of every descriptor and geometry
uint64_t total_bytes = 0;
// Set in main once the manager has started; free_models must not be called before that.
mm_manager_t* manager = nullptr;

// Frees only what nobody refers to, so callers drop their ties first. The steps are repeated so
// that a resource left unreferenced only by one round's garbage cleaning is still met by the next.
void free_models()
{
    for (int round = 0; round < 3; ++round) {
        manager->mem_free_unreferenced(-1, nullptr);
        manager->remove_unreferenced(-1, nullptr);
        unit_system_t::clean_garbage();
    }
}

// Every descriptor obtained and its geometry made ready, as the first template would.
void obtain_through_the_manager(benchmark::State& state)
{
    // Holds every descriptor until the pass ends, so all the models are loaded at the same time.
    // It is sized before the timing starts.
    std::vector<resource_tie_t<model_desc_u>> held(descriptors.size());
    for (auto _ : state) {
        for (size_t i = 0; i < descriptors.size(); ++i) {
            held[i] = obtain_model_desc(string(descriptors[i].c_str()));
            // An empty tie ends the test before ensure_geometry is called through it.
            if (!held[i] || !held[i]->ensure_geometry()) {
                state.SkipWithError("a model did not load");
                return;
            }
        }
        // Releasing the models is kept out of the measured time. It cannot be left out: the next
        // pass would find them still loaded and measure no reading or binding.
        state.PauseTiming();
        for (resource_tie_t<model_desc_u>& tie : held)
            tie.clear();
        free_models();
        state.ResumeTiming();
    }
    // One item is a whole model, its descriptor and geometry together, so a pass counts 1,000
    // items.
    state.SetItemsProcessed(state.iterations() * int64_t(descriptors.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_bytes));
}

// The same files opened and read whole, nothing else.
void read_the_bytes(benchmark::State& state)
{
    // Kept across files and passes, so its memory is reused once it has grown to the largest file.
    std::vector<char> buffer;
    for (auto _ : state) {
        for (const std::string& name : files) {
            auto_ptr_t<file_t> file = fs_open(string(name.c_str()), FS_REALM_UFS);
            // A file that did not open gets size 0 here and is caught by the test below. An empty
            // file that did open passes that test without a read.
            const uint64_t size = file ? file->size() : 0;
            buffer.resize(size);
            if (!file || (size && !file->read(buffer.data(), static_cast<uint32_t>(size)))) {
                state.SkipWithError("read failed");
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    // Counts models here too, not the 2,000 files read, so both benchmarks report the same unit.
    state.SetItemsProcessed(state.iterations() * int64_t(descriptors.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_bytes));
}

BENCHMARK(obtain_through_the_manager)->Unit(benchmark::kMillisecond);
BENCHMARK(read_the_bytes)->Unit(benchmark::kMillisecond);

void write_native(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before anything opens the file. Binary mode keeps them unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);

    std::ifstream source(MORVA_TRUCK_SOURCE);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A source that cannot be opened gives an empty text.
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    modelc::model_t model;
    modelc::source_error_t fault;
    std::string desc_bytes, geom_bytes, reason;
    // Stops at the first step that fails. The parser reports through fault and the two writers
    // through reason, so the message prints both.
    if (!modelc::parse_model_source(text.data(), text.size(), &model, &fault) ||
        !modelc::write_descriptor(model, &desc_bytes, &reason) || !modelc::write_geometry(model, &geom_bytes, &reason)) {
        std::fprintf(stderr, "cannot compile %s: %s%s\n", MORVA_TRUCK_SOURCE, fault.what.c_str(), reason.c_str());
        return 1;
    }
    // mkdtemp replaces the X characters in place, so this must be a writable array, and root is
    // taken from it only after the call.
    char pattern[] = "/tmp/model_load_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string root = pattern;
    for (int i = 0; i < MODELS; ++i) {
        // Model 7 has the union path "/m/7/truck.zmd", and on disk the same path follows the root
        // folder. The two agree because the folder is mounted at "/" below.
        const std::string base = "/m/" + std::to_string(i) + "/truck";
        write_native(root + base + ".zmd", desc_bytes);
        write_native(root + base + ".zmg", geom_bytes);
        descriptors.push_back(base + ".zmd");
        files.push_back(base + ".zmd");
        files.push_back(base + ".zmg");
        total_bytes += desc_bytes.size() + geom_bytes.size();
    }

    matrix_kernels_set_generic();
    fs_init_roots();
    dir_device_t device(string(root.c_str()), false);
    // The device is a local of main and is mounted by address, so it has to be unmounted before
    // main returns.
    ufs_mount_device(&device, "/", 100);
    mvshared_init(plat::dl_program());
    manager = test_host_mm_start(32 << 20);
    host_api_bind_mm(plat::dl_program());
    get_engine_usystem()->set_default();
    register_model_units();
    model_register_loaders();
    std::fprintf(stderr, "%d models, %llu bytes\n", MODELS, static_cast<unsigned long long>(total_bytes));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Goes through the manager, so it has to come before the manager is stopped, and it runs while
    // the loaders are still registered.
    free_models();
    model_unregister_loaders();
    test_host_mm_stop();
    unit_system_t::clean_garbage();
    mvshared_shutdown();
    ufs_unmount_device(&device);
    fs_shutdown_roots();
    // The folder is removed last, once the device over it is unmounted.
    std::filesystem::remove_all(root);
    return 0;
}
