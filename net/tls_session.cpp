/*
 * Opens a TLS client session on a connected socket and drives it through a table of functions that
 * a loaded module supplies. Start settles which name or address the certificate must match, passes
 * the settings on as C strings and wraps the session pointer it gets back, which the destructor
 * returns to the module. The calls between them hand that pointer to the table and turn its status
 * codes, failure records and character buffers into C++ types. Read also keeps state of its own:
 * an end or failure met behind data is remembered and answers all later reads.
 */
#include "net/tls_session.h"

#include "net/host_text.h"
#include "net/tls_loader.h"
#include "words/say.h"

namespace {

// A status with no case of its own counts as a failure, so a caller never takes an unexpected
// number for progress.
TlsSession::Result ResultOf(int status) {
    switch (status) {
        case KELVARO_TLS_DONE:
            return TlsSession::Result::kDone;
        case KELVARO_TLS_WANT_READ:
            return TlsSession::Result::kWantRead;
        case KELVARO_TLS_WANT_WRITE:
            return TlsSession::Result::kWantWrite;
        case KELVARO_TLS_CLOSED:
            return TlsSession::Result::kClosed;
        case KELVARO_TLS_EOF:
            return TlsSession::Result::kEndedWithoutCloseNotify;
        default:
            return TlsSession::Result::kFailed;
    }
}

// Words from the module, which writes them into a buffer of ours.
template <std::size_t kRoom = 1024, typename Call>
std::string Words(Call call) {
    // The buffer starts as zeros and the text is cut at the first of them, so a call that writes
    // nothing gives an empty string.
    std::string sWords(kRoom, '\0');
    call(sWords.data(), sWords.size());
    sWords.resize(sWords.find('\0'));
    return sWords;
}

// The words end up in a std::string of the result's own, so they outlive the module's record,
// which the callers keep on their stack.
TlsFailure FailureOf(const KelvaroTlsFailure& told) {
    return {.sWords = told.sWords,
            .iSystemError = told.iSystemError,
            .bCertificateRefused = told.bCertificateRefused != 0,
            .bPlainAnswer = told.bPlainAnswer != 0,
            .iRefusedFor = told.iRefusedFor};
}

}  // namespace

