#pragma once

#include <openssl/bio.h>

// A socket BIO in all but its writes, which never raise SIGPIPE, and its reads, which say the
// end as OpenSSL's own socket does.
const BIO_METHOD* SocketWithoutSignals();
