#pragma once

#include <string>

#include "net/tls_session.h"
#include "tls/interface.h"

// The TLS module's calls, loaded the first time TLS is asked for; null, with why in failure, when
// the module cannot be loaded. A plain run never gets here, so never maps OpenSSL.
const KelvaroTlsApi* TlsModule(TlsFailure& failure);
