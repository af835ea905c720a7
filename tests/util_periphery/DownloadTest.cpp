/*
 * Tests Util::DownloadInfo against a LoopbackServer on 127.0.0.1. It checks the info-file text
 * written by Serialize and read by Get, and Resume. Resume fetches the next byte range into "<save
 * path>.tmp" and, once the resource is complete, leaves it at the save path with the partial file
 * gone. ServeRange acts as a server that honours Range, and Ranges pulls the Range header from
 * each request so tests can check the step sizes. Resume returns true while more remains and false
 * once finished or failed. The fixture supplies a temporary root and a non-ASCII target name.
 */
#include "util/Download.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "LoopbackServer.h"
#include "harness/Files.h"
#include "harness/TempEnvironment.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;

std::string Resource(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

using Harness::ReadFile;

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Serves `resource` by byte ranges, as a server that honours Range does.
LoopbackServer::Reply ServeRange(const std::string& resource, const std::string& request)
{
    std::smatch range;
    // A request without a closed range "bytes=a-b" gets 400.
    if (!std::regex_search(request, range, std::regex("\r\nRange: bytes=(\\d+)-(\\d+)\r\n")))
        return {"HTTP/1.1 400 Bad Request\r\n\r\n"};
    const std::size_t first = std::stoul(range[1]);
    // The end is clamped to the last byte: asking for 1000002-1500002 of 1200000 bytes sends
    // 1000002-1199999.
    const std::size_t last = std::min<std::size_t>(std::stoul(range[2]), resource.size() - 1);
    // A start past the end gets 416 with the total size.
    if (first >= resource.size())
        return {"HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(resource.size()) +
                "\r\n\r\n"};
    return {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
            std::to_string(last) + "/" + std::to_string(resource.size()) + "\r\n\r\n" +
            resource.substr(first, last - first + 1)};
}

std::vector<std::string> Ranges(const std::vector<std::string>& requests)
{
    std::vector<std::string> ranges;
    for (const std::string& request : requests) {
        std::smatch range;
        // A request without a Range header leaves the match empty, so "" is pushed.
        std::regex_search(request, range, std::regex("\r\nRange: ([^\r]*)\r\n"));
        ranges.push_back(range[1]);
    }
    return ranges;
}

class Download : public ::testing::Test {
protected:
    Util::DownloadInfo Info(const LoopbackServer& server, const std::string& path = "/files/a.bin") const
    {
        Util::DownloadInfo info;
        info.url = Util::Text::StringOp::FromUTF8("http://127.0.0.1:" + server.Port() + path);
        info.savePath = Util::Text::StringOp::FromUTF8(target.string());
        return info;
    }

    Harness::TempEnvironment home;
    // The non-ASCII name checks that paths survive the wide and UTF-8 conversions.
    fs::path target = home.Root() / "下载.bin";
    fs::path partial = home.Root() / "下载.bin.tmp";
};

TEST_F(Download, InfoFileRoundTripTakesReceivedFromThePartialFile)
{
    Util::DownloadInfo info;
    info.url = L"http://example.invalid/文件?a=1";
    info.savePath = Util::Text::StringOp::FromUTF8(target.string());
    info.total = 99;
    info.received = 42;
    const std::string text = info.Serialize();
    // Serialize writes only the url as UTF-8 and the save path, each ending in "\r\n"; total and
    // received are left out.
    EXPECT_EQ(text, Util::Text::StringOp::ToUTF8(info.url) + "\r\n" + target.string() + "\r\n");

    const fs::path infoFile = home.Root() / "a.info";
    WriteFile(infoFile, text);
    WriteFile(partial, std::string(1234, 'x'));

    const auto read = Util::DownloadInfo::Get(Util::Text::StringOp::FromUTF8(infoFile.string()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->url, info.url);
    EXPECT_EQ(read->savePath, info.savePath);
    EXPECT_EQ(read->total, 0);
    // Get takes received from the partial file's size, 1234, and leaves total at 0.
    EXPECT_EQ(read->received, 1234);

    // A missing info file gives an empty result.
    EXPECT_FALSE(Util::DownloadInfo::Get(Util::Text::StringOp::FromUTF8((home.Root() / "none.info").string())));
}

TEST_F(Download, LongUrlStaysOneField)
{
    // Lengths around 1022 and one far longer check that the url reads back whole and the save path
    // still follows it.
    for (const std::size_t length : {1021u, 1022u, 1023u, 5000u}) {
        Util::DownloadInfo info;
        info.url = L"http://127.0.0.1/" + std::wstring(length - 17, L'q');
        info.savePath = Util::Text::StringOp::FromUTF8(target.string());
        const fs::path infoFile = home.Root() / "long.info";
        WriteFile(infoFile, info.Serialize());

        const auto read = Util::DownloadInfo::Get(Util::Text::StringOp::FromUTF8(infoFile.string()));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->url, info.url) << length;
        EXPECT_EQ(read->savePath, info.savePath) << length;
    }
}

TEST_F(Download, OneStepOfExactly500001BytesCompletes)
{
    const std::string resource = Resource(500001);
    LoopbackServer server([&](const std::string& request) { return ServeRange(resource, request); });
    Util::DownloadInfo info = Info(server);

    // One range of 500001 bytes, 0-500000, covers the whole resource, so the first Resume finishes
    // and returns false.
    EXPECT_FALSE(info.Resume());
    EXPECT_EQ(ReadFile(target), resource);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(info.total, 500001);
    EXPECT_EQ(info.received, 500001);

    EXPECT_FALSE(info.Resume());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u) << "a finished download sends nothing";
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /files/a.bin HTTP/1.1");
    EXPECT_EQ(Ranges(requests), std::vector<std::string>{"bytes=0-500000"});
}

