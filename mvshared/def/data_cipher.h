// data cipher: the engine's byte-scrambled file form and the reader that accepts it or plain text
#pragma once
#include <cstdint>

namespace morva {

class string;

// This is obfuscation, not encryption: the key travels in the data's own header, so
// anyone can undo it. Nothing relies on it for secrecy or integrity; it only keeps
// shipped text from being read at a glance.

// The method word of a key: the scrambling transform, or plain data.
enum : uint32_t {
    CIPHER_METHOD_NONE = 0,
    CIPHER_METHOD_OBFUSCATE = 0x4F425331,
};

// Header of the scrambled form: 3 signature bytes, a 16-bit little-endian version,
// the key byte, then as many scrambled bytes as the plain text has.
constexpr unsigned CIPHER_HEADER_SIZE = 6;
constexpr uint16_t CIPHER_VERSION = 1;
extern const char CIPHER_SIGNATURE[3];

struct cipher_key_t {
    uint32_t method;
    uint8_t key;
};

// A block of the host's system memory: a 32-bit length followed by that many bytes
// (and one zero byte more, so text can be read in place).
struct cipher_buf_t {
    uint32_t length;
    char data[1];
};

// A new key of the scrambling method with a random key byte; nothing for another method.
cipher_key_t* cipher_key_gen(unsigned method);
void cipher_key_free(cipher_key_t* key);
void cipher_buf_free(cipher_buf_t* buffer);

// The scrambled form (header and transformed text) for a key of the scrambling method;
// nothing for a key of another method; a plain copy without a key.
cipher_buf_t* cipher_buf(const char* data, unsigned length, cipher_key_t* key);
// Reads a header: with the signature and the accepted version (and at least the
// header's length of data) stores the scrambling method and the key byte and returns
// the header length; otherwise stores the plain method and returns 0.
unsigned cipher_extract(cipher_key_t* key, const char* data, unsigned length);
// Without a key, the key is taken from the data's header (which is skipped). With the
// scrambling method the result is the transformed bytes, otherwise a plain copy.
cipher_buf_t* decipher_buf(const char* data, unsigned length, cipher_key_t* key);
// Reads a whole union file and returns its plain text, whether the file is scrambled
// or plain; nothing (reported) when the file cannot be read.
cipher_buf_t* decipher_file(const string& path);
// Rewrites a union file in the scrambled form of the key; without a key does nothing
// and succeeds.
bool cipher_file(const string& path, cipher_key_t* key);

// The transform itself, in place: its own inverse for the same key byte.
void cipher_transform(char* data, unsigned length, uint8_t key);

}  // namespace morva
