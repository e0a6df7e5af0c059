// the host program's entry: everything else lives in the host library
#include "morvane/host.h"

int main(int argc, char** argv)
{
    return morva::host_main(argc, argv);
}
