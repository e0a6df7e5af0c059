// fuzzing target: definition text, plain or enciphered, parsed into a pool and written back
#include "fuzz/fuzz_target.h"

#include "fuzz/fuzz_host.h"
#include "mvshared/def/data_cipher.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/def/def_parse.h"

using namespace morva;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_host_start();
    fuzz_host_stop_at_exit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // The cipher's reader takes both forms and hands back plain text.
    cipher_buf_t* plain = decipher_buf(reinterpret_cast<const char*>(data), unsigned(size), nullptr);
    if (!plain)
        return 0;
    {
        def_pool_t pool;
        if (def_parse(&pool, "/", "fuzz.def", plain->data, plain->length)) {
            string_dyn_t<> text;
            pool.write_to(&text, nullptr, -1);
        }
    }
    cipher_buf_free(plain);
    return 0;
}
