// test module without an entry point: loads, but is no module of this engine
extern "C" __attribute__((visibility("default"))) int testmod_noentry_marker()
{
    return 1;
}
