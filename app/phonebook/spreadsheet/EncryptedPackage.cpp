/*
 * Turns the encrypted package of a workbook back into plain bytes, trying only the default
 * password. DecryptPackage reads the EncryptionInfo and EncryptedPackage streams and picks
 * Standard or Agile by the version at the start of the info. Each derives a key and checks it
 * against the verifier stored in the info. It then decrypts the bytes Split leaves and cuts the
 * result to the declared size. Malformed input is reported through Damaged. A key that fails the
 * check, or a scheme not handled here, goes to PasswordProtected.
 */
#include "app/phonebook/spreadsheet/EncryptedPackage.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "app/phonebook/spreadsheet/ByteOrder.h"
#include "app/phonebook/spreadsheet/Crypto.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"
#include "util/StringOp.h"

namespace Spreadsheet {
namespace {

using Bytes::U16;
using Bytes::U32;

// Standard encryption accepts any algorithm id from AlgorithmAes128 to AlgorithmAes256 inclusive.
constexpr std::uint32_t AlgorithmAes128 = 0x660E;
constexpr std::uint32_t AlgorithmAes256 = 0x6610;
// The password hash of standard encryption is iterated this many times.
constexpr std::uint32_t StandardSpinCount = 50000;
// Agile encryption gives its own count; the format allows no more than this.
constexpr std::uint32_t MaxSpinCount = 10000000;
// Agile encryption encrypts the package in segments of this size, each with an IV of its own.
constexpr std::size_t SegmentSize = 4096;
// Bigger encryption descriptions are not the programs'.
constexpr std::size_t MaxInfoSize = 64 * 1024;

const char* const EncryptionNamespace = "http://schemas.microsoft.com/office/2006/encryption";
const char* const PasswordNamespace = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// The package's size (the first 8 bytes of EncryptedPackage) and its encrypted bytes.
struct Encrypted {
    std::uint64_t size = 0;
    std::string_view data;
};

Encrypted Split(const std::string& package)
{
    if (package.size() < 8)
        Damaged("the encrypted package is cut short");
    Encrypted encrypted;
    // The size is a 64-bit value in two 32-bit halves, low half first.
    encrypted.size = U32(package, 0) | static_cast<std::uint64_t>(U32(package, 4)) << 32;
    encrypted.data = std::string_view(package).substr(8);
    // The cipher works in whole 16-byte blocks; what follows the last one is container slack.
    encrypted.data = encrypted.data.substr(0, encrypted.data.size() / 16 * 16);
    if (encrypted.size > encrypted.data.size())
        Damaged("the encrypted package is cut short");
    return encrypted;
}

// Standard encryption: AES in ECB mode with a key from an iterated SHA-1 of the password.
std::string Standard(const std::string& info, const std::string& package)
{
    // The header size sits at offset 8 and the header itself follows at 12, with the verifier
    // right after it.
    const std::size_t header = 12;
    if (info.size() < header)
        Damaged("the encryption information is cut short");
    const std::size_t headerSize = U32(info, 8);
    const std::size_t verifier = header + headerSize;
    // A headerSize of at least 32 covers the fields read at 8, 12 and 16 into the header. 72
    // verifier bytes cover the salt size, the 16-byte salt at 4, the verifier at 20 and its hash
    // from 40 to 72. The bounds are written as subtractions so a huge headerSize cannot overflow
    // the sum.
    if (headerSize < 32 || headerSize > info.size() - header || info.size() - verifier < 72)
        Damaged("the encryption information is cut short");
    const std::uint32_t algorithm = U32(info, header + 8);
    const std::uint32_t hash = U32(info, header + 12);
    const std::uint32_t bits = U32(info, header + 16);
    // An id outside the AES range, a hash id other than SHA-1 or 0, a key length AES lacks or a
    // salt size other than 16 is not read here.
    if (algorithm < AlgorithmAes128 || algorithm > AlgorithmAes256 || (hash != Crypto::AlgorithmSha1 && hash != 0) ||
        (bits != 128 && bits != 192 && bits != 256) || U32(info, verifier) != 16)
        PasswordProtected();
    const std::string salt = info.substr(verifier + 4, 16);

    const std::string hashed = Crypto::IteratedDigest("SHA1", salt, Crypto::DefaultPasswordUtf16(), StandardSpinCount);
    // The final key hash appends block number 0 to the iterated password hash.
    const std::string keyHash = Crypto::Digest("SHA1", {hashed, Crypto::Le32(0)});
    // The key derivation of the programs' cryptography interface: the hash set into two pads.
    std::string inner(64, '\x36');
    std::string outer(64, '\x5c');
    // keyHash is a 20-byte SHA-1, so only the first 20 bytes of each 64-byte pad change.
    for (std::size_t i = 0; i < keyHash.size(); ++i) {
        inner[i] = static_cast<char>(inner[i] ^ keyHash[i]);
        outer[i] = static_cast<char>(outer[i] ^ keyHash[i]);
    }
    // The two 20-byte digests make 40 bytes, enough for a 256-bit key; 128 bits keep the first 16.
    const std::string key = (Crypto::Digest("SHA1", {inner}) + Crypto::Digest("SHA1", {outer})).substr(0, bits / 8);

    const auto verifierValue = Crypto::AesDecrypt(key, {}, std::string_view(info).substr(verifier + 20, 16));
    const auto verifierHash = Crypto::AesDecrypt(key, {}, std::string_view(info).substr(verifier + 40, 32));
    // The verifier hash decrypts to 32 bytes whose first 20 must be the SHA-1 of the verifier; a
    // mismatch means the workbook has a password other than the default.
    if (!verifierValue || !verifierHash || verifierHash->compare(0, 20, Crypto::Digest("SHA1", {*verifierValue})) != 0)
        PasswordProtected();
    const Encrypted encrypted = Split(package);
    auto plain = Crypto::AesDecrypt(key, {}, encrypted.data);
    if (!plain)
        Damaged("the encrypted package cannot be decrypted");
    // ECB output keeps the block-padded length, so the declared size trims the slack of the last
    // block.
    plain->resize(encrypted.size);
    return *plain;
}

struct XmlFree {
    // One deleter type serves both the parsed document and attribute strings, each with its own
    // libxml2 free call.
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
    void operator()(xmlChar* text) const { xmlFree(text); }
};

bool Is(const xmlNode* node, const char* space, const char* name)
{
    // Matches namespace URI and local name, so any prefix the file uses works.
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
        xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar*>(space)) &&
        xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

const xmlNode* Child(const xmlNode* parent, const char* space, const char* name)
{
    for (const xmlNode* node = parent != nullptr ? parent->children : nullptr; node != nullptr; node = node->next)
        if (Is(node, space, name))
            return node;
    return nullptr;
}

std::string Attribute(const xmlNode* node, const char* name)
{
    // Only attributes without a namespace are looked up; a missing one goes to Damaged, so callers
    // never mistake an absent attribute for an empty one.
    const std::unique_ptr<xmlChar, XmlFree> value(xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name)));
    if (!value)
        Damaged("the encryption information lacks " + std::string(name));
    return reinterpret_cast<const char*>(value.get());
}

