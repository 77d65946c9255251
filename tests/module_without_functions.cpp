// A TLS module of this build whose entry point gives nothing: the run must say so rather than fail
// without a reason.
#include "net/module_stamp.h"
#include "tls/interface.h"

extern "C" __attribute__((visibility("default")))
const KelvaroModuleStamp kelvaro_module_stamp = {KELVARO_TLS_INTERFACE, sizeof(KelvaroTlsApi)};

extern "C" __attribute__((visibility("default"))) const KelvaroTlsApi* kelvaro_tls_api(void) {
    return nullptr;
}
