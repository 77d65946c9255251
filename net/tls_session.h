#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/host_text.h"
#include "net/io_result.h"
#include "net/secret_text.h"
#include "tls/interface.h"

// What TLS a connection is asked to use.
struct TlsOptions {
    bool bUse = false;
    // The name to check the certificate against and to send as SNI; when empty, the host the
    // connection goes to: its name, or its address, checked against the certificate's IP
    // entries and never sent.
    std::string sName = {};
    bool bCheck = true;
    std::string sTrustFile = {};  // PEM certificates trusted besides the system's
    // The client certificate (its chain after it, and its key unless sKeyFile has it), as PEM;
    // empty for none.
    std::string sCertificateFile = {};
    std::string sKeyFile = {};
    SecretText sPassphrase = {};  // what opens an encrypted key; empty for none
    bool bStrict = true;          // with the rules of RFC 5280 only the strict check adds
    // The versions offered, as the protocol numbers them (0x0301 TLS 1.0 … 0x0304 TLS 1.3); 0
    // for the defaults: TLS 1.2 and up.
    int iMinVersion = 0;
    int iMaxVersion = 0;
    std::string sCiphers = {};  // up to TLS 1.2, in OpenSSL's syntax; empty for its own
    std::string sTls13Ciphers = {};
    std::string sAlpn = {};  // the application protocols offered, parted by commas
};

// Why TLS failed: to start, in the handshake, or in a session.
struct TlsFailure {
    std::string sWords = {};
    int iSystemError = 0;  // the errno when the system failed rather than TLS; ENOMEM for memory
    // The service's certificate did not pass the check, which trusting it (or skipping the
    // check) would mend.
    bool bCertificateRefused = false;
    bool bPlainAnswer = false;  // the handshake was answered in plain text
    int iRefusedFor = 0;        // with bCertificateRefused: a KelvaroTlsRefusedFor

    bool MemoryRanOut() const { return iSystemError == ENOMEM; }
};

// A TLS client session on a connected socket, as the socket drives it through the module.
class TlsSession {
  public:
    // Memory that ran out is kFailed, with ENOMEM in Failure().
    using Result = IoResult;

    // A session on fd for a connection to host; null, with why in failure, when TLS cannot be
    // had.
    static std::unique_ptr<TlsSession> Start(int fd, const TlsOptions& options,
                                             const HostText& host, TlsFailure& failure);
    // Whether the client's key (or PKCS#12 file) needs a passphrase that options do not give: to
    // be asked for before connecting. False when there is no such key, or the module cannot be
    // loaded (which Start then says).
    static bool ClientKeyLocked(const TlsOptions& options);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    Result Handshake();
    // Appends what the session has to input, record after record until it has no more: one TLS
    // record is at most 16 KiB, and a block means the same as without TLS. Past iMost bytes it
    // reads only what OpenSSL holds decrypted already (the rest of a record), which the socket
    // would never say is there.
    // kDone when anything was read; an end met behind it is then kept in EndAfterData and
    // returned by every later call.
    Result Read(std::string& input, std::size_t iMost);
    std::optional<Result> EndAfterData() const { return endAfterData_; }
    // Writes what the session takes of bytes; iWritten says how much.
    Result Write(std::string_view bytes, std::size_t& iWritten);
    // Tells the service once that nothing more will be sent: kDone once the alert is with the
    // socket (or nobody is left to tell), kWantWrite to be asked again once it is writable.
    Result CloseNotify();

    // Why the last call that came to kFailed did.
    TlsFailure Failure() const;
    // "TLS 1.3, TLS_AES_256_GCM_SHA384", then a line each for "subject …", "issuer …", "valid
    // until …", "SHA-256 …" and "certificate checked" (or not checked); and "TLS 1.3".
    std::string Agreed() const;
    // "certificate 1 of 2: subject …", then set in: "issuer …", "valid from … to …", "names …",
    // "SHA-256 …"; and so for each certificate the service sent.
    std::string Chain() const;
    // The certificates the service sent, as PEM.
    std::string ChainPem() const;
    // The subject of the client certificate the session sent; empty when it sent none.
    std::string ClientCertificate() const;
    std::string Version() const;
    bool Checked() const { return bCheck_; }

  private:
    TlsSession(const KelvaroTlsApi& api, KelvaroTls* session, bool bCheck)
        : api_(api), session_(session), bCheck_(bCheck) {}

    const KelvaroTlsApi& api_;
    KelvaroTls* const session_;
    const bool bCheck_;
    std::optional<Result> endAfterData_;
};
