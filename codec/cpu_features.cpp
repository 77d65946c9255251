#include "codec/cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

#if defined(__x86_64__)
bool Bit(unsigned int iRegister, int iBit) {
    return ((iRegister >> iBit) & 1u) != 0;
}

// The register states the system saves on a switch, which an instruction set is of use only with.
unsigned long long SavedStates() {
    unsigned int iLow = 0;
    unsigned int iHigh = 0;
    __asm__("xgetbv" : "=a"(iLow), "=d"(iHigh) : "c"(0));
    return (static_cast<unsigned long long>(iHigh) << 32) | iLow;
}
#endif

}  // namespace

CpuFeatures ReadCpuFeatures() {
    CpuFeatures features;
#if defined(__x86_64__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
    features.popcnt = Bit(ecx, 23);
    // SSE, AVX and the three AVX-512 states (opmask, the upper halves, the upper registers).
    constexpr unsigned long long kAvx512States = 0xE6;
    const bool bAvx512Saved =
        Bit(ecx, 27) && (SavedStates() & kAvx512States) == kAvx512States;  // OSXSAVE first
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return features;
    features.bmi2 = Bit(ebx, 8);
    features.avx512f = bAvx512Saved && Bit(ebx, 16);
    features.avx512bw = bAvx512Saved && Bit(ebx, 30);
    features.avx512vl = bAvx512Saved && Bit(ebx, 31);
    features.avx512vbmi2 = bAvx512Saved && Bit(ecx, 6);
#endif
    return features;
}
