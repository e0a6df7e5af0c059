// archive reading speed: every file of an archive read through the union file system
//
//   ufs_read_bench [benchmark flags] [archive.qvz]
// Without an archive, a generated one is used (large and small stored files).
// Reports bytes per second so the engine's archive reading can be set beside other readers.
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "tools/qvz/zip_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace morva;

std::string archive_path;
// Filled once by collect before the benchmarks run; both then walk the same list in the same
// order.
std::vector<std::string> files;
// Sum of the sizes fs_stat gave for the entries in files, used as the bytes read by one iteration.
uint64_t total_bytes = 0;

// Walks the tree depth first. Entry names are passed on as they come, to both fs_stat and the next
// call, without joining them to the folder.
void collect(const string& folder, int depth)
{
    // Bounds the recursion: the start folder is depth 0, so folders down to depth 64 are listed
    // and deeper ones are left out.
    if (depth > 64)
        return;
    auto_ptr_t<fs_dirlist_t> list = fs_read_dir(folder, true, FS_REALM_UFS);
    if (!list)
        return;
    for (const fs_direntry_t& e : *list) {
        if (e.type == FS_TYPE_DIRECTORY) {
            collect(e.name, depth + 1);
        } else if (e.type == FS_TYPE_FILE) {
            fs_stat_t st;
            // A file enters the list and the byte total together or not at all, which keeps the
            // reported rate in step with what is read.
            if (fs_stat(e.name, &st, FS_REALM_UFS)) {
                files.push_back(e.name.c_str());
                total_bytes += st.size;
            }
        }
    }
}

// Builds 128 files of 256 KiB and 2,000 of 1 KiB, 35,602,432 bytes of content in all, so both bulk
// reading and the cost per file show up in the timings.
std::string generate_archive()
{
    std::vector<qvz::zip_record_t> records;
    for (int i = 0; i < 128; ++i) {
        qvz::zip_record_t r;
        r.name = "large/file" + std::to_string(i) + ".bin";
        r.data.assign(256 * 1024, static_cast<char>('a' + i % 26));
        records.push_back(std::move(r));
    }
    for (int i = 0; i < 2000; ++i) {
        qvz::zip_record_t r;
        // The remainder spreads the small files over 20 folders of 100 each; file 45 lands in
        // small/dir5.
        r.name = "small/dir" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".txt";
        r.data.assign(1024, static_cast<char>('A' + i % 26));
        records.push_back(std::move(r));
    }
    std::string bytes, reason;
    char path[] = "/tmp/ufs_read_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || !qvz::build_zip(records, &bytes, &reason)) {
        std::fprintf(stderr, "cannot generate the archive: %s\n", reason.c_str());
        std::exit(1);
    }
    // mkstemp was needed only to reserve a unique name; write_file opens the path itself.
    close(fd);
    if (!qvz::write_file(path, bytes, &reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        std::exit(1);
    }
    return path;
}

// Whole files, each opened, read in one call and closed.
void read_every_file(benchmark::State& state)
{
    // Kept outside the loop so its capacity is reused and, once the largest file has been read,
    // resizing no longer allocates.
    std::vector<char> buffer;
    for (auto _ : state) {
        for (const std::string& name : files) {
            auto_ptr_t<file_t> file = fs_open(name.c_str(), FS_REALM_UFS);
            const uint64_t size = file ? file->size() : 0;
            buffer.resize(size);
            // An empty file counts as read without calling read; a file that did not open has size
            // 0 and is caught by the first test.
            if (!file || (size && !file->read(buffer.data(), static_cast<uint32_t>(size)))) {
                state.SkipWithError("read failed");
                // SkipWithError only marks the run as failed, so the function has to leave the
                // loop itself.
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_bytes));
    state.counters["files"] = static_cast<double>(files.size());
}

// The same files read in 4 KiB pieces, as streaming readers do.
void read_in_pieces(benchmark::State& state)
{
    char buffer[4096];
    for (auto _ : state) {
        for (const std::string& name : files) {
            auto_ptr_t<file_t> file = fs_open(name.c_str(), FS_REALM_UFS);
            if (!file) {
                state.SkipWithError("open failed");
                return;
            }
            uint64_t left = file->size();
            while (left > 0) {
                // The last piece is cut to what remains: a 10,000-byte file is read as 4096, 4096
                // and 1808 bytes. An empty file never enters the loop.
                const uint32_t n = left < sizeof buffer ? static_cast<uint32_t>(left) : sizeof buffer;
                if (!file->read(buffer, n)) {
                    state.SkipWithError("read failed");
                    return;
                }
                left -= n;
            }
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_bytes));
}

BENCHMARK(read_every_file)->Unit(benchmark::kMillisecond);
BENCHMARK(read_in_pieces)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Tested after Initialize, which removes the benchmark flags it recognises from argv, so what
    // remains is the archive argument.
    const bool generated = argc < 2;
    archive_path = generated ? generate_archive() : argv[1];

    fs_init_roots();
    fs_device_t* device = ufs_mount(FS_DEVICE_ZIP, archive_path.c_str(), string::EMPTY, true, 50);
    if (!device) {
        std::fprintf(stderr, "cannot mount %s\n", archive_path.c_str());
        return 1;
    }
    // Must follow the mount and precede the run, since the benchmarks read only what this puts in
    // files.
    collect(string::EMPTY, 0);
    std::fprintf(stderr, "%s: %zu files, %llu bytes\n", archive_path.c_str(), files.size(),
                 static_cast<unsigned long long>(total_bytes));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ufs_unmount(device);
    fs_shutdown_roots();
    // Only the generated archive is deleted, and only once it is unmounted; one named on the
    // command line is left in place.
    if (generated)
        unlink(archive_path.c_str());
    return 0;
}
