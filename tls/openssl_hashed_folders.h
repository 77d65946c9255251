#pragma once

// The folders of trusted certificates named by their subjects' hashes (SSL_CERT_DIR's, or the
// system's), looked in as OpenSSL's own lookup does, only for the files a check needs, but with
// each file opened as a trust file is: a FIFO planted under a hash's name would otherwise hold
// the run before the handshake's limit began.

#include "tls/openssl_session.h"

// Adds the folders' lookup to the session's store; false when memory ran out.
bool LookInHashedFolders(KelvaroTls& session, const char* sFolders);
