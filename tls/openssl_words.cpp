#include "tls/openssl_words.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cstdio>
#include <ctime>
#include <new>

#include "codec/escapes.h"
#include "tls/openssl_certificate_facts.h"
#include "tls/openssl_offer.h"
#include "words/say.h"

using words::Say;
using words::ToTranslate;

namespace {

// With the time of day, in UTC: a certificate that expired this morning is not valid "until
// today".
std::string Date(const ASN1_TIME* time) {
    struct tm when {};
    if (ASN1_TIME_to_tm(time, &when) != 1) return Say("an unknown date");
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &when);
    return date;
}

std::string AddressText(const ASN1_OCTET_STRING* address) {
    char text[INET6_ADDRSTRLEN] = "?";
    const int iLength = ASN1_STRING_length(address);
    if (iLength == 4 || iLength == 16) {
        inet_ntop(iLength == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(address), text,
                  sizeof text);
    }
    return text;
}

std::string StringOf(const ASN1_STRING* text) {
    return WithUnprintableEscaped({reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                                   static_cast<std::size_t>(ASN1_STRING_length(text))});
}

// The names and addresses a certificate is for, as its subject's alternative names give them,
// empty when it has none.
std::string ForWhom(X509* certificate) {
    std::string sFor;
    const auto add = [&sFor](const std::string& sOne) {
        sFor += (sFor.empty() ? "" : ", ") + sOne;
    };
    auto* const names = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type == GEN_DNS) {
            add(StringOf(name->d.dNSName));
        } else if (name->type == GEN_IPADD) {
            add(AddressText(name->d.iPAddress));
        }
    }
    GENERAL_NAMES_free(names);
    return sFor;
}

// Whom a certificate that does not match is for. Its subject's common name is never taken for
// a name, so one that has nothing else names nothing.
std::string WhomFor(X509* certificate) {
    if (const std::string sFor = ForWhom(certificate); !sFor.empty()) {
        return Say("the certificate is for %1", {sFor});
    }
    return Say(
        "the certificate names no host or address (only its subject, %1, which is never "
        "checked)",
        {NameOf(X509_get_subject_name(certificate))});
}

// Which certificate of the chain a finding is on: the service's own, or one above it by its
// subject.
std::string WhichCertificate(const KelvaroTls& session) {
    X509* const certificate = session.failedCertificate;
    if (session.iVerifyDepth == 0) return Say("the service's certificate");
    const bool bRoot = (X509_get_extension_flags(certificate) & EXFLAG_SS) != 0;
    const std::string sSubject = NameOf(X509_get_subject_name(certificate));
    return bRoot ? Say("the root %1", {sSubject}) : Say("the intermediate %1", {sSubject});
}

// What the check found, on which certificate, named and dated: OpenSSL's own words name only
// the kind of failure.
std::string CheckFailure(const KelvaroTls& session) {
    X509* const certificate = session.failedCertificate;
    const std::string sKind = X509_verify_cert_error_string(session.iVerifyError);
    if (certificate == nullptr) return sKind;
    // A certificate OpenSSL could not read whole fails for whatever it lacked as a result (its
    // issuer, most often): that it could not be read is what to say.
    if ((X509_get_extension_flags(certificate) & EXFLAG_INVALID) != 0) {
        return Say(
            "%1 cannot be read: it holds an extension that is not well formed, or one "
            "twice (%2)",
            {WhichCertificate(session), sKind});
    }
    switch (session.iVerifyError) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return Say("%1 on %2 (%3)",
                       {sKind, Date(X509_get0_notAfter(certificate)), WhichCertificate(session)});
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return Say("%1: valid from %2 (%3)",
                       {sKind, Date(X509_get0_notBefore(certificate)), WhichCertificate(session)});
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return Say("%1: %2, not %3", {sKind, WhomFor(certificate), session.sName});
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            return Say("%1 (%2, which is not trusted)", {sKind, WhichCertificate(session)});
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            if (const std::string sFor = ForWhom(certificate); !sFor.empty()) {
                return Say("%1 for %2", {sKind, sFor});
            }
            return Say("%1 of %2", {sKind, NameOf(X509_get_subject_name(certificate))});
        default:
            if (session.iVerifyDepth == 0) {
                return Say("%1 (issued by %2)", {sKind, NameOf(X509_get_issuer_name(certificate))});
            }
            return Say("%1 (%2, issued by %3)", {sKind, WhichCertificate(session),
                                                 NameOf(X509_get_issuer_name(certificate))});
    }
}

