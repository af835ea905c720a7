#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/media/upload/AnnouncedName.h"
#include "app/media/upload/SendFile.h"
#include "harness/Files.h"
#include "harness/TempEnvironment.h"
#include "json/Elements.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "standin/Phone.h"
#include "tests/support/Wait.h"
#include "usb/UsbPort.h"
#include "util/Log.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Standin::Fault;
using Standin::FaultKind;
using TestSupport::WaitUntil;

// The reset path runs after one second here, not after 35.
const Upload::Limits kQuick{1, 0ms};

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + i / 256) & 0xFF);
    return bytes;
}

using Harness::ReadFile;

std::size_t ThreadCount()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The stand-in telephone, empty, plugged in and opened; its log lines are kept.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        phone = std::make_unique<Standin::Phone>(Standin::PhoneOptions{env.Root() / "phone", "upload-phone"});
        phone->SetLog([this](const std::string& line) {
            std::lock_guard guard(logLock);
            log.push_back(line);
        });
        phone->Plug();
        ASSERT_TRUE(UsbPort::DeviceChange());
    }

    void TearDown() override
    {
        phone->Unplug();
        UsbPort::DeviceChange();
    }

    std::wstring WriteLocal(const std::string& name, const std::string& bytes)
    {
        const fs::path path = env.Root() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return Util::Text::StringOp::FromUTF8(path.string());
    }

    // The Creator the pages send first.
    void Announce(const std::wstring& name)
    {
        Data::Creator creator(Data::ResourceType::Pictures);
        creator.name = name;
        const json::Object reply = creator.Transfer();
        ASSERT_EQ(reply[Data::Key::ReturnCode].As<json::Number>().Value(), 0);
    }

    fs::path Stored(const std::string& name) const { return env.Root() / "phone" / "pictures" / name; }

    int LogLines(const std::string& part)
    {
        std::lock_guard guard(logLock);
        int count = 0;
        for (const std::string& line : log)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    Harness::TempEnvironment env;
    std::unique_ptr<Standin::Phone> phone;
    std::mutex logLock;
    std::vector<std::string> log;
    std::vector<int> positions;
    Upload::Progress progress = [this](int position) { positions.push_back(position); };
};

TEST_F(UploadTest, FilesArriveWholeInFramesOfAtMost1948Bytes)
{
    const struct {
        std::size_t size;
        std::vector<int> positions; // only accepted frames move the bar; the last is never counted
    } cases[] = {
        {1948, {}},
        {1949, {99}},
        {5000, {38, 77}},
    };
    const std::size_t threads = ThreadCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        positions.clear();
        const std::string name = "p" + std::to_string(c.size) + ".jpg";
        const std::string bytes = Pattern(c.size);
        Announce(Util::Text::StringOp::FromUTF8(name));
        Util::SetWriteLog(false);
        int size = -7;
        const SendFileResult result = SendFileToDevice(WriteLocal(name, bytes), &size, progress, kQuick);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.message, L"");
        EXPECT_EQ(size, static_cast<int>(c.size));
        EXPECT_EQ(positions, c.positions);
        EXPECT_TRUE(Util::IsWriteLogOn());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Stored(name)); }));
        EXPECT_EQ(ReadFile(Stored(name)), bytes);
    }
    // Each upload's watch thread ended with it.
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(UploadTest, AnEmptyFileSendsNoFrame)
{
    Announce(L"empty.jpg");
    int size = -7;
    const SendFileResult result = SendFileToDevice(WriteLocal("empty.jpg", ""), &size, progress, kQuick);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(positions.empty());
    // The telephone hears the next request while still waiting for the announced file's frames.
    Data::GetCount(Data::ResourceType::Pictures).Transfer();
    EXPECT_EQ(LogLines("upload of \"empty.jpg\" abandoned"), 1);
    EXPECT_FALSE(fs::exists(Stored("empty.jpg")));
}

