// Workbooks that a spreadsheet program encrypted with its built-in default password (their
// structure is protected; they open without asking for a password) read as their cells say;
// workbooks with a password of their own stay refused. LibreOffice made default-password.xls
// (RC4), default-password.xlsx (standard AES encryption) and encrypted.xls/.xlsx with a password
// (make-fixtures.py); the RC4 CryptoAPI and agile encryptions, which it does not write, are made
// here as the format describes them. LibreOffice opens what these helpers make with the default
// password without asking, and refuses the others (it takes no 40-bit CryptoAPI keys at all).
#include <gtest/gtest.h>

#include <functional>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "app/phonebook/spreadsheet/CompoundFile.h"
#include "app/phonebook/spreadsheet/Crypto.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "tests/phonebook/BiffTestSupport.h"
#include "tests/phonebook/SpreadsheetTestSupport.h"
#include "tests/util/TempFolder.h"

namespace {

using namespace BiffTest;
using Spreadsheet::Problem;
namespace Crypto = Spreadsheet::Crypto;

std::string Utf16(const std::string& ascii)
{
    std::string units;
    for (const char c : ascii)
        units += std::string{c, '\0'};
    return units;
}

const std::string DefaultPassword = Utf16("VelvetSweatshop");
const std::string OwnPassword = Utf16("kestrine");

std::string Le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    Set32(bytes, 0, value);
    return bytes;
}

std::string Le16(unsigned value)
{
    std::string bytes(2, '\0');
    Set16(bytes, 0, value);
    return bytes;
}

// cells.xls with a FILEPASS record of `data` right after its first BOF record; the record's end.
size_t WithFilePass(std::string& stream, const std::string& data)
{
    const size_t at = 4 + Get16(stream, 2);
    Splice(stream, at, 0, Record(0x002F, data));
    return at + 4 + data.size();
}

// Encrypts the data of every record after `from` with RC4, whose key changes every 1024 bytes
// of the stream: BOF and FILEPASS records stay in the clear, and so does a sheet's offset.
void EncryptRecords(std::string& stream, size_t from, const std::function<std::string(std::uint32_t)>& key)
{
    std::string keyStream;
    size_t block = SIZE_MAX;
    for (size_t at = from; at + 4 <= stream.size(); at += 4 + Get16(stream, at + 2)) {
        const std::uint16_t type = Get16(stream, at);
        if (type == 0x0809 || type == 0x002F || type == 0x00E1 || type == 0x0138 || type == 0x0194 ||
            type == 0x0195 || type == 0x0196)
            continue;
        for (size_t p = at + 4 + (type == 0x0085 ? 4 : 0); p < at + 4 + Get16(stream, at + 2); ++p) {
            if (p / 1024 != block) {
                block = p / 1024;
                keyStream.assign(1024, '\0');
                Crypto::Rc4(key(static_cast<std::uint32_t>(block))).Apply(keyStream.data(), keyStream.size());
            }
            stream[p] = static_cast<char>(stream[p] ^ keyStream[p % 1024]);
        }
    }
}

// cells.xls encrypted with RC4 CryptoAPI (SHA-1) under the password, as Excel encrypts it.
std::string CryptoApiXls(const std::string& password, std::uint32_t keyBits)
{
    std::string header = Le32(0x04) + Le32(0) + Le32(0x6801) + Le32(0x8004) + Le32(keyBits) + Le32(1) + Le32(0) +
        Le32(0) + Utf16("Microsoft Enhanced Cryptographic Provider v1.0") + std::string(2, '\0');
    const std::string salt = "0123456789abcdef";
    const std::string base = Crypto::Digest("SHA1", {salt, password});
    auto key = [&](std::uint32_t block) {
        std::string key = Crypto::Digest("SHA1", {base, Le32(block)}).substr(0, keyBits / 8);
        if (keyBits == 40)
            key.resize(16, '\0');
        return key;
    };
    std::string verifier = "the verifier 16b";
    std::string hash = Crypto::Digest("SHA1", {verifier});
    Crypto::Rc4 rc4(key(0));
    rc4.Apply(verifier.data(), verifier.size());
    rc4.Apply(hash.data(), hash.size());
    const std::string filePass = Le16(1) + Le16(4) + Le16(2) + Le32(0x04) + Le32(static_cast<std::uint32_t>(header.size())) +
        header + Le32(16) + salt + verifier + Le32(20) + hash;
    std::string stream = WorkbookStream(SheetTest::Fixture("cells.xls"));
    EncryptRecords(stream, WithFilePass(stream, filePass), key);
    return Spreadsheet::CompoundFile::Write(L"Workbook", stream);
}