std::size_t Number(const xmlNode* node, const char* name)
{
    const std::string text = Attribute(node, name);
    std::size_t value = 0;
    // Digits only, with no sign or spaces; an empty value gives 0. Checking the bound after each
    // digit stops the value before it could overflow, and the same bound applies to keyBits and
    // blockSize.
    for (const char c : text) {
        if (c < '0' || c > '9')
            Damaged("the encryption information has a bad number");
        value = value * 10 + static_cast<std::size_t>(c - '0');
        if (value > MaxSpinCount)
            Damaged("the encryption information has a number out of range");
    }
    return value;
}

std::string Binary(const xmlNode* node, const char* name)
{
    try {
        // A base64 decode failure arrives as runtime_error and is turned into Damaged.
        return Util::Text::StringOp::FromBase64(Attribute(node, name));
    } catch (const std::runtime_error&) {
        Damaged("the encryption information has bad binary data");
    }
}

// The cipher and hash of a key description, of which only AES in CBC mode is read.
struct Cipher {
    std::string hash;
    std::size_t keyBytes = 0;
    std::size_t blockSize = 0;
    std::string salt;
};

Cipher CipherOf(const xmlNode* node)
{
    if (Attribute(node, "cipherAlgorithm") != "AES" || Attribute(node, "cipherChaining") != "ChainingModeCBC")
        PasswordProtected();
    Cipher cipher;
    cipher.hash = Attribute(node, "hashAlgorithm");
    // keyBits 256 gives 32 key bytes; a bit count not divisible by 8 is rounded down.
    cipher.keyBytes = Number(node, "keyBits") / 8;
    cipher.blockSize = Number(node, "blockSize");
    cipher.salt = Binary(node, "saltValue");
    // A digest of no parts is empty only for an unknown hash name, which rejects the description.
    if (Crypto::Digest(cipher.hash, {}).empty() || cipher.blockSize != 16)
        PasswordProtected();
    return cipher;
}

// A hash cut or padded with 0x36 bytes to a size.
std::string Fitted(std::string bytes, std::size_t size)
{
    // A 20-byte SHA-1 hash fitted to a 32-byte key gains twelve 0x36 bytes; a 64-byte SHA-512 hash
    // fitted to 16 loses its tail.
    bytes.resize(size, '\x36');
    return bytes;
}