TEST_F(Download, ResumesFromZeroInSteps)
{
    const std::string resource = Resource(1200000);
    LoopbackServer server([&](const std::string& request) { return ServeRange(resource, request); });
    Util::DownloadInfo info = Info(server);

    // Each step asks for 500001 bytes starting at received: 0-500000, then 500001-1000001, then
    // 1000002-1500002. The third gets the remaining 199998 bytes and completes.
    EXPECT_TRUE(info.Resume());
    EXPECT_EQ(fs::file_size(partial), 500001u);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(info.Resume());
    EXPECT_FALSE(info.Resume());

    EXPECT_EQ(ReadFile(target), resource);
    EXPECT_EQ(Ranges(server.Requests()),
              (std::vector<std::string>{"bytes=0-500000", "bytes=500001-1000001", "bytes=1000002-1500002"}));
}

TEST_F(Download, ResumesFromAPartialFileReadBackByGet)
{
    const std::string resource = Resource(300000);
    LoopbackServer server([&](const std::string& request) { return ServeRange(resource, request); });
    WriteFile(partial, resource.substr(0, 1000));
    const fs::path infoFile = home.Root() / "a.info";
    WriteFile(infoFile, Info(server).Serialize());

    const auto info = Util::DownloadInfo::Get(Util::Text::StringOp::FromUTF8(infoFile.string()));
    ASSERT_TRUE(info);
    // received starts at 1000, the partial file's size, so the single range begins there and
    // covers the rest of the 300000 bytes.
    EXPECT_FALSE(info->Resume());

    EXPECT_EQ(ReadFile(target), resource);
    EXPECT_EQ(Ranges(server.Requests()), std::vector<std::string>{"bytes=1000-501000"});
}

TEST_F(Download, WholeResourceAnsweredWith200EndsTheDownload)
{
    const std::string resource = Resource(700000);
    LoopbackServer server([&](const std::string&) {
        return LoopbackServer::Reply{"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + resource};
    });
    // Bytes of an earlier step must not end up in front of the whole resource.
    WriteFile(partial, resource.substr(0, 1000));
    Util::DownloadInfo info = Info(server);
    info.received = 1000;

    // A 200 reply carrying the whole body replaces the 1000 partial bytes instead of being
    // appended, and received becomes 700000.
    EXPECT_FALSE(info.Resume());
    EXPECT_EQ(ReadFile(target), resource);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(info.received, 700000);
    EXPECT_FALSE(info.Resume());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(Download, FailedStepsLeaveThePartialFileAlone)
{
    const std::string resource = Resource(5000);
    const struct {
        const char* name;
        LoopbackServer::Reply reply;
    } cases[] = {
        {"refused range", {"HTTP/1.1 416 Range Not Satisfiable\r\n\r\n"}},
        {"not found", {"HTTP/1.1 404 Not Found\r\n\r\nnothing here"}},
        {"cut short", {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 100-4999/5000\r\n\r\nabc", false, true}},
        {"not http", {"SPDY 206 x\r\n\r\n"}},
    };
    for (const auto& c : cases) {
        LoopbackServer server([&](const std::string&) { return c.reply; });
        WriteFile(partial, resource.substr(0, 100));
        Util::DownloadInfo info = Info(server);
        info.received = 100;

        // Each failing reply ends the step with false, leaving the partial file as it was and
        // writing no target.
        EXPECT_FALSE(info.Resume()) << c.name;
        EXPECT_EQ(ReadFile(partial), resource.substr(0, 100)) << c.name;
        EXPECT_FALSE(fs::exists(target)) << c.name;
    }
}

TEST_F(Download, UrlWithoutPathAsksForTheRoot)
{
    const std::string resource = Resource(10);
    LoopbackServer server([&](const std::string& request) { return ServeRange(resource, request); });
    // With an empty path the url ends at the port, and the request asks for "/".
    Util::DownloadInfo info = Info(server, "");

    EXPECT_FALSE(info.Resume());
    EXPECT_EQ(ReadFile(target), resource);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET / HTTP/1.1\r\n", 0), 0u);
}

} // namespace
