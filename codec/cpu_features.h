#pragma once

// What the processor and the system offer of the instruction sets the codec's fast loops use,
// read when first asked. The compiler's own check (__builtin_cpu_supports) reads every feature in
// a constructor that runs at every start, batch mode's included, which never converts a byte: in a
// virtual machine each CPUID it makes is a trip to the hypervisor, together about 50 us of a run.
struct CpuFeatures {
    bool avx512f = false;
    bool avx512bw = false;
    bool avx512vl = false;
    bool avx512vbmi2 = false;
    bool popcnt = false;
    bool bmi2 = false;
};

// The features, each only where the system also saves the registers it uses.
CpuFeatures ReadCpuFeatures();
