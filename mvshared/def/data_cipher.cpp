// data cipher: the engine's byte-scrambled file form and the reader that accepts it or plain text
#include "mvshared/def/data_cipher.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/random/random.h"
#include "mvshared/system_heap.h"

namespace morva {

const char CIPHER_SIGNATURE[3] = {'M', 'V', 'X'};

namespace {

// A buffer of length bytes plus a terminating zero, or nothing.
cipher_buf_t* new_buffer(unsigned length)
{
    auto* buffer = static_cast<cipher_buf_t*>(system_alloc(offsetof(cipher_buf_t, data) + size_t(length) + 1));
    if (!buffer)
        return nullptr;
    buffer->length = length;
    buffer->data[length] = 0;
    return buffer;
}

// One keystream byte for the counter: a fixed mix of shifts and exclusive ors.
uint8_t keystream(uint8_t counter)
{
    uint8_t s = counter;
    s ^= uint8_t(s << 3);
    s ^= uint8_t(s >> 5);
    s ^= uint8_t((s << 1) ^ 0xA7);
    return s;
}

// The whole file in a buffer of the system allocator, or nothing (reported).
cipher_buf_t* read_file(const string& path)
{
    auto_ptr_t<file_t> file = fs_open(path, FS_REALM_UFS);
    if (!file) {
        error("[cipher_read_file] cannot open : %s", path.c_str());
        return nullptr;
    }
    uint64_t size = file->size();
    if (size >= (uint64_t(1) << 32)) {
        error("[cipher_read_file] failed to open : %s (Size %" PRIu64 " too big!)", path.c_str(), size);
        return nullptr;
    }
    cipher_buf_t* buffer = new_buffer(unsigned(size));
    if (!buffer) {
        error("[cipher_file_read] failed to allocate buffer memory (%zu bytes)", size_t(size));
        return nullptr;
    }
    if (size && !file->block_read(buffer->data, uint32_t(size), 0)) {
        error("[cipher_file_read] failed to read %s", path.c_str());
        cipher_buf_free(buffer);
        return nullptr;
    }
    return buffer;
}

}  // namespace

void cipher_transform(char* data, unsigned length, uint8_t key)
{
    uint8_t counter = key;
    for (unsigned i = 0; i < length; ++i, ++counter)
        data[i] = char(uint8_t(data[i]) ^ keystream(counter));
}

cipher_key_t* cipher_key_gen(unsigned method)
{
    if (method != CIPHER_METHOD_OBFUSCATE)
        return nullptr;
    auto* key = static_cast<cipher_key_t*>(system_alloc(sizeof(cipher_key_t)));
    if (!key)
        return nullptr;
    float r = sys_rand ? sys_rand() : v_rand();
    key->method = method;
    key->key = uint8_t(unsigned(r * 255.0f) & 0xFF);
    return key;
}

void cipher_key_free(cipher_key_t* key)
{
    if (key)
        system_free(key);
}

void cipher_buf_free(cipher_buf_t* buffer)
{
    if (buffer)
        system_free(buffer);
}

cipher_buf_t* cipher_buf(const char* data, unsigned length, cipher_key_t* key)
{
    if (!key) {
        cipher_buf_t* copy = new_buffer(length);
        if (copy && length)
            memcpy(copy->data, data, length);
        return copy;
    }
    if (key->method != CIPHER_METHOD_OBFUSCATE)
        return nullptr;
    if (length > UINT32_MAX - CIPHER_HEADER_SIZE - 1)
        return nullptr;
    cipher_buf_t* out = new_buffer(length + CIPHER_HEADER_SIZE);
    if (!out)
        return nullptr;
    memcpy(out->data, CIPHER_SIGNATURE, 3);
    out->data[3] = char(CIPHER_VERSION & 0xFF);
    out->data[4] = char(CIPHER_VERSION >> 8);
    out->data[5] = char(key->key);
    if (length)
        memcpy(out->data + CIPHER_HEADER_SIZE, data, length);
    cipher_transform(out->data + CIPHER_HEADER_SIZE, length, key->key);
    return out;
}

unsigned cipher_extract(cipher_key_t* key, const char* data, unsigned length)
{
    // Data shorter than a header is plain text, whatever its first bytes are.
    if (length >= CIPHER_HEADER_SIZE && memcmp(data, CIPHER_SIGNATURE, 3) == 0) {
        uint16_t version = uint16_t(uint8_t(data[3]) | (uint8_t(data[4]) << 8));
        if (version == CIPHER_VERSION) {
            key->method = CIPHER_METHOD_OBFUSCATE;
            key->key = uint8_t(data[5]);
            return CIPHER_HEADER_SIZE;
        }
    }
    key->method = CIPHER_METHOD_NONE;
    key->key = 0;
    return 0;
}

cipher_buf_t* decipher_buf(const char* data, unsigned length, cipher_key_t* key)
{
    cipher_key_t found;
    if (!key) {
        unsigned header = cipher_extract(&found, data, length);
        data += header;
        length -= header;
        key = &found;
    }
    cipher_buf_t* out = new_buffer(length);
    if (!out)
        return nullptr;
    if (length)
        memcpy(out->data, data, length);
    if (key->method == CIPHER_METHOD_OBFUSCATE)
        cipher_transform(out->data, length, key->key);
    return out;
}

cipher_buf_t* decipher_file(const string& path)
{
    cipher_buf_t* raw = read_file(path);
    if (!raw)
        return nullptr;
    cipher_key_t key;
    if (cipher_extract(&key, raw->data, raw->length) == 0)
        return raw;  // plain text: handed back as read
    // Deciphered in place: the text moves down over the header.
    unsigned length = raw->length - CIPHER_HEADER_SIZE;
    memmove(raw->data, raw->data + CIPHER_HEADER_SIZE, length);
    raw->length = length;
    raw->data[length] = 0;
    cipher_transform(raw->data, length, key.key);
    return raw;
}

bool cipher_file(const string& path, cipher_key_t* key)
{
    if (!key)
        return true;
    cipher_buf_t* plain = read_file(path);
    if (!plain)
        return false;
    cipher_buf_t* scrambled = cipher_buf(plain->data, plain->length, key);
    cipher_buf_free(plain);
    if (!scrambled)
        return false;
    // The enciphered text goes to a file beside the old one and replaces it only when
    // written completely: a failed write never costs the file.
    bool ok = false;
    fs_whole_file_t whole;
    if (!whole.open(path, FS_REALM_UFS)) {
        error("[cipher_file] failed to open file %s for writing", path.c_str());
    } else if (!whole.file()->write(scrambled->data, scrambled->length) || !whole.finish() || !whole.commit()) {
        error("[cipher_file] failed to write %s", path.c_str());
    } else {
        ok = true;
    }
    cipher_buf_free(scrambled);
    return ok;
}

}  // namespace morva
