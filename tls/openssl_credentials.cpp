/*
 * Reads one file into Credentials by trying its possible forms in turn: PEM if it has a PEM
 * marker, otherwise PKCS#12, then a DER certificate, then a DER key. An Asked goes along to carry
 * the passphrase in and, for PEM and DER keys, to bring back whether OpenSSL wanted one, which
 * SayLocked turns into a message. Failure is told through sWhy, not a return value. Credentials
 * owns one reference to each certificate and to the key, and its destructor gives them back.
 */
#include "tls/openssl_credentials.h"

#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "tls/openssl_pem_file.h"
#include "words/say.h"

namespace {

// A file's bytes that may hold a private key, wiped once OpenSSL has what it needs of them.
struct KeyBytes {
    std::string bytes;
    // Runs before the string releases its memory, on every way out of ReadCredentials.
    // OPENSSL_cleanse is used because a plain memset just before a release may be optimized away.
    ~KeyBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

constexpr const char* kHeld = words::ToTranslate("certificate chain with its key");

// The passphrase OpenSSL asks for, given only when there is one; that it asked is what tells a
// locked key from one that is not a key at all.
struct Asked {
    const char* sPassphrase = nullptr;
    bool bAsked = false;
};

int GivePassphrase(char* sOut, int iSize, int, void* context) {
    Asked& asked = *static_cast<Asked*>(context);
    // Noted before the passphrase is looked at, so that a missing one still counts as asked for.
    asked.bAsked = true;
    if (asked.sPassphrase == nullptr) return 0;
    const int iLength = static_cast<int>(std::strlen(asked.sPassphrase));
    // A passphrase that does not fit is refused, not cut short: with iSize 1024, 1023 bytes are
    // handed over and 1024 are not.
    if (iLength >= iSize) return 0;
    std::memcpy(sOut, asked.sPassphrase, static_cast<std::size_t>(iLength));
    return iLength;
}

// What a passphrase that was asked for came to, for a key in sFile or (bKey false) the file
// itself.
void SayLocked(const Asked& asked, const std::string& sFile, bool bKey, Credentials& read) {
    using words::Say;
    // bLocked is set only when no passphrase was given. A wrong one leaves it false and is told in
    // sWhy alone.
    if (asked.sPassphrase == nullptr) {
        read.bLocked = true;
        read.sWhy = bKey ? Say("the key in %1 is encrypted, and no passphrase is given "
                               "(--pass-file gives one)",
                               {sFile})
                         : Say("%1 is encrypted, and no passphrase is given (--pass-file gives "
                               "one)",
                               {sFile});
    } else {
        read.sWhy = bKey ? Say("the passphrase given does not open the key in %1", {sFile})
                         : Say("the passphrase given does not open %1", {sFile});
    }
}

const unsigned char* Start(const std::string& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

bool IsPem(const std::string& bytes) {
    // Looked for anywhere in the file, since PEM may have readable text ahead of its first block.
    return bytes.find("-----BEGIN ") != std::string::npos;
}

void ReadPem(const std::string& bytes, const std::string& sFile, Asked& asked, Credentials& read) {
    ForEachCertificate(bytes, [&read](X509* certificate) {
        // The destructor of Credentials frees each certificate in the list, so each needs a
        // reference of its own before it goes in.
        if (X509_up_ref(certificate) == 1) read.certificates.push_back(certificate);
    });
    // Matches the plain, "RSA", "EC" and "ENCRYPTED" headings alike. A file with certificates
    // alone is no error here, as the key may be in another file.
    if (bytes.find("PRIVATE KEY-----") == std::string::npos) return;
    BIO* const file = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    read.key =
        file != nullptr ? PEM_read_bio_PrivateKey(file, nullptr, GivePassphrase, &asked) : nullptr;
    BIO_free(file);
    // A key that fails without a passphrase being asked for is left null with sWhy empty; UseKey
    // then says that the file holds none.
    if (read.key == nullptr && asked.bAsked) SayLocked(asked, sFile, true, read);
}

// A key in DER, as PKCS#8 (encrypted or not) or in its type's own form.
bool ReadDerKey(const std::string& bytes, const std::string& sFile, Asked& asked,
                Credentials& read) {
    OSSL_DECODER_CTX* const decoder = OSSL_DECODER_CTX_new_for_pkey(
        &read.key, "DER", nullptr, nullptr, OSSL_KEYMGMT_SELECT_KEYPAIR, nullptr, nullptr);
    if (decoder == nullptr) return false;
    OSSL_DECODER_CTX_set_pem_password_cb(decoder, GivePassphrase, &asked);
    const unsigned char* data = Start(bytes);
    std::size_t iLeft = bytes.size();
    // The return value is not needed: a key that was decoded is in read.key.
    OSSL_DECODER_from_data(decoder, &data, &iLeft);
    OSSL_DECODER_CTX_free(decoder);
    if (read.key == nullptr && asked.bAsked) SayLocked(asked, sFile, true, read);
    // A locked key counts as recognized, or ReadCredentials would replace the message about its
    // passphrase with the one for an unknown form.
    return read.key != nullptr || asked.bAsked;
}

bool ReadDer(const std::string& bytes, const std::string& sFile, Asked& asked, Credentials& read) {
    const unsigned char* data = Start(bytes);
    if (X509* const certificate = d2i_X509(nullptr, &data, static_cast<long>(bytes.size()))) {
        read.certificates.push_back(certificate);
        return true;
    }
    return ReadDerKey(bytes, sFile, asked, read);
}

// A PKCS#12 file without a passphrase is one made with an empty one, or with none.
const char* OpeningPassphrase(PKCS12* bundle, const char* sPassphrase) {
    if (sPassphrase != nullptr)
        return PKCS12_verify_mac(bundle, sPassphrase, -1) == 1 ? sPassphrase : nullptr;
    if (PKCS12_verify_mac(bundle, "", 0) == 1) return "";
    // PKCS#12 encodes an empty passphrase as two zero bytes and none as no bytes, so their MACs
    // differ. Both are returned as "", since PKCS12_parse tries the two itself and null here means
    // that nothing opened the file.
    if (PKCS12_verify_mac(bundle, nullptr, 0) == 1) return "";
    return nullptr;
}

bool ReadPkcs12(const std::string& bytes, const std::string& sFile, const Asked& asked,
                Credentials& read) {
    const unsigned char* data = Start(bytes);
    PKCS12* const bundle = d2i_PKCS12(nullptr, &data, static_cast<long>(bytes.size()));
    // The only false: the bytes are not PKCS#12 and ReadDer may try them. Past this point the form
    // is settled, and a failure is told in sWhy with true returned.
    if (bundle == nullptr) return false;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    // Checking the MAC first tells a wrong or missing passphrase from a file that PKCS12_parse
    // cannot take for another reason.
    const char* const sOpening = OpeningPassphrase(bundle, asked.sPassphrase);
    if (sOpening == nullptr) {
        SayLocked(asked, sFile, false, read);
    } else if (PKCS12_parse(bundle, sOpening, &read.key, &certificate, &chain) != 1) {
        const char* const sReason = ERR_reason_error_string(ERR_peek_last_error());
        read.sWhy =
            words::Say("%1 is PKCS#12 that OpenSSL cannot open (%2)",
                       {sFile, sReason != nullptr ? sReason : words::Say("no reason given")});
    }
    PKCS12_free(bundle);
    if (certificate != nullptr) read.certificates.push_back(certificate);
    for (int i = 0; chain != nullptr && i < sk_X509_num(chain); ++i) {
        read.certificates.push_back(sk_X509_value(chain, i));
    }
    // Frees the stack alone. Its certificates now belong to read, so sk_X509_pop_free here would
    // free them twice.
    sk_X509_free(chain);
    return true;
}

}  // namespace

Credentials::~Credentials() {
    for (X509* const certificate : certificates)
        X509_free(certificate);
    EVP_PKEY_free(key);
}

void ReadCredentials(const char* sFile, const char* sPassphrase, Credentials& read) {
    KeyBytes file;
    if (!ReadPemFile(sFile, file.bytes, read.sWhy, kHeld)) {
        read.sWhy = std::string(sFile) + ": " + read.sWhy;
        return;
    }
    Asked asked{.sPassphrase = sPassphrase};
    if (IsPem(file.bytes)) {
        ReadPem(file.bytes, sFile, asked, read);
    } else if (!ReadPkcs12(file.bytes, sFile, asked, read) &&
               !ReadDer(file.bytes, sFile, asked, read)) {
        read.sWhy = std::string(sFile) + " is none of PEM, DER or PKCS#12";
    }
    // Forms that were tried and did not fit leave errors in the thread's queue, where a later
    // SSL_get_error could take them for a failure of the connection.
    ERR_clear_error();
}
