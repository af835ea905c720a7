#include <algorithm>
#include <functional>
#include <optional>

#include "app/phonebook/spreadsheet/Biff.h"
#include "app/phonebook/spreadsheet/ByteOrder.h"
#include "app/phonebook/spreadsheet/Crypto.h"
#include "app/phonebook/spreadsheet/SpreadsheetError.h"

namespace Spreadsheet::Biff {
namespace {

using Bytes::U16;
using Bytes::U32;

// The RC4 key changes every this many bytes of the stream.
constexpr std::size_t BlockSize = 1024;

constexpr std::uint16_t XorObfuscation = 0x0000;
constexpr std::uint16_t Rc4Encryption = 0x0001;
constexpr std::uint32_t AlgorithmRc4 = 0x6801;

// The RC4 key of a block of the stream.
using BlockKey = std::function<std::string(std::uint32_t block)>;

// Records the encryption leaves as they are.
bool InTheClear(std::uint16_t type)
{
    constexpr std::uint16_t InterfaceHdr = 0x00E1;
    constexpr std::uint16_t RrdHead = 0x0138;
    constexpr std::uint16_t UsrExcl = 0x0194;
    constexpr std::uint16_t FileLock = 0x0195;
    constexpr std::uint16_t RrdInfo = 0x0196;
    return type == Record::Bof || type == Record::FilePass || type == InterfaceHdr || type == RrdHead ||
        type == UsrExcl || type == FileLock || type == RrdInfo;
}

// The password verifier of XOR obfuscation, from the password's 8-bit characters.
std::uint16_t XorVerifier(std::string_view password)
{
    unsigned verifier = 0;
    auto take = [&verifier](unsigned char byte) {
        verifier = ((verifier >> 14 & 1) | (verifier << 1 & 0x7FFF)) ^ byte;
    };
    for (auto c = password.rbegin(); c != password.rend(); ++c)
        take(static_cast<unsigned char>(*c));
    take(static_cast<unsigned char>(password.size()));
    return static_cast<std::uint16_t>(verifier ^ 0xCE4B);
}

// True when the key of block 0 decrypts the verifier to a value whose hash is the hash stored.
bool Verifies(const std::string& key, std::string verifier, std::string hash, std::string_view algorithm)
{
    Crypto::Rc4 rc4(key);
    rc4.Apply(verifier.data(), verifier.size());
    rc4.Apply(hash.data(), hash.size());
    const std::string expected = Crypto::Digest(algorithm, {verifier});
    return !expected.empty() && hash.compare(0, expected.size(), expected) == 0;
}

// RC4 with MD5: salt, verifier and its hash follow the version.
std::optional<BlockKey> Rc4Key(const std::string& d)
{
    if (d.size() < 54)
        Damaged("the encryption record is cut short");
    const std::string salt = d.substr(6, 16);
    const std::string truncated = Crypto::Digest("MD5", {Crypto::DefaultPasswordUtf16()}).substr(0, 5);
    std::string rounds;
    for (int i = 0; i < 16; ++i)
        rounds += truncated + salt;
    const std::string base = Crypto::Digest("MD5", {rounds}).substr(0, 5);
    BlockKey key = [base](std::uint32_t block) { return Crypto::Digest("MD5", {base, Crypto::Le32(block)}); };
    if (!Verifies(key(0), d.substr(22, 16), d.substr(38, 16), "MD5"))
        return std::nullopt;
    return key;
}

// RC4 CryptoAPI: an encryption header (algorithms, key size) and a verifier follow the version.
std::optional<BlockKey> CryptoApiKey(const std::string& d)
{
    if (d.size() < 14)
        Damaged("the encryption record is cut short");
    const std::size_t headerSize = U32(d, 10);
    const std::size_t header = 14;
    const std::size_t verifier = header + headerSize;
    if (headerSize < 20 || headerSize > d.size() - header || d.size() - verifier < 40)
        Damaged("the encryption record is cut short");
    const std::uint32_t hashSize = U32(d, verifier + 36);
    if (U32(d, header + 8) != AlgorithmRc4 || U32(d, header + 12) != Crypto::AlgorithmSha1 || U32(d, verifier) != 16 ||
        d.size() - verifier - 40 < hashSize)
        PasswordProtected();
    // A key size of 0 means 40 bits; a 40-bit key is used padded with zeros to 128 bits.
    const std::uint32_t bits = U32(d, header + 16) == 0 ? 40 : U32(d, header + 16);
    if (bits < 40 || bits > 128 || bits % 8 != 0)
        PasswordProtected();
    const std::string base = Crypto::Digest("SHA1", {d.substr(verifier + 4, 16), Crypto::DefaultPasswordUtf16()});
    BlockKey key = [base, bits](std::uint32_t block) {
        std::string key = Crypto::Digest("SHA1", {base, Crypto::Le32(block)}).substr(0, bits / 8);
        if (bits == 40)
            key.resize(16, '\0');
        return key;
    };
    if (!Verifies(key(0), d.substr(verifier + 20, 16), d.substr(verifier + 40, hashSize), "SHA1"))
        return std::nullopt;
    return key;
}

// The key stream over the whole workbook stream: the key changes with every block, and a byte
// at a given place of the stream is always taken with the key stream at that place.
class KeyStream {
public:
    explicit KeyStream(BlockKey key) : key_(std::move(key)) {}

