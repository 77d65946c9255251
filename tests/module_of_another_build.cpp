// A TLS module built for another interface, as one an upgrade leaves beside a program still
// running: its stamp says so, and if its entry is ever called it ends the run with a status of
// its own. An old module with no stamp at all is built from this file too.
#include <cstdio>
#include <cstdlib>

#include "net/module_stamp.h"

#ifdef WITH_STAMP
extern "C" __attribute__((visibility("default")))
const KelvaroModuleStamp kelvaro_module_stamp = {"tls-of-another-build", 8};
#endif

extern "C" __attribute__((visibility("default"))) const void* kelvaro_tls_api(void) {
    std::puts("a module of another build was called");
    std::exit(42);
}
