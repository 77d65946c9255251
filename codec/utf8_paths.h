#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The two ways the codec converts: a scalar loop that every machine runs, and an AVX-512 loop
// that hands any block it does not take whole to the scalar loop, so that the rules for ill-formed
// input live in one place. The program picks one once, by what the processor supports; tests
// and benchmarks call each directly.
namespace utf8_paths {

enum class Path { kScalar, kAvx512 };

// Whether this build and this processor can run the path.
bool Available(Path path);

std::string Encode(Path path, std::u16string_view text);
std::u16string Decode(Path path, std::string_view bytes);

// The loops themselves. Each converts from in until it has reached at least until, stopping only
// between two groups (a surrogate pair or a UTF-8 sequence is never split); it may read up to end
// and returns where it stopped. The output has room for what the input can make.
struct EncodeStep {
    const char16_t* in;
    char* out;
};
struct DecodeStep {
    const unsigned char* in;
    char16_t* out;
};

EncodeStep EncodeScalar(const char16_t* in, const char16_t* until, const char16_t* end, char* out);
DecodeStep DecodeScalar(const unsigned char* in, const unsigned char* until,
                        const unsigned char* end, char16_t* out);
EncodeStep EncodeAvx512(const char16_t* in, const char16_t* end, char* out);
DecodeStep DecodeAvx512(const unsigned char* in, const unsigned char* end, char16_t* out);

// Narrows the ASCII at the start of [in, end) into out and returns where it ended. It may write
// past that point, but never past the room that [in, end) has in out.
const char16_t* NarrowAsciiPrefix(const char16_t* in, const char16_t* end, char* out);
const char16_t* NarrowAsciiPrefixAvx512(const char16_t* in, const char16_t* end, char* out);

}  // namespace utf8_paths