// failure is filled in on the paths that return null; after a success it says nothing about the
// session.
std::unique_ptr<TlsSession> TlsSession::Start(int fd, const TlsOptions& options,
                                              const HostText& host, TlsFailure& failure) {
    const KelvaroTlsApi* const api = TlsModule(failure);
    if (api == nullptr) return nullptr;
    // A name is checked and sent as SNI; an address is checked against the IP entries only.
    std::string sName = options.sName;
    std::string sAddress;
    // A name in the options wins over the host: with sName "a.test" and a host that is an address,
    // a.test is checked and sent, and sAddress stays empty.
    if (sName.empty() && host.kind == HostText::kName) sName = host.sHost;
    if (!sName.empty()) {
        const std::optional<std::string> sServerName = ServerName(sName);
        if (!sServerName) {
            failure = {.sWords = words::Say("%1 cannot be sent as the server's name (SNI): %2",
                                            {sName, words::Say(kServerNameRule)})};
            return nullptr;
        }
        // The form ServerName gives back replaces the text as typed, so the certificate check and
        // SNI work from the same name.
        sName = *sServerName;
    }
    // An IPv6 address may come in brackets, which are no part of it: "[::1]" has 5 characters, so
    // substr(1, 3) leaves "::1".
    if (sName.empty() && host.kind == HostText::kAddress) {
        sAddress =
            host.sHost.front() == '[' ? host.sHost.substr(1, host.sHost.size() - 2) : host.sHost;
    }
    // An unset option goes over as null, not as an empty string. The pointer looks into the string
    // it was given, so sName and sAddress must stay unchanged until api->Start returns.
    const auto given = [](const std::string& sText) {
        return sText.empty() ? nullptr : sText.c_str();
    };
    const KelvaroTlsSettings settings{.sServerName = given(sName),
                                      .sAddress = given(sAddress),
                                      .bCheck = options.bCheck ? 1 : 0,
                                      .sTrustFile = given(options.sTrustFile),
                                      .sCertificateFile = given(options.sCertificateFile),
                                      .sKeyFile = given(options.sKeyFile),
                                      .sPassphrase = given(options.sPassphrase.Text()),
                                      .bNotStrict = options.bStrict ? 0 : 1,
                                      .iMinVersion = options.iMinVersion,
                                      .iMaxVersion = options.iMaxVersion,
                                      .sCiphers = given(options.sCiphers),
                                      .sTls13Ciphers = given(options.sTls13Ciphers),
                                      .sAlpn = given(options.sAlpn)};
    KelvaroTlsFailure told{};
    KelvaroTls* const session = api->Start(fd, &settings, &told);
    if (session == nullptr) {
        failure = FailureOf(told);
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach, hence the plain new.
    return std::unique_ptr<TlsSession>(new TlsSession(*api, session, options.bCheck));
}

// The module is asked for only when there is a certificate file and no passphrase yet. Why it
// could not be had is dropped here, and an answer other than 1 counts as not locked.
bool TlsSession::ClientKeyLocked(const TlsOptions& options) {
    if (!options.bUse || options.sCertificateFile.empty() || !options.sPassphrase.Empty()) {
        return false;
    }
    TlsFailure failure;
    const KelvaroTlsApi* const api = TlsModule(failure);
    return api != nullptr &&
           api->ClientKeyLocked(options.sCertificateFile.c_str(),
                                options.sKeyFile.empty() ? nullptr : options.sKeyFile.c_str()) == 1;
}

// Start never wraps a null session and copying is deleted, so each session is ended exactly once.
TlsSession::~TlsSession() {
    api_.End(session_);
}

TlsSession::Result TlsSession::Handshake() {
    return ResultOf(api_.Handshake(session_));
}

TlsSession::Result TlsSession::Read(std::string& input, std::size_t iMost) {
    if (endAfterData_) return *endAfterData_;
    Result result = Result::kWantRead;
    std::size_t iRead = 0;
    // With iMost 10000 and a record of 16384 bytes, the first turn reads 10000; the 6384 still
    // pending then keep the loop going past iMost, with just that much room, until nothing is
    // pending.
    while (iRead < iMost || api_.Pending(session_) > 0) {
        int status = KELVARO_TLS_DONE;
        long got = -1;
        const std::size_t iHeld = input.size();
        const std::size_t iRoom = iRead < iMost ? iMost - iRead : api_.Pending(session_);
        // The room is not filled with zeros first, and the length returned is what input keeps: a
        // read that fails returns iHeld, which leaves the earlier bytes as they were.
        input.resize_and_overwrite(iHeld + iRoom, [&](char* bytes, std::size_t) {
            got = api_.Read(session_, bytes + iHeld, iRoom, &status);
            return iHeld + static_cast<std::size_t>(got > 0 ? got : 0);
        });
        if (got <= 0) {
            result = ResultOf(status);
            break;
        }
        iRead += static_cast<std::size_t>(got);
    }
    // With nothing read, the result goes straight to the caller and is not remembered, so the next
    // call asks the module again.
    if (iRead == 0) return result;
    // The session has ended or failed behind what it read: OpenSSL will not say so again.
    if (result != Result::kWantRead && result != Result::kWantWrite) endAfterData_ = result;
    return Result::kDone;
}

TlsSession::Result TlsSession::Write(std::string_view bytes, std::size_t& iWritten) {
    int status = KELVARO_TLS_DONE;
    const long written = api_.Write(session_, bytes.data(), bytes.size(), &status);
    // A negative count becomes 0, so the caller can advance by iWritten whatever the result is.
    iWritten = written > 0 ? static_cast<std::size_t>(written) : 0;
    return ResultOf(status);
}

TlsSession::Result TlsSession::CloseNotify() {
    return ResultOf(api_.CloseNotify(session_));
}

TlsFailure TlsSession::Failure() const {
    KelvaroTlsFailure told{};
    api_.Failure(session_, &told);
    return FailureOf(told);
}

std::string TlsSession::Agreed() const {
    return Words([this](char* sOut, std::size_t iSize) { api_.Agreed(session_, sOut, iSize); });
}

// A chain of several certificates, each with its names, is longer than any other words.
std::string TlsSession::Chain() const {
    return Words<64 * 1024>(
        [this](char* sOut, std::size_t iSize) { api_.Chain(session_, sOut, iSize); });
}

// As many certificates as OpenSSL takes from a service, 100 KiB of them, as PEM.
std::string TlsSession::ChainPem() const {
    return Words<256 * 1024>(
        [this](char* sOut, std::size_t iSize) { api_.ChainPem(session_, sOut, iSize); });
}

std::string TlsSession::ClientCertificate() const {
    return Words(
        [this](char* sOut, std::size_t iSize) { api_.ClientCertificate(session_, sOut, iSize); });
}

std::string TlsSession::Version() const {
    return Words([this](char* sOut, std::size_t iSize) { api_.Version(session_, sOut, iSize); });
}