std::string Aes256Cbc(const std::string& key, const std::string& iv, std::string data)
{
    data.resize((data.size() + 15) / 16 * 16, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(iv.data()));
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    std::string out(data.size(), '\0');
    int written = 0;
    EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    return out;
}

// cells.xlsx in agile encryption (AES-256, SHA-512, 100 000 rounds) under the password, as
// Excel encrypts it, with the package's HMAC.
std::string AgileXlsx(const std::string& password)
{
    const std::string package = SheetTest::ReadBytes(SheetTest::Fixture("cells.xlsx"));
    const std::string dataSalt = "data salt 16byte";
    const std::string passwordSalt = "password salt 16";
    const std::string secret = "the package's key of 32 bytes...";
    const std::string hashed = Crypto::IteratedDigest("SHA512", passwordSalt, password, 100000);
    auto keyFor = [&](const char* blockKey) {
        return Crypto::Digest("SHA512", {hashed, std::string_view(blockKey, 8)}).substr(0, 32);
    };
    auto ivFor = [&](std::string_view blockKey) { return Crypto::Digest("SHA512", {dataSalt, blockKey}).substr(0, 16); };

    std::string encrypted = std::string(8, '\0');
    Set32(encrypted, 0, static_cast<std::uint32_t>(package.size()));
    for (size_t at = 0, segment = 0; at < package.size(); at += 4096, ++segment)
        encrypted += Aes256Cbc(secret, ivFor(Le32(static_cast<std::uint32_t>(segment))), package.substr(at, 4096));
    const std::string hmacKey(64, '\x5c');
    unsigned char hmac[EVP_MAX_MD_SIZE];
    unsigned int hmacSize = 0;
    HMAC(EVP_sha512(), hmacKey.data(), static_cast<int>(hmacKey.size()),
         reinterpret_cast<const unsigned char*>(encrypted.data()), encrypted.size(), hmac, &hmacSize);

    const std::string verifierInput = "verifier input..";
    auto base64 = [](const std::string& bytes) {
        std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        text.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                                        static_cast<int>(bytes.size()))));
        return text;
    };
    const std::string cipher = R"( blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" )"
                               R"(cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512" saltSize="16")";
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" )"
        R"(xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password">)"
        R"(<keyData)" +
        cipher + R"( saltValue=")" + base64(dataSalt) + R"("/>)" + R"(<dataIntegrity encryptedHmacKey=")" +
        base64(Aes256Cbc(secret, ivFor("\x5f\xb2\xad\x01\x0c\xb9\xe1\xf6"), hmacKey)) +
        R"(" encryptedHmacValue=")" +
        base64(Aes256Cbc(secret, ivFor("\xa0\x67\x7f\x02\xb2\x2c\x84\x33"), std::string(reinterpret_cast<char*>(hmac), hmacSize))) +
        R"("/><keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">)"
        R"(<p:encryptedKey spinCount="100000")" +
        cipher + R"( saltValue=")" + base64(passwordSalt) + R"(" encryptedVerifierHashInput=")" +
        base64(Aes256Cbc(keyFor("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79"), passwordSalt, verifierInput)) +
        R"(" encryptedVerifierHashValue=")" +
        base64(Aes256Cbc(keyFor("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e"), passwordSalt,
                         Crypto::Digest("SHA512", {verifierInput}))) +
        R"(" encryptedKeyValue=")" + base64(Aes256Cbc(keyFor("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6"), passwordSalt, secret)) +
        R"("/></keyEncryptor></keyEncryptors></encryption>)";
    std::string info = Le16(4) + Le16(4) + Le32(0x40) + xml;
    // Trailing white space keeps the stream out of the container's mini stream.
    info.resize(4096, ' ');
    encrypted.resize(std::max<size_t>(encrypted.size(), 4096), '\0');
    return Container({{"EncryptionInfo", info}, {"EncryptedPackage", encrypted}});
}

// An .xls whose FILEPASS record is XOR obfuscation with the verifier of a password; openpyxl's
// hash_password gives 9A0A for the default password and 8DD9 for "kestrine" (the same verifier).
std::string XorXls(unsigned verifier)
{
    std::string stream = WorkbookStream(SheetTest::Fixture("cells.xls"));
    WithFilePass(stream, Le16(0) + Le16(0x1234) + Le16(verifier));
    return Spreadsheet::CompoundFile::Write(L"Workbook", stream);
}

// cells.xls with a FILEPASS record of `data` and nothing encrypted: the record alone decides.
std::string WithBareFilePass(const std::string& data)
{
    std::string stream = WorkbookStream(SheetTest::Fixture("cells.xls"));
    WithFilePass(stream, data);
    return Spreadsheet::CompoundFile::Write(L"Workbook", stream);
}

