/*
 * Turns what OpenSSL holds about a certificate or a session into text fit to show. SerialOf, KeyOf
 * and SignatureOf answer with a placeholder such as "?" or "unknown" when OpenSSL has nothing to
 * give, while AnchorOf and ChainPemOf answer with an empty string. Certificates, keys and chains
 * are borrowed from the caller's certificate or session, so only the BIGNUM and the memory BIO
 * made here are freed here.
 */
#include "tls/openssl_certificate_facts.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "tls/openssl_words.h"

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// "prime256v1" as NIST names it, "P-256", where it has a NIST name.
std::string CurveOf(const EVP_PKEY* key) {
    char sGroup[64] = {};
    if (EVP_PKEY_get_group_name(key, sGroup, sizeof sGroup, nullptr) != 1) return "EC";
    // A name OBJ_sn2nid does not know becomes nid 0, which has no NIST name either, so the group
    // name itself is shown: "EC secp256k1" beside "EC P-256".
    const char* const sNist = EC_curve_nid2nist(OBJ_sn2nid(sGroup));
    return std::string("EC ") + (sNist != nullptr ? sNist : sGroup);
}

}  // namespace

std::string SerialOf(X509* certificate) {
    BIGNUM* const serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
    if (serial == nullptr) return "?";
    const int iBytes = BN_num_bytes(serial);
    std::string sBytes(static_cast<std::size_t>(iBytes), '\0');
    BN_bn2bin(serial, reinterpret_cast<unsigned char*>(sBytes.data()));
    BN_free(serial);
    // Zero takes no bytes at all in a BIGNUM, so the loop below would give an empty text for it.
    if (sBytes.empty()) return "00";
    std::string sSerial;
    // Room for a colon, two digits and the terminator. The bytes 4A 3B give "4A", then ":3B".
    // Without the cast to unsigned char, a byte such as A1 could be widened as a negative number
    // and lose its last digits to the buffer's size.
    char hex[4];
    for (std::size_t i = 0; i < sBytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : ":%02X",
                      static_cast<unsigned char>(sBytes[i]));
        sSerial += hex;
    }
    return sSerial;
}

std::string KeyOf(X509* certificate) {
    const EVP_PKEY* const key = X509_get0_pubkey(certificate);
    if (key == nullptr) return "unknown";
    switch (EVP_PKEY_get_base_id(key)) {
        case EVP_PKEY_RSA:
        case EVP_PKEY_RSA_PSS:
            return "RSA " + std::to_string(EVP_PKEY_get_bits(key));
        case EVP_PKEY_EC:
            return CurveOf(key);
        case EVP_PKEY_ED25519:
            return "Ed25519";
        case EVP_PKEY_ED448:
            return "Ed448";
        case EVP_PKEY_DSA:
            return "DSA " + std::to_string(EVP_PKEY_get_bits(key));
        default:
            return EVP_PKEY_get0_type_name(key) != nullptr ? EVP_PKEY_get0_type_name(key)
                                                           : "unknown";
    }
}

std::string SignatureOf(X509* certificate) {
    const char* const sName = OBJ_nid2ln(X509_get_signature_nid(certificate));
    return sName != nullptr ? sName : "unknown";
}

bool IsAuthority(X509* certificate) {
    // OpenSSL has several positive answers, not just 1: a self-signed version 1 certificate gives
    // 3 and counts as an authority too.
    return X509_check_ca(certificate) > 0;
}

std::string AnchorOf(const KelvaroTls& session) {
    // The result alone is not enough, as it is also X509_V_OK when no certificate was presented.
    if (!session.bCheck || SSL_get_verify_result(session.ssl) != X509_V_OK) return {};
    const STACK_OF(X509)* const verified = SSL_get0_verified_chain(session.ssl);
    const int iCount = verified != nullptr ? sk_X509_num(verified) : 0;
    if (iCount == 0) return {};
    // The verified chain runs from the service's own certificate up to the anchor, so of three
    // certificates the one at index 2 is named.
    return NameOf(X509_get_subject_name(sk_X509_value(verified, iCount - 1)));
}

std::string ChainPemOf(const KelvaroTls& session) {
    const STACK_OF(X509)* const chain = SSL_get_peer_cert_chain(session.ssl);
    const std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (out == nullptr) return {};
    for (int i = 0; chain != nullptr && i < sk_X509_num(chain); ++i)
        PEM_write_bio_X509(out.get(), sk_X509_value(chain, i));
    char* sBytes = nullptr;
    // sBytes points into the BIO's own buffer, which has no terminator and goes away with out, so
    // the text is copied by its length before returning.
    const long iLength = BIO_get_mem_data(out.get(), &sBytes);
    return iLength > 0 ? std::string(sBytes, static_cast<std::size_t>(iLength)) : std::string();
}
