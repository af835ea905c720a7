/*
 * Loads OpenSSL's ssl and crypto libraries at run time and looks up by name the few functions the
 * signer uses. The constructor reads the RSA private key once, and Sign uses it. The pass phrase
 * reaches OpenSSL through PassPhraseCallback, as a copy of s_key_ that is wiped right after the
 * read. The key is owned by a unique_ptr whose deleter calls the RSA_free found in the crypto
 * library.
 */
#include "util/Rsa.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/StringOp.h"

namespace Util {
namespace {

// RSA_sign takes the digest algorithm as this OpenSSL identifier.
constexpr int nidSha1 = 64;
// Smallest signature buffer; longer keys get one of their own size.
constexpr int minimumSignatureSize = 256;
constexpr std::size_t errorTextSize = 1024;

// OpenSSL 3 keeps the old start-up calls only as macros over OPENSSL_init_ssl with these options.
constexpr std::uint64_t initLoadCryptoStrings = 0x00000002;
constexpr std::uint64_t initLoadSslStrings = 0x00200000;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::string RSA::s_key_;
std::string RSA::s_cryptoLibrary_ = "libcrypto.so.3";
std::string RSA::s_sslLibrary_ = "libssl.so.3";

RSA::RSA(const std::string& keyFile)
{
    // The ssl library is optional, and loading it only triggers start-up; the crypto library is
    // required.
    if (ssl.Load(s_sslLibrary_))
        StartSsl();
    if (!crypto.Load(s_cryptoLibrary_))
        return;

    errGetError_ = crypto.Find<decltype(errGetError_)>("ERR_get_error");
    errErrorString_ = crypto.Find<decltype(errErrorString_)>("ERR_error_string_n");
    rsaSign_ = crypto.Find<decltype(rsaSign_)>("RSA_sign");
    readPrivateKey_ = crypto.Find<decltype(readPrivateKey_)>("PEM_read_RSAPrivateKey");
    rsaFree_ = crypto.Find<decltype(rsaFree_)>("RSA_free");
    rsaSize_ = crypto.Find<decltype(rsaSize_)>("RSA_size");

    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(keyFile.c_str(), "rb"));
    // Without the file or any required function, the signer stays keyless. The error functions are
    // optional, so without them only the report is lost.
    if (!file || !readPrivateKey_ || !rsaSign_ || !rsaFree_ || !rsaSize_)
        return;

    // A copy is passed so the callback gets a writable, NUL-terminated buffer that can be wiped
    // afterwards; s_key_ itself is left as it is.
    std::string phrase = s_key_;
    // The deleter carries rsaFree_, so the key is freed by the library that allocated it.
    key = std::unique_ptr<void, RsaKeyFree>(readPrivateKey_(file.get(), nullptr, &PassPhraseCallback, phrase.data()),
                                            RsaKeyFree{rsaFree_});
    std::fill(phrase.begin(), phrase.end(), '\0');
    if (!key)
        ReportKeyError();
}

void RSA::StartSsl()
{
    const auto initSsl = ssl.Find<int (*)(std::uint64_t, const void*)>("OPENSSL_init_ssl");
    // The old entry points are used where the library still exports them; otherwise the matching
    // OPENSSL_init_ssl options are used; with neither, nothing is called.
    if (const auto loadErrorStrings = ssl.Find<void (*)()>("SSL_load_error_strings"))
        loadErrorStrings();
    else if (initSsl)
        initSsl(initLoadSslStrings | initLoadCryptoStrings, nullptr);
    if (const auto libraryInit = ssl.Find<int (*)()>("SSL_library_init"))
        libraryInit();
    else if (initSsl)
        initSsl(0, nullptr);
}

void RSA::ReportKeyError() const
{
    if (!errGetError_ || !errErrorString_)
        return;
    // Only the oldest queued error is read and printed.
    const unsigned long code = errGetError_();
    char text[errorTextSize] = {};
    errErrorString_(code, text, sizeof text);
    std::printf("%d: %s\n", static_cast<int>(code), text);
    std::fflush(stdout);
}

int RSA::PassPhraseCallback(char* buffer, int size, int, void* user)
{
    if (!buffer || size <= 0)
        return 0;
    // The whole buffer is zeroed first, so no stale bytes lie around the phrase.
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    const auto* phrase = static_cast<const char*>(user);
    if (!phrase)
        return 0;
    // The phrase is cut to `size` bytes; the returned length counts no terminator.
    const std::size_t length = std::min(std::strlen(phrase), static_cast<std::size_t>(size));
    std::memcpy(buffer, phrase, length);
    return static_cast<int>(length);
}

std::string RSA::Sign(const std::string& digest, const std::wstring&)
{
    if (!key)
        return std::string();
    const std::string hash = Text::StringOp::FromBase64(digest);

    // RSA_sign writes RSA_size bytes, so a 4096-bit key gets a 512-byte buffer, while smaller keys
    // still get 256 bytes.
    const int keySize = std::max(rsaSize_(key.get()), minimumSignatureSize);
    std::vector<unsigned char> signature(static_cast<std::size_t>(keySize));
    auto length = static_cast<unsigned int>(signature.size());
    const int result = rsaSign_(nidSha1, reinterpret_cast<const unsigned char*>(hash.data()),
                                static_cast<unsigned int>(hash.size()), signature.data(), &length, key.get());
    if (result != 1)
        return std::string();
    length = std::min(length, static_cast<unsigned int>(signature.size()));
    return Text::StringOp::ToBase64(std::string(signature.begin(), signature.begin() + length));
}

} // namespace Util