// The start of an RC4 CryptoAPI FILEPASS record whose encryption header claims `headerSize`
// bytes, followed by the header's fixed fields only (RC4, SHA-1, 128 bits).
std::string CryptoApiFilePass(std::uint32_t headerSize)
{
    return Le16(1) + Le16(4) + Le16(2) + Le32(0x04) + Le32(headerSize) + Le32(0x04) + Le32(0) + Le32(0x6801) +
        Le32(0x8004) + Le32(128) + Le32(1) + Le32(0) + Le32(0);
}

struct Made {
    const char* name;
    std::function<std::string()> bytes;
};

TEST(DefaultPassword, WorkbooksEncryptedWithItReadAsTheirCells)
{
    const Made cases[] = {
        {"LibreOffice .xls, RC4", [] { return SheetTest::ReadBytes(SheetTest::Fixture("default-password.xls")); }},
        {"LibreOffice .xlsx, standard encryption",
         [] { return SheetTest::ReadBytes(SheetTest::Fixture("default-password.xlsx")); }},
        {".xls, RC4 CryptoAPI with a 128-bit key", [] { return CryptoApiXls(DefaultPassword, 128); }},
        {".xls, RC4 CryptoAPI with a 40-bit key", [] { return CryptoApiXls(DefaultPassword, 40); }},
        {".xlsx, agile encryption", [] { return AgileXlsx(DefaultPassword); }},
    };
    for (const Made& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto path = folder.path() / "sheet";
        const std::string bytes = c.bytes();
        SheetTest::WriteBytes(path, bytes);
        const bool xls = std::string(c.name).find(".xlsx") == std::string::npos;
        const auto plain = SheetTest::Fixture(xls ? "cells.xls" : "cells.xlsx");
        try {
            for (const Through holder : {Through::Excel, Through::Wps})
                EXPECT_EQ(ReadAll(path, holder), ReadAll(plain, holder));
            // Never written back: the program cannot encrypt it again.
            ExcelWorkbook excel;
            const auto cells = excel.GetCells(excel.Open(excel.CreateApplication(), folder.wide("sheet")));
            EXPECT_THROW(excel.WriteRow(cells, 1, {L"x"}), Spreadsheet::Error);
            excel.Close();
            EXPECT_EQ(SheetTest::ReadBytes(path), bytes);
        } catch (const Spreadsheet::Error& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(DefaultPassword, AWorkbookWithAPasswordOfItsOwnStaysRefused)
{
    const struct {
        Made made;
        Problem problem;
    } cases[] = {
        {{"LibreOffice .xls, RC4", [] { return SheetTest::ReadBytes(SheetTest::Fixture("encrypted.xls")); }},
         Problem::Encrypted},
        {{"LibreOffice .xlsx, standard encryption",
          [] { return SheetTest::ReadBytes(SheetTest::Fixture("encrypted.xlsx")); }},
         Problem::Encrypted},
        {{".xls, RC4 CryptoAPI", [] { return CryptoApiXls(OwnPassword, 128); }}, Problem::Encrypted},
        {{".xlsx, agile encryption", [] { return AgileXlsx(OwnPassword); }}, Problem::Encrypted},
        {{".xls, XOR obfuscation", [] { return XorXls(0x8DD9); }}, Problem::Encrypted},
        // Verified, but not decrypted: the user is told to save it again without protection.
        {{".xls, XOR obfuscation with the default password", [] { return XorXls(0x9A0A); }},
         Problem::ProtectedWithoutPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made.name);
        TempFolder folder;
        SheetTest::WriteBytes(folder.path() / "sheet", c.made.bytes());
        try {
            ReadAll(folder.path() / "sheet", Through::Excel);
            ADD_FAILURE() << "opened";
        } catch (const Spreadsheet::Error& error) {
            EXPECT_EQ(error.GetProblem(), c.problem) << error.what();
        }
    }
}

TEST(DefaultPassword, AnEncryptionRecordThatDoesNotHoldTogetherIsDamaged)
{
    const Made cases[] = {
        {"RC4 cut inside its verifier", [] { return WithBareFilePass(Le16(1) + Le16(1) + Le16(1) + std::string(40, 'x')); }},
        // The header runs past the record by less than its own offset in the record.
        {"RC4 CryptoAPI whose header runs past the record", [] { return WithBareFilePass(CryptoApiFilePass(46)); }},
        {"RC4 CryptoAPI whose header fills the record", [] { return WithBareFilePass(CryptoApiFilePass(32)); }},
    };
    for (const Made& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        SheetTest::WriteBytes(folder.path() / "sheet", c.bytes());
        try {
            ReadAll(folder.path() / "sheet", Through::Excel);
            ADD_FAILURE() << "opened";
        } catch (const Spreadsheet::Error& error) {
            EXPECT_EQ(error.GetProblem(), Problem::Damaged) << error.what();
        }
    }
}

} // namespace
