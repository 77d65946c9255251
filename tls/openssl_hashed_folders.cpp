/*
 * Lets a certificate store find trusted certificates in folders whose files are named by subject
 * hash, reading them only when a chain calls for that subject. LookInHashedFolders keeps the
 * folders on the session and gives the lookup a pointer to it; OpenSSL then calls BySubject, which
 * loads the matching files into the store and answers from there. The session must therefore stay
 * at its address for as long as the store may use the lookup.
 */
#include "tls/openssl_hashed_folders.h"

#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <cstdio>
#include <string_view>

#include "tls/made_once.h"
#include "tls/openssl_memory.h"
#include "tls/openssl_pem_file.h"

namespace {

// Each file for the hash, <hash>.0, <hash>.1 and so on, until one is not there.
void LoadFilesFor(KelvaroTls& session, X509_STORE* store, unsigned long iHash) {
    for (const std::string& sFolder : session.trustFolders) {
        for (int i = 0;; ++i) {
            char sName[32];
            // The hash is padded to eight digits: 0x9f with i at 1 gives "/0000009f.1".
            std::snprintf(sName, sizeof sName, "/%08lx.%d", iHash, i);
            const std::string sPath = sFolder + sName;
            struct stat status {};
            // The first missing number ends this folder's search, so with .0 and .2 but no .1, the
            // .2 is not read.
            if (stat(sPath.c_str(), &status) != 0) break;
            std::string sWhy;
            // Loading comes first in the condition, so every file is tried, while only the first
            // refusal is kept.
            if (!LoadPemFile(store, sPath, sWhy) && session.sRefusedTrust.empty()) {
                session.sRefusedTrust = sPath + " was not read: " + sWhy;
            }
        }
    }
}

int FindBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                  X509_OBJECT* found) {
    if (type != X509_LU_X509) return 0;
    auto& session = *static_cast<KelvaroTls*>(X509_LOOKUP_get_method_data(lookup));
    X509_STORE* const store = X509_LOOKUP_get_store(lookup);
    const unsigned long iHash = X509_NAME_hash_ex(name, nullptr, nullptr, nullptr);
    // insert tells whether the hash is new, so the folders are searched once for each hash, even
    // when nothing was found.
    if (session.lookedUpHashes.insert(iHash).second) LoadFilesFor(session, store, iHash);
    X509_OBJECT* const held =
        X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), X509_LU_X509, name);
    if (held == nullptr) return 0;
    // As OpenSSL's own lookups give it: the store keeps the reference, and its caller takes one
    // of its own.
    X509* const certificate = X509_OBJECT_get0_X509(held);
    if (X509_OBJECT_set1_X509(found, certificate) != 1) return 0;
    X509_free(certificate);
    return 1;
}

int BySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
              X509_OBJECT* found) {
    // The strings and the set can throw, and an exception must not pass through OpenSSL's C code.
    // To OpenSSL, 0 means not found.
    return WithoutExceptions(0, [&] { return FindBySubject(lookup, type, name, found); });
}

// OpenSSL takes the method as one it may change, though it never does.
X509_LOOKUP_METHOD* HashedFolders() {
    return MadeOnce([] {
        X509_LOOKUP_METHOD* const method = X509_LOOKUP_meth_new("kelvaro hashed folders");
        if (method != nullptr) X509_LOOKUP_meth_set_get_by_subject(method, BySubject);
        return method;
    });
}

}  // namespace

bool LookInHashedFolders(KelvaroTls& session, const char* sFolders) {
    // Empty parts are skipped: "/a::/b" adds "/a" and "/b". sFolders must not be null, as a
    // string_view is made from it.
    for (std::string_view sRest = sFolders; !sRest.empty();) {
        const std::size_t iColon = sRest.find(':');
        if (const std::string_view sOne = sRest.substr(0, iColon); !sOne.empty()) {
            session.trustFolders.emplace_back(sOne);
        }
        sRest = iColon == std::string_view::npos ? std::string_view() : sRest.substr(iColon + 1);
    }
    if (HashedFolders() == nullptr) return false;
    X509_LOOKUP* const lookup =
        X509_STORE_add_lookup(SSL_CTX_get_cert_store(session.context), HashedFolders());
    return lookup != nullptr && X509_LOOKUP_set_method_data(lookup, &session) == 1;
}