// What OpenSSL says of bytes that are no TLS record: a greeting or an answer in plain text.

std::string Fingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int iLength = 0;
    X509_digest(certificate, EVP_sha256(), digest, &iLength);
    std::string sFingerprint;
    char hex[4];
    for (unsigned int i = 0; i < iLength; ++i) {
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : ":%02X", digest[i]);
        sFingerprint += hex;
    }
    return sFingerprint;
}

}  // namespace

// As RFC 2253 writes a name, its own escaping keeping a comma or a slash inside a value from
// passing for another attribute; letters beyond ASCII stay UTF-8. What is unprintable is escaped
// here, in the name whole, before the name is put into any line.
std::string NameOf(const X509_NAME* name) {
    BIO* const text = BIO_new(BIO_s_mem());
    if (text == nullptr) throw std::bad_alloc();
    X509_NAME_print_ex(text, name, 0,
                       (XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) | ASN1_STRFLGS_UTF8_CONVERT);
    char* bytes = nullptr;
    const long iLength = BIO_get_mem_data(text, &bytes);
    std::string sName(bytes != nullptr ? bytes : "",
                      iLength > 0 ? static_cast<std::size_t>(iLength) : 0);
    BIO_free(text);
    return sName.empty() ? Say("an empty name") : WithUnprintableEscaped(sName);
}

bool IsPlainText(unsigned long error) {
    const int reason = ERR_GET_REASON(error);
    return reason == SSL_R_WRONG_VERSION_NUMBER || reason == SSL_R_UNEXPECTED_MESSAGE ||
           reason == SSL_R_PACKET_LENGTH_TOO_LONG || reason == SSL_R_RECORD_LENGTH_MISMATCH ||
           reason == SSL_R_HTTP_REQUEST;
}

// What a service's alert says of the client certificate it was sent, in words; null for an
// alert that is not about it.
const char* RefusalOfTheClientCertificate(int reason) {
    switch (reason) {
        case SSL_R_TLSV1_ALERT_UNKNOWN_CA:
            return ToTranslate("it does not know its issuer");
        case SSL_R_SSLV3_ALERT_BAD_CERTIFICATE:
            return ToTranslate("it finds it bad");
        case SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED:
            return ToTranslate("it has expired");
        case SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED:
            return ToTranslate("it has been revoked");
        case SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE:
            return ToTranslate("it does not take a certificate of that kind");
        case SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN:
            return ToTranslate("it could not accept it");
        case SSL_R_TLSV1_ALERT_ACCESS_DENIED:
            return ToTranslate("it does not let that certificate in");
        case SSL_R_TLSV1_ALERT_DECRYPT_ERROR:
            return ToTranslate("the signature made with its key did not verify");
        default:
            return nullptr;
    }
}

std::string WhyFailed(const KelvaroTls& session, unsigned long queued) {
    if (session.iVerifyError != X509_V_OK) {
        // A trust file that was refused may be why the chain could not be completed.
        if (session.sRefusedTrust.empty()) return CheckFailure(session);
        return CheckFailure(session) + "; " + session.sRefusedTrust;
    }
    const int reason = ERR_GET_REASON(queued);
    if (queued == 0 || reason == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        return session.bHandshakeDone ? Say("the service closed the connection")
                                      : Say("the service closed the connection in the handshake");
    }
    const char* const sReason = ERR_reason_error_string(queued);
    const std::string sOpenSsl = sReason != nullptr ? sReason : Say("TLS failed");
    if (IsPlainText(queued)) return Say("the service did not answer in TLS (%1)", {sOpenSsl});
    const std::string sSent = ClientCertificateOf(session);
    if (const char* const sMeaning = RefusalOfTheClientCertificate(reason);
        sMeaning != nullptr && !sSent.empty()) {
        return Say("the service refused the client certificate %1: %2 (%3)",
                   {sSent, Say(sMeaning), sOpenSsl});
    }
    if (reason == SSL_R_EXCESSIVE_MESSAGE_SIZE && !session.bHandshakeDone) {
        return Say(
            "the service's certificates are larger than the %1 KiB a handshake message may "
            "hold (%2)",
            {std::to_string(SSL_get_max_cert_list(session.ssl) / 1024), sOpenSsl});
    }
    // What a service that wants a client certificate answers varies, a bare "handshake failure"
    // under TLS 1.2 among them; that it asked says why.
    if (session.bCertificateAsked) {
        return Say("the service asks for a client certificate, and none is given (%1)", {sOpenSsl});
    }
    return sOpenSsl;
}

