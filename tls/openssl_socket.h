#pragma once

#include <openssl/bio.h>

// A socket BIO in all but its writes, which never raise SIGPIPE, and its reads, which say the
// end as OpenSSL's own socket does and take no more than the session's input budget (the BIO's
// app data is its KelvaroTls). Null when memory ran out.
const BIO_METHOD* SocketWithoutSignals();
