// prefabgen: compiles a prefab text source into the prefab descriptor the game loads
#include <cstdio>

#include "tools/datagen/gen_output.h"
#include "tools/prefabgen/prefab_compile.h"

using namespace morva;

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: prefabgen SOURCE.zds OUT.zdd\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!prefabgen::compile_prefab(argv[1], bytes))
        return 1;
    datagen::gen_output_t output("prefabgen");
    output.add(argv[2], std::move(bytes));
    return output.commit() ? 0 : 1;
}
