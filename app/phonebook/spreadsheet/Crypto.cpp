/*
 * Wraps OpenSSL's EVP digests and AES decryption in string-in, string-out calls, and implements
 * RC4 by hand. Each call to Digest, IteratedDigest or AesDecrypt makes its own context, which a
 * unique_ptr deleter frees on every return path. A library failure comes back as an empty result,
 * not an exception. IteratedDigest keeps one digest context for all its rounds and resets it
 * through Hash each time. An Rc4 object carries its key-stream position from one Apply or Skip
 * call to the next, so the order of those calls decides which key bytes meet which data.
 */
#include "app/phonebook/spreadsheet/Crypto.h"

#include <algorithm>
#include <memory>
#include <openssl/evp.h>
#include <utility>

#include "app/phonebook/spreadsheet/ByteOrder.h"

namespace Spreadsheet::Crypto {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const EVP_MD* DigestByName(std::string_view algorithm)
{
    // EVP_get_digestbyname needs a NUL-terminated name, which a string_view does not promise, so a
    // temporary string is made; an unknown name gives null, which both callers turn into an empty
    // result.
    return EVP_get_digestbyname(std::string(algorithm).c_str());
}

// Runs one digest over the parts in a context that is reused from call to call.
bool Hash(EVP_MD_CTX* context, const EVP_MD* md, std::initializer_list<std::string_view> parts, std::string& out)
{
    // Initialising with the digest resets the context, so one context can serve any number of
    // calls in a row.
    if (EVP_DigestInit_ex(context, md, nullptr) != 1)
        return false;
    for (const std::string_view part : parts)
        if (EVP_DigestUpdate(context, part.data(), part.size()) != 1)
            return false;
    // EVP_MAX_MD_SIZE fits the longest digest the library offers; size receives the actual length,
    // for example 20 for SHA-1 and 64 for SHA-512.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context, digest, &size) != 1)
        return false;
    out.assign(reinterpret_cast<const char*>(digest), size);
    return true;
}

} // namespace

std::string DefaultPasswordUtf16()
{
    // Each ASCII character becomes one little-endian UTF-16 unit, the character byte then a zero
    // byte, so the 15-letter password gives 30 bytes.
    std::string units;
    for (const char c : DefaultPassword) {
        units += c;
        units += '\0';
    }
    return units;
}

std::string Digest(std::string_view algorithm, std::initializer_list<std::string_view> parts)
{
    const EVP_MD* md = DigestByName(algorithm);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string out;
    // Parts are fed in order, so {a, b} hashes the same bytes as the single part a+b; with no
    // parts it is the hash of nothing, which lets callers test whether an algorithm name is known.
    if (md == nullptr || !context || !Hash(context.get(), md, parts, out))
        return {};
    return out;
}

std::string IteratedDigest(std::string_view algorithm, std::string_view salt, std::string_view password,
                           std::uint32_t count)
{
    const EVP_MD* md = DigestByName(algorithm);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string hash;
    if (md == nullptr || !context || !Hash(context.get(), md, {salt, password}, hash))
        return {};
    std::string next;
    // Round i hashes the 4-byte counter before the previous hash: with count 2 the result is
    // H(Le32(1) + H(Le32(0) + H(salt + password))), and count 0 returns H(salt + password).
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!Hash(context.get(), md, {Le32(i), hash}, next))
            return {};
        // Swapping reuses both buffers instead of copying the hash each round.
        std::swap(hash, next);
    }
    return hash;
}

std::optional<std::string> AesDecrypt(std::string_view key, std::string_view iv, std::string_view data)
{
    const EVP_CIPHER* cipher = nullptr;
    // The key length picks the AES variant and an empty IV picks ECB: a 16-byte key with a 16-byte
    // IV gives AES-128-CBC.
    switch (key.size()) {
    case 16: cipher = iv.empty() ? EVP_aes_128_ecb() : EVP_aes_128_cbc(); break;
    case 24: cipher = iv.empty() ? EVP_aes_192_ecb() : EVP_aes_192_cbc(); break;
    case 32: cipher = iv.empty() ? EVP_aes_256_ecb() : EVP_aes_256_cbc(); break;
    default: return std::nullopt;
    }
    if (data.size() % 16 != 0 || (!iv.empty() && iv.size() != 16))
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // Padding is switched off, so the output keeps the input's length and callers cut it to the
    // true size themselves.
    if (!context ||
        EVP_DecryptInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        return std::nullopt;
    std::string out(data.size(), '\0');
    // EVP takes an int length: a large input goes in pieces.
    constexpr std::size_t Piece = 1 << 20;
    std::size_t done = 0;
    // Piece is a multiple of 16 and so is the whole input, so every piece is whole blocks; done
    // counts what the cipher actually wrote.
    for (std::size_t at = 0; at < data.size(); at += Piece) {
        const std::size_t size = std::min(Piece, data.size() - at);
        int written = 0;
        if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data() + done), &written,
                              reinterpret_cast<const unsigned char*>(data.data() + at), static_cast<int>(size)) != 1)
            return std::nullopt;
        done += static_cast<std::size_t>(written);
    }
    // Trims to what was written; an empty input gives an empty string, not an empty optional.
    out.resize(done);
    return out;
}

Rc4::Rc4(std::string_view key)
{
    // Key scheduling: the state starts as the identity permutation and is shuffled by the key
    // bytes, which repeat when the key is shorter than 256.
    for (std::size_t i = 0; i < state_.size(); ++i)
        state_[i] = static_cast<unsigned char>(i);
    unsigned char j = 0;
    for (std::size_t i = 0; i < state_.size(); ++i) {
        j = static_cast<unsigned char>(j + state_[i] + static_cast<unsigned char>(key[i % key.size()]));
        std::swap(state_[i], state_[j]);
    }
}

unsigned char Rc4::Next()
{
    // The counters wrap at 256 through unsigned char arithmetic, so i_ runs 1, 2, ..., 255, 0 and
    // the first byte drawn uses state_[1].
    ++i_;
    j_ = static_cast<unsigned char>(j_ + state_[i_]);
    std::swap(state_[i_], state_[j_]);
    return state_[static_cast<unsigned char>(state_[i_] + state_[j_])];
}

void Rc4::Apply(char* data, std::size_t size)
{
    for (std::size_t k = 0; k < size; ++k)
        data[k] = static_cast<char>(static_cast<unsigned char>(data[k]) ^ Next());
}

// Draws and drops key-stream bytes, moving the position exactly as Apply would without touching
// any data.
void Rc4::Skip(std::size_t size)
{
    for (std::size_t k = 0; k < size; ++k)
        Next();
}

std::string Le32(std::uint32_t value)
{
    std::string bytes;
    // Put32 appends four bytes to the empty string; per the header's contract Le32(1) is 01 00 00
    // 00.
    Bytes::Put32(bytes, value);
    return bytes;
}

} // namespace Spreadsheet::Crypto
