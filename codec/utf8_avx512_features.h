#pragma once

// The instruction sets the AVX-512 loops are compiled for, in one list, so that the check that
// chooses them at run time can never ask for less than the compiler was allowed to use.
// FIRST(name) is applied to the first and NEXT(name) to each after it, so that they can be joined.
#define UTF8_AVX512_FEATURES(FIRST, NEXT) \
    FIRST(avx512f) NEXT(avx512bw) NEXT(avx512vl) NEXT(avx512vbmi2) NEXT(popcnt) NEXT(bmi2)

// "avx512f,avx512bw,...", for __attribute__((target(...))).
#define UTF8_AVX512_TARGET_FIRST(name) #name
#define UTF8_AVX512_TARGET_NEXT(name) "," #name
#define UTF8_AVX512_TARGET UTF8_AVX512_FEATURES(UTF8_AVX512_TARGET_FIRST, UTF8_AVX512_TARGET_NEXT)

// Whether the CpuFeatures given (codec/cpu_features.h) have every one of them.
#define UTF8_AVX512_SUPPORTS_FIRST(name) features.name
#define UTF8_AVX512_SUPPORTS_NEXT(name) &&features.name
#define UTF8_AVX512_SUPPORTED_BY(given)                                                     \
    ([](const CpuFeatures& features) {                                                      \
        return UTF8_AVX512_FEATURES(UTF8_AVX512_SUPPORTS_FIRST, UTF8_AVX512_SUPPORTS_NEXT); \
    }(given))
