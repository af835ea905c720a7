#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "util/RsaModule.h"

namespace Util {

// Frees an OpenSSL key through the RSA_free found at run time.
struct RsaKeyFree {
    void (*free)(void*) = nullptr;
    void operator()(void* key) const
    {
        if (free)
            free(key);
    }
};

// Signs SHA-1 digests with an RSA private key read from a PEM file. OpenSSL is loaded at run
// time by file name, so the library does not link against it.
class RSA {
public:
    // Settings, filled by the program from its configuration before it constructs a signer.
    // The pass phrase of the key file; the library holds none of its own.
    static std::string s_key_;
    static std::string s_cryptoLibrary_; // "libcrypto.so.3"
    static std::string s_sslLibrary_; // "libssl.so.3"

    // Reads the key; when it cannot be read the signer holds none, and a key that OpenSSL refused
    // is reported as one "code: text" line on standard output.
    explicit RSA(const std::string& keyFile);
    RSA(const RSA&) = delete;
    RSA& operator=(const RSA&) = delete;
    ~RSA() = default;

    // The PKCS #1 v1.5 signature of a Base64 SHA-1 digest, in Base64; "" without a key or when
    // signing fails. Bad Base64 throws the decoder's "Decoding error: " exception.
    std::string Sign(const std::string& digest, const std::wstring& ignored);

    bool HasKey() const { return key != nullptr; }

    // OpenSSL's pass-phrase callback: fills the buffer with the phrase at `user`, at most `size` bytes.
    static int PassPhraseCallback(char* buffer, int size, int rwflag, void* user);

private:
    void StartSsl();
    void ReportKeyError() const;

    // Declared in this order so the key is freed before the modules unload.
    RsaModule ssl;
    RsaModule crypto;
    unsigned long (*errGetError_)() = nullptr;
    void (*errErrorString_)(unsigned long, char*, std::size_t) = nullptr;
    int (*rsaSign_)(int, const unsigned char*, unsigned int, unsigned char*, unsigned int*, void*) = nullptr;
    void* (*readPrivateKey_)(std::FILE*, void**, int (*)(char*, int, int, void*), void*) = nullptr;
    void (*rsaFree_)(void*) = nullptr;
    int (*rsaSize_)(const void*) = nullptr;
    std::unique_ptr<void, RsaKeyFree> key;
};

} // namespace Util
