// crash dumper: a report appended to the crash log when the process dies of a fault
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

// Sets the default crash log name (the program's path with its extension replaced by
// "crash", or ".crash" appended when it has none) and catches the fatal faults. After a
// report the handler that was there before (or the default action) runs.
void dumper_init();
// The crash log to append to; null or empty restores the default. At most 259
// characters are kept.
void dumper_set_file_name(const char* name);
// Puts back what was installed before dumper_init.
void dumper_shutdown();

// The default crash log for the program at exe_path, into out (size bytes); the
// extension is looked for in the file name only, never in a folder name.
void dumper_default_file_name(const char* exe_path, char* out, size_t size);

// The memory status in bytes: total and available physical memory, total and available
// address space. Values that do not fit 32 bits are given as 0xFFFFFFFF; when the
// system cannot be asked, all four are 64 MiB. A null output is skipped.
void mem_info(unsigned* total_physical, unsigned* free_physical, unsigned* total_virtual, unsigned* free_virtual);
// 32-bit form of a byte count: larger values become 0xFFFFFFFF, never wrap.
inline unsigned mem_clamp(uint64_t bytes)
{
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(bytes);
}

}  // namespace morva
