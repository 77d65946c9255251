#pragma once

// What a session trusts and how its certificate is checked.

#include <string>

#include "tls/interface.h"
#include "tls/openssl_session.h"

// The certificates the session's context trusts; false, with why in sWhy, when -f's file cannot
// be used.
bool LoadTrust(KelvaroTls& session, const KelvaroTlsSettings& settings, std::string& sWhy);
// The check of the session's certificate: its chain, its name or address, its dates; false when
// memory ran out.
bool SetCheck(KelvaroTls& session, const KelvaroTlsSettings& settings);