// Agile encryption: an XML description of the ciphers; the package's key is itself encrypted
// with a key from the password.
std::string Agile(const std::string& info, const std::string& package)
{
    // An oversized description is refused before parsing, which also keeps its length within the
    // int that xmlReadMemory takes.
    if (info.size() > MaxInfoSize)
        PasswordProtected();
    static std::once_flag initialised;
    // xmlInitParser runs once, even when several threads open workbooks at the same time.
    std::call_once(initialised, xmlInitParser);
    // The XML starts after the 8 bytes DecryptPackage checked; the options keep the parser off the
    // network and quiet.
    const std::unique_ptr<xmlDoc, XmlFree> document(
        xmlReadMemory(info.data() + 8, static_cast<int>(info.size() - 8), "EncryptionInfo", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr || !Is(root, EncryptionNamespace, "encryption"))
        Damaged("the encryption information is not readable");
    const xmlNode* keyData = Child(root, EncryptionNamespace, "keyData");
    const xmlNode* encryptors = Child(root, EncryptionNamespace, "keyEncryptors");
    const xmlNode* password = nullptr;
    // Takes the first keyEncryptor that holds a password encryptedKey element; encryptors of other
    // kinds are passed over.
    for (const xmlNode* node = encryptors != nullptr ? encryptors->children : nullptr; node != nullptr && !password;
         node = node->next)
        if (Is(node, EncryptionNamespace, "keyEncryptor"))
            password = Child(node, PasswordNamespace, "encryptedKey");
    if (keyData == nullptr || password == nullptr)
        PasswordProtected();

    // keyData describes the package cipher; the password element describes the cipher that wraps
    // the package key.
    const Cipher data = CipherOf(keyData);
    const Cipher passwordCipher = CipherOf(password);
    // Number caps spinCount at MaxSpinCount, so the cast to 32 bits keeps the value and bounds the
    // loop.
    const std::string hashed = Crypto::IteratedDigest(passwordCipher.hash, passwordCipher.salt,
                                                      Crypto::DefaultPasswordUtf16(),
                                                      static_cast<std::uint32_t>(Number(password, "spinCount")));
    // Each wrapped value has its own fixed block key, hashed after the iterated password hash and
    // fitted to the password cipher's key size.
    auto keyFor = [&](std::string_view blockKey) {
        return Fitted(Crypto::Digest(passwordCipher.hash, {hashed, blockKey}), passwordCipher.keyBytes);
    };
    auto decrypt = [&](std::string_view blockKey, const char* attribute) {
        // The IV is the password salt fitted to the block size, which CipherOf has checked is 16.
        return Crypto::AesDecrypt(keyFor(blockKey), Fitted(passwordCipher.salt, passwordCipher.blockSize),
                                  Binary(password, attribute));
    };
    const auto input = decrypt("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79", "encryptedVerifierHashInput");
    const auto value = decrypt("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e", "encryptedVerifierHashValue");
    const auto secret = decrypt("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6", "encryptedKeyValue");
    // The unwrapped secret must hold at least the package key's length; a longer secret is cut
    // below.
    if (!input || !value || !secret || secret->size() < data.keyBytes)
        PasswordProtected();
    // The check hashes the verifier input cut to the salt's length and compares it with the start
    // of the decrypted hash value, which may carry block padding after it.
    const std::string expected =
        Crypto::Digest(passwordCipher.hash, {std::string_view(*input).substr(0, passwordCipher.salt.size())});
    if (value->compare(0, expected.size(), expected) != 0)
        PasswordProtected();

    const std::string key = secret->substr(0, data.keyBytes);
    const Encrypted encrypted = Split(package);
    std::string plain;
    plain.reserve(encrypted.data.size());
    // Segment k covers bytes 4096k to 4096k+4095, so segment 2 starts at 8192. Its IV is the hash
    // of the keyData salt and k as 4 bytes, fitted to 16.
    for (std::size_t at = 0, segment = 0; at < encrypted.data.size(); at += SegmentSize, ++segment) {
        const std::string iv = Fitted(
            Crypto::Digest(data.hash, {data.salt, Crypto::Le32(static_cast<std::uint32_t>(segment))}), data.blockSize);
        // The last segment may be shorter, but Split left it as whole 16-byte blocks.
        const auto piece = Crypto::AesDecrypt(key, iv, encrypted.data.substr(at, SegmentSize));
        if (!piece)
            Damaged("the encrypted package cannot be decrypted");
        plain += *piece;
    }
    // Cuts block padding past the size Split read.
    plain.resize(encrypted.size);
    return plain;
}

} // namespace

std::string DecryptPackage(const CompoundFile::Reader& container)
{
    const std::optional<std::string> info = container.Stream(L"EncryptionInfo");
    const std::optional<std::string> package = container.Stream(L"EncryptedPackage");
    // Without both streams there is nothing to decrypt; the 8-byte minimum covers the version read
    // here and the bytes Agile skips.
    if (!info || !package || info->size() < 8)
        PasswordProtected();
    const std::uint16_t major = U16(*info, 0);
    const std::uint16_t minor = U16(*info, 2);
    // Version 4.4 carries the XML description; 2.2, 3.2 and 4.2 carry the binary header of
    // standard encryption. Any other version goes to PasswordProtected.
    if (major == 4 && minor == 4)
        return Agile(*info, *package);
    if (major >= 2 && major <= 4 && minor == 2)
        return Standard(*info, *package);
    PasswordProtected();
}

} // namespace Spreadsheet
