// A TLS module whose entry point gives nothing, as a module built for another version might:
// the run must say so rather than fail without a reason.
extern "C" __attribute__((visibility("default"))) const void* kelvaro_tls_api(void) {
    return nullptr;
}