    // Decrypts bytes [from, to) of `stream`; a call never goes back before the previous one.
    void Apply(std::string& stream, std::size_t from, std::size_t to)
    {
        while (from < to) {
            const std::size_t block = from / BlockSize;
            if (!rc4_ || block != block_) {
                rc4_.emplace(key_(static_cast<std::uint32_t>(block)));
                block_ = block;
                at_ = block * BlockSize;
            }
            rc4_->Skip(from - at_);
            const std::size_t end = std::min(to, (block + 1) * BlockSize);
            rc4_->Apply(stream.data() + from, end - from);
            at_ = end;
            from = end;
        }
    }

private:
    BlockKey key_;
    std::optional<Crypto::Rc4> rc4_;
    std::size_t block_ = 0;
    std::size_t at_ = 0;
};

} // namespace

std::string DecryptWithDefaultPassword(const std::string& stream)
{
    RecordReader reader(stream);
    RecordView record;
    bool found = false;
    while (!found && reader.Next(record) && record.type != Record::Eof)
        found = record.type == Record::FilePass;
    if (!found || record.data.size() < 2)
        Damaged("the encryption record is missing or cut short");
    const std::string filePass = record.data;
    const std::size_t filePassAt = record.offset;
    const std::size_t filePassEnd = filePassAt + 4 + filePass.size();

    std::optional<BlockKey> key;
    if (U16(filePass, 0) == XorObfuscation) {
        if (filePass.size() < 6)
            Damaged("the encryption record is cut short");
        if (U16(filePass, 4) == XorVerifier(Crypto::DefaultPassword))
            throw Error(Problem::ProtectedWithoutPassword,
                        "the workbook is protected without a password in an old form the program does not read; "
                        "save it again without protection");
    } else if (U16(filePass, 0) == Rc4Encryption && filePass.size() >= 6) {
        const std::uint16_t major = U16(filePass, 2);
        const std::uint16_t minor = U16(filePass, 4);
        if (major == 1 && minor == 1)
            key = Rc4Key(filePass);
        else if (major >= 2 && major <= 4 && minor == 2)
            key = CryptoApiKey(filePass);
    }
    if (!key)
        PasswordProtected();

    std::string plain = stream;
    KeyStream keyStream(std::move(*key));
    RecordReader encrypted(stream, filePassEnd);
    while (encrypted.Next(record)) {
        if (InTheClear(record.type))
            continue;
        // A sheet's entry keeps the sheet's offset in the clear.
        const std::size_t from = record.offset + 4 + (record.type == Record::BoundSheet ? 4 : 0);
        keyStream.Apply(plain, from, record.offset + 4 + record.data.size());
    }

    // Without the FILEPASS record the sheets, which all lie after it, move up.
    plain.erase(filePassAt, filePassEnd - filePassAt);
    const std::size_t removed = filePassEnd - filePassAt;
    RecordReader globals(plain);
    while (globals.Next(record) && record.type != Record::Eof) {
        if (record.type == Record::BoundSheet && record.data.size() >= 4 && U32(record.data, 0) >= filePassEnd)
            Bytes::Set32(plain, record.offset + 4, static_cast<std::uint32_t>(U32(record.data, 0) - removed));
    }
    return plain;
}

} // namespace Spreadsheet::Biff
