// Fuzz entry point: the lenient Base64 decoder. A capacity equal to the input length always
// suffices; a smaller capacity never writes past it and reports the same full length.
#include "common/Cipher.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tamsel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* in = reinterpret_cast<const char*>(data);
    std::vector<char> full(size + 1);
    std::size_t fullSize = size;
    if (!Base64Decode(in, size, full.data(), &fullSize) || fullSize > size) std::abort();
    if (size == 0) return 0;
    const std::size_t capacity = data[0] % (size + 1);
    std::vector<char> part(capacity + 16, '\x5a');
    std::size_t partSize = capacity;
    const bool ok = Base64Decode(in, size, part.data(), &partSize);
    if (partSize != fullSize || ok != (fullSize <= capacity)) std::abort();
    for (std::size_t i = capacity; i < part.size(); ++i)
        if (part[i] != '\x5a') std::abort();
    if (ok && std::memcmp(part.data(), full.data(), fullSize) != 0) std::abort();
    return 0;
}
