#pragma once

// Whether OpenSSL failed to allocate: it does not always say so in its error queue (a key whose
// size could not be read passes for one too weak), so the module hands it allocation functions
// that remember a failure.

// Forgets any failure, as a session starts.
void ForgetAllocationFailure();
// Whether an allocation of OpenSSL's failed since.
bool AllocationFailed();
// Says that memory ran out where the module's own C++ could not allocate.
void NoteAllocationFailure();

// Runs a callback of OpenSSL's: nothing thrown may unwind through OpenSSL's C, so memory that ran
// out in the callback's C++ is noted as OpenSSL's own would be, and iFailed returned.
template <typename Call>
int WithoutExceptions(int iFailed, Call call) noexcept {
    try {
        return call();
    } catch (...) {
        NoteAllocationFailure();
        return iFailed;
    }
}
