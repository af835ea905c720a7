#pragma once

#include <gtest/gtest.h>

#include <QLabel>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/main/KestrineDlg.h"
#include "app/main/MainDialogIds.h"
#include "app/records/CallRecord.h"
#include "app/records/calls/CallRecordFiles.h"
#include "app/shell/DataList.h"
#include "app/shell/DesktopOpen.h"
#include "app/shell/HomePage.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/TaskThread.h"
#include "harness/Files.h"
#include "harness/TempEnvironment.h"
#include "standin/Phone.h"
#include "tests/shell/ShellTestSupport.h"
#include "usb/UsbPort.h"
#include "util/StringOp.h"

namespace CallPageTest {

namespace fs = std::filesystem;
using ShellTest::WaitFor;

inline std::string Gbk(const std::wstring& text)
{
    return Util::Text::StringOp::FromUnicode(text);
}

using Harness::ReadFile;

inline std::wstring Wide(const fs::path& path)
{
    return Util::Text::StringOp::FromUTF8(path.string());
}

// The rule under each line of a problem list.
inline const std::wstring kRule = L"\n" + std::wstring(36, L'\u2014') + L"\n";

// Line `number` of a problem list as the dialog shows it.
inline std::wstring Problem(int number, const std::wstring& text)
{
    return std::to_wstring(number) + L". " + text + kRule;
}

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds the telephone's calls: each call gets its recordings under /record/2015-03/, named as the
// telephone names them, with bytes of its own.
class PhoneBook {
public:
    PhoneBook()
    {
        content.facts.serialnum = "KT7400000001";
        content.facts.softversion = "V2.3.1";
        content.facts.totalspace = 2048;
    }

    // A call on 2015-03-<day> at <hour>:00:00 (each recording a minute later than the one before).
    Standin::CallRecord& Add(int type, int day, int hour, const std::string& tel, const std::wstring& name,
                             int recordings)
    {
        Standin::CallRecord call;
        call.type = type;
        call.tel = tel;
        call.name = Gbk(name);
        call.chanel = 1;
        call.duration = 30 + static_cast<int>(content.calls.size());
        call.datetime = Time(day, hour, 0, ' ', ':');
        call.indexRecord = static_cast<int>(content.calls.size()) + 1;
        for (int i = 0; i < recordings; ++i)
            AddRecording(call,
                         "/record/2015-03/" + Time(day, hour, i, '_', '-') + "_" + tel + "-" + Tag(type) + ".mp3");
        content.calls.push_back(call);
        return content.calls.back();
    }

    void AddRecording(Standin::CallRecord& call, const std::string& path)
    {
        call.recordings.push_back({path, 5 + static_cast<int>(call.recordings.size())});
        content.recordingFiles[path] = "OggS" + std::string(64 + content.recordingFiles.size(), '\x5c') + path;
    }

    static std::string Time(int day, int hour, int minute, char middle, char separator)
    {
        char text[32];
        std::snprintf(text, sizeof text, "2015-03-%02d%c%02d%c%02d%c00", day, middle, hour, separator, minute,
                      separator);
        return text;
    }

    static const char* Tag(int type)
    {
        switch (type) {
        case 0: return "out";
        case 1: return "in";
        case 4: return "msg";
        default: return "loc";
        }
    }

    Standin::PhoneContent content;
};

// The main window with the stand-in telephone plugged in and the call-record page at hand.
class CallPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellTest::App();
        Modal::Hook::Enable(true);
        phone = std::make_unique<Standin::Phone>(Standin::PhoneOptions{env.Root() / "phone", "phone-calls"});
    }

    void TearDown() override
    {
        // The tasks finish while the window still takes their changes.
        Drain(TaskThread::GetDeviceThread());
        Drain(TaskThread::GetFileThread());
        dialog.reset();
        Modal::Hook::Enable(false);
        phone->Unplug();
        UsbPort::DeviceChange();
    }

    static void Drain(TaskThread* thread) { EXPECT_TRUE(ShellTest::DrainTaskThread(thread, std::chrono::seconds(60))); }

    // Plugs in a telephone holding `book`, builds the main window and waits for its settings.
    void Start(const PhoneBook& book)
    {
        ASSERT_TRUE(phone->Store().Replace(book.content));
        phone->Plug();
        StartWithoutTelephone();
    }

    void StartWithoutTelephone()
    {
        dialog = std::make_unique<CKestrineDlg>();
        dialog->OnInitDialog();
        // The strip outlives the windows of earlier tests: the text of their last load would pass
        // for this test's before its own load begins.
        ProgressBar::GetInstance()->SetMessage(L"");
        dialog->show();
        ASSERT_TRUE(WaitFor([this] { return !Folder().empty(); }));
    }

    // Shows the page and waits for both of its loads.
    CallRecord& ShowPage(int telephoneRecords)
    {
        dialog->OnCommand(ControlId::NavCallRecord);
        CallRecord& page = Page();
        EXPECT_TRUE(WaitFor([&] { return page.indexFolder.has_value(); }));
        if (telephoneRecords >= 0) {
            const std::wstring done = L"通话记录加载完成。共加载" + std::to_wstring(telephoneRecords) + L"条";
            EXPECT_TRUE(WaitFor([&] { return Message() == done; }));
        }
        Drain(TaskThread::GetFileThread());
        return page;
    }

    CallRecord& Page() const { return *static_cast<CallRecord*>(dialog->DataPage(ControlId::NavCallRecord)); }

    fs::path Folder() const
    {
        return Util::Text::StringOp::ToUTF8(dialog->homePage->GetPath(HomePage::CallRecordFolder));
    }

    // The file a recording of the telephone is stored as.
    fs::path LocalFile(const std::string& devicePath) const
    {
        const std::size_t slash = devicePath.rfind('/');
        return Folder() / devicePath.substr(slash - 7, 7) / devicePath.substr(slash + 1);
    }

    // "thjl.dat" of the working folder as it is on disk.
    CallRecords::IndexFile SavedIndex() const { return CallRecords::ReadIndexFile(Wide(Folder())); }

    static std::wstring Message() { return ProgressBar::GetInstance()->messageLabel->text().toStdWString(); }

    // Runs a command of the page and waits for the device thread to finish it.
    void RunOnDeviceThread(int command)
    {
        Page().OnCommand(command);
        Drain(TaskThread::GetDeviceThread());
    }

    static std::vector<std::wstring> Column(const DataList* list, int column)
    {
        std::vector<std::wstring> texts;
        for (int row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(list->GetItemText(row, column));
        return texts;
    }

    // The texts of the message boxes and problem lists shown since the last call.
    static std::vector<std::wstring> Shown()
    {
        std::vector<std::wstring> texts;
        for (const Modal::Hook::Shown& shown : Modal::Hook::TakeShown())
            texts.push_back(shown.text.toStdWString());
        return texts;
    }

    Harness::TempEnvironment env;
    std::unique_ptr<Standin::Phone> phone;
    std::unique_ptr<CKestrineDlg> dialog;
};

// For commands that end by opening a folder on the desktop: the opening is only recorded.
class CallPageFixtureWithDesktop : public CallPageFixture {
protected:
    void SetUp() override
    {
        CallPageFixture::SetUp();
        DesktopOpen::Hook::Enable(true);
    }

    void TearDown() override
    {
        CallPageFixture::TearDown();
        DesktopOpen::Hook::Enable(false);
    }
};

} // namespace CallPageTest
