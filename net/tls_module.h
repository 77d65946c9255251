#pragma once

#include <string>

#include "net/tls_interface.h"

// The TLS module's calls, loaded the first time TLS is asked for; null, with why in sWhy (and
// bNoMemory when memory ran out), when the module cannot be loaded. A plain run never gets here,
// so never maps OpenSSL.
const KelvaroTlsApi* TlsModule(std::string& sWhy, bool& bNoMemory);
