// platform operating-system description: kernel name, version numbers and release text
#pragma once
#include <cstddef>

namespace plat {

// The running system's version: its major and minor numbers and its release text (cut
// to fit). False when the system does not say.
bool sys_os_version(int* major, int* minor, char* release, size_t release_size);

}  // namespace plat
