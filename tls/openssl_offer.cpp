/*
 * Turns the user's settings into what an SSL_CTX will offer and, once the handshake is over, puts
 * the ALPN outcome into words. SetTheOffer takes versions, then ciphers, then protocols, and stops
 * at the first that is refused; what was set before that stays on the context. A null string
 * leaves OpenSSL's default.
 */
#include "tls/openssl_offer.h"
#include "words/say.h"

#include <string_view>

namespace {

// "h2,http/1.1" as ALPN's wire format: each protocol after its length in one byte.
bool WireFormat(std::string_view sList, std::string& wire) {
    // "h2,http/1.1" becomes 12 bytes: 2, "h2", 8, "http/1.1". An empty name before a comma is
    // refused, as is one whose length does not fit the single byte.
    for (std::string_view sRest = sList; !sRest.empty();) {
        const std::size_t iComma = sRest.find(',');
        const std::string_view sOne = sRest.substr(0, iComma);
        if (sOne.empty() || sOne.size() > 255) return false;
        wire += static_cast<char>(sOne.size());
        wire += sOne;
        sRest = iComma == std::string_view::npos ? std::string_view() : sRest.substr(iComma + 1);
    }
    return !wire.empty();
}

bool SetVersions(SSL_CTX* context, const KelvaroTlsSettings& settings) {
    // A minimum of 0 means none was asked for, and TLS 1.2 is then the floor.
    const int iMin = settings.iMinVersion != 0 ? settings.iMinVersion : TLS1_2_VERSION;
    // OpenSSL 3 allows TLS 1.0 and 1.1 at security level 0 alone: lowered for this session
    // only, and only when they were asked for.
    if (iMin < TLS1_2_VERSION) SSL_CTX_set_security_level(context, 0);
    // OpenSSL takes a maximum of 0 as the highest version it supports.
    return SSL_CTX_set_min_proto_version(context, iMin) == 1 &&
           SSL_CTX_set_max_proto_version(context, settings.iMaxVersion) == 1;
}

}  // namespace

bool SetTheOffer(SSL_CTX* context, const KelvaroTlsSettings& settings, std::string& sWhy) {
    if (!SetVersions(context, settings)) {
        sWhy = words::Say("cannot offer the TLS versions asked for");
        return false;
    }
    // This list governs TLS 1.2 and below only; the 1.3 suites have a call of their own.
    if (settings.sCiphers != nullptr && SSL_CTX_set_cipher_list(context, settings.sCiphers) != 1) {
        sWhy = words::Say("no cipher in %1 is known to OpenSSL", {settings.sCiphers});
        return false;
    }
    if (settings.sTls13Ciphers != nullptr &&
        SSL_CTX_set_ciphersuites(context, settings.sTls13Ciphers) != 1) {
        sWhy = words::Say("no TLS 1.3 cipher suite in %1 is known to OpenSSL",
                          {settings.sTls13Ciphers});
        return false;
    }
    if (settings.sAlpn == nullptr) return true;
    std::string wire;
    if (!WireFormat(settings.sAlpn, wire)) {
        sWhy = words::Say("cannot offer %1: each protocol is 1 to 255 bytes, parted by commas",
                          {settings.sAlpn});
        return false;
    }
    // 0 is success here, unlike OpenSSL's other calls.
    return SSL_CTX_set_alpn_protos(context, reinterpret_cast<const unsigned char*>(wire.data()),
                                   static_cast<unsigned int>(wire.size())) == 0;
}

std::string AlpnAgreed(const SSL* ssl, const std::string& sOffered) {
    if (sOffered.empty()) return {};
    const unsigned char* sAgreed = nullptr;
    unsigned int iLength = 0;
    // The bytes belong to the SSL object and have no terminating NUL, so the text is built from
    // the length.
    SSL_get0_alpn_selected(ssl, &sAgreed, &iLength);
    if (iLength == 0) return words::Say("ALPN: the service agreed on none of %1", {sOffered});
    return "ALPN " + std::string(reinterpret_cast<const char*>(sAgreed), iLength);
}
