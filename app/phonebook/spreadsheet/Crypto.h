#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// The ciphers and hashes of the office file encryptions, for reading workbooks that spreadsheet
// programs encrypt with their built-in default password.
namespace Spreadsheet::Crypto {

// The password a spreadsheet program encrypts a workbook with when the workbook has none of its
// own but is protected against changes to its structure: it opens without asking.
inline constexpr std::string_view DefaultPassword = "VelvetSweatshop";
// The same in the UTF-16 units the key derivations take.
std::string DefaultPasswordUtf16();

// The encryption headers' id of SHA-1.
constexpr std::uint32_t AlgorithmSha1 = 0x8004;

// The digest of the parts one after another by the algorithm's name as the files give it
// ("MD5", "SHA1", "SHA512", ...); empty for a name not known.
std::string Digest(std::string_view algorithm, std::initializer_list<std::string_view> parts);

// H(salt + password), then `count` times H(i + previous hash) with i a 32-bit little-endian
// counter from 0: the password hash of the OOXML encryptions.
std::string IteratedDigest(std::string_view algorithm, std::string_view salt, std::string_view password,
                           std::uint32_t count);

// AES decryption without padding, ECB when `iv` is empty and CBC otherwise; empty when the key
// is not of an AES size or the data is not whole blocks.
std::optional<std::string> AesDecrypt(std::string_view key, std::string_view iv, std::string_view data);

// The RC4 stream cipher (OpenSSL 3 keeps it out of its default provider).
class Rc4 {
public:
    explicit Rc4(std::string_view key);
    // XORs the next bytes of the key stream into `data`.
    void Apply(char* data, std::size_t size);
    void Skip(std::size_t size);

private:
    unsigned char Next();

    std::array<unsigned char, 256> state_{};
    unsigned char i_ = 0;
    unsigned char j_ = 0;
};

// Little-endian 32-bit value as 4 bytes, as the key derivations append block numbers.
std::string Le32(std::uint32_t value);

} // namespace Spreadsheet::Crypto
