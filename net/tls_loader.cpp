#include "net/tls_loader.h"

#include <dlfcn.h>

#include <cerrno>

#include "net/module_stamp.h"
#include "net/program_module.h"
#include "words/say.h"

namespace {

struct Loaded {
    const KelvaroTlsApi* api = nullptr;
    std::string sWhy;
    bool bNoMemory = false;
};

// What this program's TLS module says of itself; what another build's says differs.
constexpr KelvaroModuleStamp kTlsStamp = {KELVARO_TLS_INTERFACE, sizeof(KelvaroTlsApi)};

Loaded Load() {
    Loaded loaded;
    if (!KELVARO_HAS_TLS) {
        loaded.sWhy = words::Say("this build has none");
        return loaded;
    }
    void* const module =
        OpenProgramModule(KELVARO_TLS_MODULE_NAME, kTlsStamp, loaded.sWhy, loaded.bNoMemory);
    if (module == nullptr) return loaded;
    using Entry = const KelvaroTlsApi* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, "kelvaro_tls_api"));
    if (entry == nullptr) {
        loaded.sWhy = dlerror();
        return loaded;
    }
    loaded.api = entry();
    if (loaded.api == nullptr) {
        loaded.sWhy =
            words::Say("%1 gave no functions (kelvaro_tls_api)", {KELVARO_TLS_MODULE_NAME});
    }
    return loaded;
}

}  // namespace

// Kept once loaded; a load that failed is tried again by the next session, as memory that ran
// out may be there by then.
const KelvaroTlsApi* TlsModule(TlsFailure& failure) {
    static const KelvaroTlsApi* api = nullptr;
    if (api != nullptr) return api;
    const Loaded loaded = Load();
    api = loaded.api;
    if (api == nullptr) {
        failure = {.sWords = words::Say("TLS is not available: %1", {loaded.sWhy}),
                   .iSystemError = loaded.bNoMemory ? ENOMEM : 0};
    }
    return api;
}