TEST_F(UploadTest, RepeatedFrameIsSentAgainAsOftenAsAsked)
{
    const std::string bytes = Pattern(5000);
    Announce(L"r.jpg");
    phone->RepeatUploadFrames(2);
    const SendFileResult result = SendFile(WriteLocal("r.jpg", bytes), progress, kQuick);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(LogLines("-> repeat"), 2);
    EXPECT_EQ(positions, (std::vector<int>{38, 77}));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Stored("r.jpg")); }));
    EXPECT_EQ(ReadFile(Stored("r.jpg")), bytes);
}

// An announce answered only after it was sent again leaves the telephone's second answer on its
// way: it is not the answer to the first frame, so the "repeat" of that frame is not taken for the
// next one's.
TEST_F(UploadTest, LateAnswerToTheAnnounceIsNoFramesAnswer)
{
    const std::string bytes = Pattern(5000);
    phone->Inject(Fault(FaultKind::Slow).For("create", Data::ResourceType::Pictures).Delay(4500));
    Announce(L"late.jpg");
    phone->RepeatUploadFrames(1);
    const SendFileResult result = SendFile(WriteLocal("late.jpg", bytes), progress, kQuick);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(LogLines("-> answered again"), 1);
    EXPECT_EQ(LogLines("-> repeat"), 1);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Stored("late.jpg")); }));
    EXPECT_TRUE(ReadFile(Stored("late.jpg")) == bytes) << "frames missing or twice";
}

// The frame sent again after the reset stays out of the traffic log as the others do, though the
// reset turned the log on.
TEST_F(UploadTest, UnansweredFrameIsSentAgainAfterTheLinkIsReset)
{
    std::string bytes;
    while (bytes.size() < 5000)
        bytes += "RIFF-frame-bytes-" + std::to_string(bytes.size()) + ";";
    const fs::path trafficLog = env.Documents() / "Quorrel" / "vexlo_log.log";
    fs::create_directories(trafficLog.parent_path());
    Announce(L"s.jpg");
    ASSERT_TRUE(fs::exists(trafficLog)) << "the exchange is logged";
    phone->Inject(Fault(FaultKind::Silence).For("upload").Skip(1));
    const SendFileResult result = SendFile(WriteLocal("s.jpg", bytes), progress, kQuick);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(LogLines("-> silent"), 1);
    EXPECT_EQ(positions, (std::vector<int>{38, 77}));
    EXPECT_TRUE(UsbPort::IsOpen());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Stored("s.jpg")); }));
    EXPECT_EQ(ReadFile(Stored("s.jpg")), bytes);
    EXPECT_EQ(ReadFile(trafficLog).find("RIFF-frame-bytes"), std::string::npos);
    EXPECT_TRUE(Util::IsWriteLogOn());
}

TEST_F(UploadTest, AFrameUnansweredThroughItsResetsEndsTheUpload)
{
    Announce(L"mute.jpg");
    const std::wstring file = WriteLocal("mute.jpg", Pattern(5000));
    // The telephone hears every frame and never answers, however often the link is reset.
    phone->Inject(Fault(FaultKind::Silence).For("upload").Times(0));
    std::future<SendFileResult> upload =
        std::async(std::launch::async, [&] { return SendFile(file, progress, kQuick); });
    const bool ended =
        WaitUntil([&] { return upload.wait_for(0s) == std::future_status::ready; }, std::chrono::seconds(90));
    // An upload that would go on for ever is ended by taking the telephone away.
    if (!ended)
        phone->Unplug();
    const SendFileResult result = upload.get();
    EXPECT_TRUE(ended);
    EXPECT_EQ(result.code, Upload::Code::NoAnswer);
    EXPECT_EQ(result.message, L"在数据包发出后，未收到设备回应。");
    EXPECT_EQ(LogLines("-> silent"), Upload::ResetsPerFrame + 1);
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(Util::IsWriteLogOn());
}

