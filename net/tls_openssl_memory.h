#pragma once

// Whether OpenSSL failed to allocate: it does not always say so in its error queue (a key whose
// size could not be read passes for one too weak), so the module hands it allocation functions
// that remember a failure.

// Forgets any failure, as a session starts.
void ForgetAllocationFailure();
// Whether an allocation of OpenSSL's failed since.
bool AllocationFailed();
