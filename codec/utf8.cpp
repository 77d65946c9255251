#include "codec/utf8.h"

#include <cstddef>

#include "codec/cpu_features.h"
#include "codec/utf8_avx512_features.h"
#include "codec/utf8_groups.h"
#include "codec/utf8_paths.h"

namespace utf8_paths {

bool Available(Path path) {
    if (path == Path::kScalar) return true;
#if defined(__x86_64__)
    return UTF8_AVX512_SUPPORTED_BY(ReadCpuFeatures());
#else
    return false;
#endif
}

// Both build their result in place with resize_and_overwrite, which leaves the buffer
// uninitialised for the loops to fill. libstdc++ 12 may pass the callback a larger count than
// was asked for, so the callbacks go by the sizes worked out here.

std::string Encode(Path path, std::u16string_view text) {
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    // Sized for ASCII first, so that ASCII text never holds the worst case of three bytes a unit.
    std::size_t ascii = 0;
    std::string bytes;
    bytes.resize_and_overwrite(text.size(), [&](char* out, std::size_t) {
        const char16_t* const stop = path == Path::kAvx512
                                         ? NarrowAsciiPrefixAvx512(begin, end, out)
                                         : NarrowAsciiPrefix(begin, end, out);
        ascii = static_cast<std::size_t>(stop - begin);
        return ascii;
    });
    if (ascii == text.size()) return bytes;
    bytes.resize_and_overwrite(ascii + 3 * (text.size() - ascii), [&](char* start, std::size_t) {
        char* const out = start + ascii;
        const EncodeStep done = path == Path::kAvx512 ? EncodeAvx512(begin + ascii, end, out)
                                                      : EncodeScalar(begin + ascii, end, end, out);
        return static_cast<std::size_t>(done.out - start);
    });
    return bytes;
}

std::u16string Decode(Path path, std::string_view bytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    std::u16string text;
    // Every byte makes at most one code unit: a four-byte group makes two.
    text.resize_and_overwrite(bytes.size(), [&](char16_t* out, std::size_t) {
        const DecodeStep done = path == Path::kAvx512 ? DecodeAvx512(begin, end, out)
                                                      : DecodeScalar(begin, end, end, out);
        return static_cast<std::size_t>(done.out - out);
    });
    return text;
}

}  // namespace utf8_paths

namespace {

// Below a few blocks the fast loops gain nothing; what a command line holds, and short replies,
// are then converted without asking the processor what it has, which a virtual machine answers
// slowly. Both paths give the same results, byte for byte.
constexpr std::size_t kWorthTheFastPath = 256;

utf8_paths::Path FastestPath(std::size_t iLength) {
    using utf8_paths::Path;
    if (iLength < kWorthTheFastPath) return Path::kScalar;
    static const Path path = utf8_paths::Available(Path::kAvx512) ? Path::kAvx512 : Path::kScalar;
    return path;
}

}  // namespace

std::string UTF8_Encode(std::u16string_view sStr) {
    return utf8_paths::Encode(FastestPath(sStr.size()), sStr);
}

std::u16string UTF8_Decode(std::string_view sStr) {
    return utf8_paths::Decode(FastestPath(sStr.size()), sStr);
}

std::size_t UTF8_IncompleteTailLength(std::string_view sStr) {
    using namespace utf8_groups;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sStr.data());
    const std::size_t size = sStr.size();
    for (std::size_t tail = 1; tail <= 3 && tail <= size; ++tail) {
        const unsigned char* start = bytes + size - tail;
        if (IsContinuation(*start)) continue;
        const bool fitsSoFar = tail < 2 || SecondByteFits(*start, start[1]);
        return static_cast<std::size_t>(GroupLength(*start)) > tail && fitsSoFar ? tail : 0;
    }
    return 0;
}