TEST_F(UploadTest, FailuresEndWithTheirCodeAndText)
{
    Announce(L"gone.jpg");
    const std::wstring file = WriteLocal("gone.jpg", Pattern(5000));
    // The telephone drops out as the first frame reaches it: no answer, and no link to reset.
    phone->UnplugAfterFrames(1);
    SendFileResult result = SendFile(file, progress, kQuick);
    EXPECT_EQ(result.code, Upload::Code::NoAnswer);
    EXPECT_EQ(result.message, L"在数据包发出后，未收到设备回应。");
    EXPECT_TRUE(positions.empty());

    // Gone before the upload: no frame can be written, and a lost link is not tried again.
    phone->Unplug();
    const auto started = std::chrono::steady_clock::now();
    result = SendFile(file, progress, kQuick);
    EXPECT_EQ(result.code, Upload::Code::WriteFailed);
    EXPECT_EQ(result.message, L"数据包发送错误，请检查USB连接。");
    // Ten write attempts 500 ms apart would take four and a half seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

TEST_F(UploadTest, AFileCutShortWhileItGoesOutIsNoSuccess)
{
    // Longer than any read-ahead of the file, so the cut is met before the last piece.
    const std::string bytes = Pattern(200000);
    Announce(L"cut.jpg");
    const std::wstring file = WriteLocal("cut.jpg", bytes);
    const Upload::Progress cut = [&](int) { fs::resize_file(env.Root() / "cut.jpg", 2000); };
    int size = -7;
    const SendFileResult result = SendFileToDevice(file, &size, cut, kQuick);
    EXPECT_EQ(result.code, Upload::Code::ReadFailed);
    EXPECT_EQ(result.message, L"文件在发送过程中变短或无法读取，未发送完。");
    EXPECT_EQ(size, 200000);
    EXPECT_TRUE(Util::IsWriteLogOn());
    // No closing frame went out: the telephone drops what it had at the next request.
    Data::GetCount(Data::ResourceType::Pictures).Transfer();
    EXPECT_EQ(LogLines("upload of \"cut.jpg\" abandoned"), 1);
    EXPECT_FALSE(fs::exists(Stored("cut.jpg")));
}

TEST_F(UploadTest, MissingAndOversizedFilesSendNothing)
{
    const std::wstring folder = Util::Text::StringOp::FromUTF8(env.Root().string());
    const fs::path huge = env.Root() / "huge.jpg";
    std::ofstream(huge).close();
    // Sparse: 2 GiB of length without the disk space.
    ASSERT_EQ(::truncate(huge.c_str(), 0x80000000LL), 0);
    for (bool logOn : {false, true}) {
        Util::SetWriteLog(logOn);
        for (const std::wstring& path : {std::wstring(), folder + L"/none.jpg", folder}) {
            int size = -7;
            const SendFileResult result = SendFileToDevice(path, &size, progress, kQuick);
            EXPECT_EQ(result.code, Upload::Code::NoFile);
            EXPECT_EQ(result.message, L"文件不存在。");
            EXPECT_EQ(size, -7);
            EXPECT_EQ(Util::IsWriteLogOn(), logOn);
        }
    }
    int size = -7;
    const SendFileResult result =
        SendFileToDevice(Util::Text::StringOp::FromUTF8(huge.string()), &size, progress, kQuick);
    EXPECT_EQ(result.code, Upload::Code::TooLarge);
    EXPECT_EQ(result.message, L"文件太大，不能发送2GB及以上的文件。");
    EXPECT_EQ(size, -7);
    EXPECT_EQ(LogLines("upload frame"), 0);
    EXPECT_TRUE(Util::IsWriteLogOn());
}

TEST(AnnouncedName, OnlyNamesThatSurviveGbkReachTheTelephone)
{
    const struct {
        const wchar_t* name;
        bool lossless;
    } cases[] = {
        {L"新铃声.wav", true}, {L"ring tone (1).mp3", true}, {L"what?.wav", true}, {L"café.jpg", true},
        {L"노래.wav", false},  {L"사진.jpg", false},         {L"🎵.wav", false},    {L"新노래.wav", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Upload::IsNameLossless(c.name), c.lossless) << Util::Text::StringOp::ToUTF8(c.name);
}

} // namespace
