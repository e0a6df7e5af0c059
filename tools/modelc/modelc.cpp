// modelc: compiles a model source into the model files, or prints a model file as text
//
//   modelc <source.zms> <folder> [<base name>]
//       Reads the line-based model source and writes <base>.zmd and <base>.zmg into the
//       folder, <base>.zmc when the model has collision shapes and <name>.zma for each
//       animation. The base name defaults to the source's name. A fault in the source
//       prints "modelc: FILE:LINE: what", exits with 1 and writes nothing.
//   modelc dump <file>
//       Prints a .zmd, .zmg, .zma or .zmc file.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/modelc/model_source.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: modelc <source.zms> <folder> [<base name>]\n"
                 "       modelc dump <file>\n");
    return 2;
}

int dump(const char* path)
{
    std::string bytes;
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "modelc: %s: can not be read\n", path);
        return 1;
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    std::string text, reason;
    const bool ok = morva::modelc::dump_model_file(path, bytes, &text, &reason);
    std::fputs(text.c_str(), stdout);
    if (!ok) {
        std::fprintf(stderr, "modelc: %s: %s\n", path, reason.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
        return dump(argv[2]);
    if (argc != 3 && argc != 4)
        return usage();
    std::string error;
    if (!morva::modelc::compile_model_file(argv[1], argv[2], argc == 4 ? argv[3] : "", &error)) {
        std::fprintf(stderr, "modelc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