std::string VersionOf(const SSL* ssl) {
    std::string sVersion = SSL_get_version(ssl);  // "TLSv1.3", and "TLSv1" for TLS 1.0
    if (sVersion == "TLSv1") return "TLS 1.0";
    if (sVersion.starts_with("TLSv")) sVersion = "TLS " + sVersion.substr(4);
    return sVersion;
}

std::string ChainOf(const KelvaroTls& session) {
    const STACK_OF(X509)* const chain = SSL_get_peer_cert_chain(session.ssl);
    const int iCount = chain != nullptr ? sk_X509_num(chain) : 0;
    std::string sChain;
    for (int i = 0; i < iCount; ++i) {
        X509* const certificate = sk_X509_value(chain, i);
        const std::string sNames = ForWhom(certificate);
        if (i > 0) sChain += '\n';
        sChain +=
            Say("certificate %1 of %2: subject %3", {std::to_string(i + 1), std::to_string(iCount),
                                                     NameOf(X509_get_subject_name(certificate))});
        sChain += Say("\n  issuer %1", {NameOf(X509_get_issuer_name(certificate))});
        sChain += Say("\n  valid from %1 to %2", {Date(X509_get0_notBefore(certificate)),
                                                  Date(X509_get0_notAfter(certificate))});
        sChain += Say("\n  names %1", {sNames.empty() ? Say("none") : sNames});
        sChain += Say("\n  serial %1", {SerialOf(certificate)});
        sChain += IsAuthority(certificate) ? Say("\n  key %1, signed with %2, a CA",
                                                 {KeyOf(certificate), SignatureOf(certificate)})
                                           : Say("\n  key %1, signed with %2, not a CA",
                                                 {KeyOf(certificate), SignatureOf(certificate)});
        sChain += "\n  SHA-256 " + Fingerprint(certificate);
    }
    if (const std::string sAnchor = AnchorOf(session); !sAnchor.empty()) {
        sChain += Say("\nchain completed by %1, trusted here", {sAnchor});
    }
    return sChain;
}

std::string ClientCertificateOf(const KelvaroTls& session) {
    X509* const certificate = SSL_get_certificate(session.ssl);
    if (!session.bCertificateSent || certificate == nullptr) return {};
    return NameOf(X509_get_subject_name(certificate));
}

std::string AgreedOf(const KelvaroTls& session) {
    std::string sAgreed = VersionOf(session.ssl) + ", " + SSL_get_cipher_name(session.ssl);
    if (X509* const certificate = SSL_get1_peer_certificate(session.ssl)) {
        sAgreed +=
            Say("\nsubject %1\nissuer %2\nvalid until %3",
                {NameOf(X509_get_subject_name(certificate)),
                 NameOf(X509_get_issuer_name(certificate)), Date(X509_get0_notAfter(certificate))});
        sAgreed += "\nSHA-256 " + Fingerprint(certificate);
        X509_free(certificate);
    }
    sAgreed += session.bCheck
                   ? (session.bStrict ? Say("\ncertificate checked")
                                      : Say("\ncertificate checked without the strict rules"))
                   : Say("\ncertificate not checked");
    if (const std::string sAlpn = AlpnAgreed(session.ssl, session.sAlpnOffered); !sAlpn.empty()) {
        sAgreed += "\n" + sAlpn;
    }
    if (X509* const mine = SSL_get_certificate(session.ssl)) {
        const std::string sMine = NameOf(X509_get_subject_name(mine));
        sAgreed += session.bCertificateSent ? Say("\nclient certificate %1 sent", {sMine})
                                            : Say("\nclient certificate %1 not asked for", {sMine});
    }
    return sAgreed;
}
