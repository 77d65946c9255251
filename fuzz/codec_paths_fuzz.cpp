// The scalar and the AVX-512 paths must agree on every input: the bytes decoded, and the same
// bytes read as UTF-16 code units encoded. Where the processor has no AVX-512 only the scalar
// path runs, and the target checks nothing beyond its memory safety.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/utf8_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using utf8_paths::Path;
    const bool vector = utf8_paths::Available(Path::kAvx512);
    // Copies in buffers of their own size, so that any read past them is caught.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);

    const std::u16string decoded = utf8_paths::Decode(Path::kScalar, bytes);
    const std::string encoded = utf8_paths::Encode(Path::kScalar, units);
    if (vector && utf8_paths::Decode(Path::kAvx512, bytes) != decoded) std::abort();
    if (vector && utf8_paths::Encode(Path::kAvx512, units) != encoded) std::abort();
    return 0;
}
