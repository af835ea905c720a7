/*
 * Tests Util::RSA signing against the openssl command-line tool, which has to be on the path.
 * SetUp writes a small data file and has openssl put its binary SHA-1 digest next to it, and
 * MakeKey generates a PEM key and its public half. A test passes the Base64 digest to Sign and
 * checks the Base64 signature with openssl dgst -verify. The static s_key_, which tests set to the
 * pass phrase before a signer is built, and s_cryptoLibrary_ are shared by all signers, so SetUp
 * and TearDown reset them to keep tests apart.
 */
#include "util/Rsa.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "harness/Files.h"
#include "harness/TempEnvironment.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;

using Harness::ReadFile;

// Runs a command with its output discarded and returns the raw std::system status, which is 0 when
// the command succeeded.
int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

class Rsa : public ::testing::Test {
protected:
    void SetUp() override
    {
        Util::RSA::s_key_.clear();
        std::ofstream(data, std::ios::binary) << "message to sign";
        ASSERT_EQ(Shell("openssl dgst -sha1 -binary -out " + digest.string() + " " + data.string()), 0);
    }

    void TearDown() override
    {
        Util::RSA::s_key_.clear();
        Util::RSA::s_cryptoLibrary_ = "libcrypto.so.3";
    }

    // Makes a key with the openssl command; a non-empty phrase encrypts it.
    fs::path MakeKey(const std::string& name, int bits, const std::string& phrase = "")
    {
        const fs::path key = home.Root() / (name + ".pem");
        // Both pass options are added only when there is a phrase, so an empty phrase gives an
        // unencrypted key.
        const std::string cipher = phrase.empty() ? "" : " -aes256 -passout pass:" + phrase;
        const std::string passIn = phrase.empty() ? "" : " -passin pass:" + phrase;
        EXPECT_EQ(Shell("openssl genrsa" + cipher + " -out " + key.string() + " " + std::to_string(bits)), 0);
        const fs::path pub = home.Root() / (name + ".pub");
        // The public half is written as name.pub, the file name Verifies looks for.
        EXPECT_EQ(Shell("openssl rsa" + passIn + " -in " + key.string() + " -pubout -out " + pub.string()), 0);
        return key;
    }

    // Whether openssl accepts the Base64 signature of `data` under the key's public half.
    bool Verifies(const std::string& name, const std::string& signature)
    {
        const fs::path file = home.Root() / (name + ".sig");
        // The signature is decoded to raw bytes because openssl reads a binary signature file.
        std::ofstream(file, std::ios::binary) << Util::Text::StringOp::FromBase64(signature);
        return Shell("openssl dgst -sha1 -verify " + home.Root().string() + "/" + name + ".pub -signature " +
                     file.string() + " " + data.string()) == 0;
    }

    // Sign takes the digest in Base64, so the raw digest file is encoded first.
    std::string Digest() const { return Util::Text::StringOp::ToBase64(ReadFile(digest)); }

    Harness::TempEnvironment home;
    fs::path data = home.Root() / "data.txt";
    fs::path digest = home.Root() / "data.sha1";
};

TEST_F(Rsa, SignsWithAPlainKeyAndWithAnEncryptedOne)
{
    const fs::path plain = MakeKey("plain", 2048);
    const fs::path locked = MakeKey("locked", 2048, "s3cret-phrase");

    Util::RSA plainSigner(plain.string());
    const std::string plainSignature = plainSigner.Sign(Digest(), L"ignored");
    // A 2048-bit key gives a 256-byte signature, one byte for every 8 bits of modulus.
    EXPECT_EQ(Util::Text::StringOp::FromBase64(plainSignature).size(), 256u);
    EXPECT_TRUE(Verifies("plain", plainSignature));

    // The phrase is set before the signer is constructed, because the key is loaded during
    // construction.
    Util::RSA::s_key_ = "s3cret-phrase";
    Util::RSA lockedSigner(locked.string());
    ASSERT_TRUE(lockedSigner.HasKey());
    EXPECT_TRUE(Verifies("locked", lockedSigner.Sign(Digest(), L"")));
    // Verifying under the other key fails, which shows that the signature depends on the key used.
    EXPECT_FALSE(Verifies("plain", lockedSigner.Sign(Digest(), L"")));
}

TEST_F(Rsa, KeysLongerThan2048BitsGetWholeSignatures)
{
    const fs::path key = MakeKey("long", 4096);
    Util::RSA signer(key.string());
    const std::string signature = signer.Sign(Digest(), L"");
    // 4096 bits give 512 bytes; the whole signature has to come back, not just its first 256
    // bytes.
    EXPECT_EQ(Util::Text::StringOp::FromBase64(signature).size(), 512u);
    EXPECT_TRUE(Verifies("long", signature));
}

TEST_F(Rsa, WrongPassPhrasePrintsOneLineAndHoldsNoKey)
{
    const fs::path locked = MakeKey("locked", 2048, "right-phrase");
    // Both a wrong phrase and no phrase fail to load the encrypted key.
    for (const std::string phrase : {"wrong-phrase", ""}) {
        Util::RSA::s_key_ = phrase;
        testing::internal::CaptureStdout();
        Util::RSA signer(locked.string());
        const std::string printed = testing::internal::GetCapturedStdout();

        // The one line is a number, possibly negative, then a colon and a space, then the message
        // text.
        EXPECT_TRUE(std::regex_match(printed, std::regex("-?[0-9]+: [^\n]+\n"))) << printed;
        EXPECT_FALSE(signer.HasKey());
        EXPECT_EQ(signer.Sign(Digest(), L""), "");
    }
}

TEST_F(Rsa, SignerWithoutKeySignsNothingAndSaysNothing)
{
    const fs::path key = MakeKey("plain", 1024);
    testing::internal::CaptureStdout();
    Util::RSA missingFile((home.Root() / "absent.pem").string());
    // Set between the two constructions, so only the second signer looks for a library that does
    // not exist; TearDown restores the name.
    Util::RSA::s_cryptoLibrary_ = "libkestrine-absent.so";
    Util::RSA missingLibrary(key.string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(missingFile.Sign(Digest(), L""), "");
    EXPECT_EQ(missingLibrary.Sign(Digest(), L""), "");
}

TEST_F(Rsa, FailedSigningGivesEmptyTextAndBadBase64Throws)
{
    const fs::path key = MakeKey("plain", 2048);
    Util::RSA signer(key.string());
    ASSERT_TRUE(signer.HasKey());

    // A "digest" longer than the key can hold makes RSA_sign fail.
    EXPECT_EQ(signer.Sign(Util::Text::StringOp::ToBase64(std::string(1000, 'x')), L""), "");
    // Text that is not Base64 throws a runtime_error whose message starts with "Decoding error: "
    // instead of returning empty text.
    try {
        signer.Sign("not base64!", L"");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Decoding error: ", 0), 0u) << e.what();
    }
}

TEST(RsaPassPhrase, CallbackFillsAtMostTheBuffer)
{
    char buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    char phrase[] = "abc";
    // The callback returns the number of bytes copied; after a short phrase the rest of the buffer
    // comes back zeroed.
    EXPECT_EQ(Util::RSA::PassPhraseCallback(buffer, sizeof buffer, 0, phrase), 3);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("abc\0\0\0\0\0", 8));

    char longPhrase[] = "0123456789";
    // With a 4-byte limit, a 10-byte phrase is cut to 4 bytes and no terminator fits.
    EXPECT_EQ(Util::RSA::PassPhraseCallback(buffer, 4, 0, longPhrase), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
}

} // namespace
