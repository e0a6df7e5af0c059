// fuzz replay: feeds sample files and kept crash inputs to one fuzzing target, as a plain program
//
// Arguments are folders or files; "--ext=.a,.b" keeps only files with those endings in
// the folders named after it, "--ext=" takes every file again. A missing folder is
// skipped. A reader that fails on an input stops the program through the sanitizers.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace fs = std::filesystem;

namespace {

bool wanted(const fs::path& file, const std::vector<std::string>& endings)
{
    if (endings.empty())
        return true;
    const std::string name = file.filename().string();
    for (const std::string& e : endings)
        if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return true;
    return false;
}

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        if (comma > start)
            out.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> endings;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--ext=", 0) == 0) {
            endings = split(arg.substr(6));
            continue;
        }
        std::error_code error;
        if (fs::is_directory(arg, error)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::recursive_directory_iterator(arg, error))
                if (entry.is_regular_file() && wanted(entry.path(), endings))
                    found.push_back(entry.path());
            std::sort(found.begin(), found.end());
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(arg, error) && wanted(arg, endings)) {
            inputs.push_back(arg);
        }
    }
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        printf("replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
        fflush(stdout);
        // A block of exactly the input's size, as the fuzzer hands it over: a reader
        // that passes its end is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    }
    printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
