#pragma once

#include <gtest/gtest.h>

#include <QLabel>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main/KestrineDlg.h"
#include "app/phonebook/SheetPage.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "app/phonebook/spreadsheet/XlsWriter.h"
#include "app/shell/DataList.h"
#include "app/shell/DesktopOpen.h"
#include "app/shell/ErrorBox.h"
#include "app/shell/HomePage.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/StaticX.h"
#include "app/shell/TaskThread.h"
#include "harness/TempEnvironment.h"
#include "json/Elements.h"
#include "standin/Phone.h"
#include "tests/phonebook/PhonebookTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "usb/UsbPort.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace PhonebookTest {

namespace fs = std::filesystem;
using ShellTest::WaitFor;

inline std::wstring Wide(const fs::path& path)
{
    return Util::Text::StringOp::FromUTF8(path.string());
}

// The main window with a stand-in telephone plugged in, one phone-book page shown.
class PageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellTest::App();
        Modal::Hook::Enable(true);
        DesktopOpen::Hook::Enable(true);
        phone = std::make_unique<Standin::Phone>(Standin::PhoneOptions{env.Root() / "phone", "phonebook-phone"});
        ASSERT_TRUE(phone->FillSample(Sample()));
        phone->Plug();
        // A link left open by an earlier test in this process is closed first.
        UsbPort::DeviceChange();
    }

    void TearDown() override
    {
        Drain();
        dialog.reset();
        phone->Unplug();
        UsbPort::DeviceChange();
        Spreadsheet::Holder::SetNoApplication(false);
        DesktopOpen::Hook::Enable(false);
        Modal::Hook::Enable(false);
    }

    virtual Standin::SampleOptions Sample() const { return BookSample(7, 12); }

    // Builds the main window, waits for its start-up with the telephone, and shows the page of
    // the command; its count is read once the page is up.
    SheetPage& Show(int command)
    {
        dialog = std::make_unique<CKestrineDlg>();
        dialog->OnInitDialog();
        dialog->show();
        EXPECT_TRUE(WaitFor([this] { return !dialog->homePage->GetPath(HomePage::CallRecordFolder).empty(); }));
        EXPECT_TRUE(WaitFor([this] { return UsbPort::IsOpen(); }));
        Drain();
        dialog->OnCommand(command);
        page = static_cast<SheetPage*>(dialog->DataPage(command));
        EXPECT_TRUE(WaitFor([this] { return page->statusLabel->labelText != L"正在获取"; }));
        Drain();
        return *page;
    }

    // Waits until every task queued so far on both task threads has run.
    void Drain()
    {
        for (TaskThread* thread : {TaskThread::GetFileThread(), TaskThread::GetDeviceThread()})
            EXPECT_TRUE(ShellTest::DrainTaskThread(thread, std::chrono::seconds(60)));
    }

    // Runs a command of the page and waits for its task.
    void Command(int command)
    {
        page->OnCommand(command);
        Drain();
    }

    std::wstring Message() const
    {
        return Util::Text::StringOp::FromUTF8(ProgressBar::GetInstance()->messageLabel->text().toStdString());
    }

    std::vector<std::wstring> RowTexts() const
    {
        std::vector<std::wstring> texts;
        for (int row = 0; row < page->pcList->GetItemCount(); ++row)
            texts.push_back(page->pcList->GetItemText(row, 0));
        return texts;
    }

    // Checks the row of the sheet with this file name; false when it is not listed.
    bool CheckRow(const std::wstring& name)
    {
        for (int row = 0; row < page->pcList->GetItemCount(); ++row) {
            if (page->pcList->GetItemText(row, 0) == name) {
                page->pcList->SetCheck(row, true);
                return true;
            }
        }
        return false;
    }

    // Texts of the message boxes and problem lists shown since the last call.
    std::vector<std::wstring> Shown()
    {
        std::vector<std::wstring> texts;
        for (const Modal::Hook::Shown& shown : Modal::Hook::TakeShown())
            texts.push_back(shown.text.toStdWString());
        return texts;
    }

    // A problem list as its dialog shows it.
    static std::wstring ProblemList(const std::vector<std::wstring>& problems)
    {
        QString text = QString::fromStdWString(MakeProblemText(problems));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return text.toStdWString();
    }

    // The requests of one method the telephone heard since ForgetHeard (PhonebookTestSupport.h).
    std::vector<std::pair<int, int>> Heard(const char* method) const
    {
        return PhonebookTest::Heard(phone->Requests(), seen, method);
    }

    // Forgets the requests heard so far.
    void ForgetHeard() { seen = phone->Requests().size(); }

    fs::path Folder(int key) const
    {
        return fs::path(Util::Text::StringOp::ToUTF8(HomePage::GetInstance()->GetPath(key)));
    }

    // A workbook whose first worksheet holds these rows from row 1 on, whatever they are.
    static void MakeBook(const fs::path& path, const std::vector<std::vector<std::wstring>>& rows)
    {
        Spreadsheet::Xls::Book book;
        book.sheets.push_back({L"Sheet1", {}, {}});
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                book.sheets[0].cells[{static_cast<int>(r), static_cast<int>(c)}] = {rows[r][c]};
        }
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(Util::File::WriteAllContent(Wide(path), Spreadsheet::Xls::Write(book)));
    }

    // The sheets of a working folder.
    static std::vector<fs::path> Sheets(const fs::path& folder)
    {
        std::vector<fs::path> sheets;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            sheets.push_back(entry.path());
        return sheets;
    }

    Harness::TempEnvironment env;
    std::unique_ptr<Standin::Phone> phone;
    std::unique_ptr<CKestrineDlg> dialog;
    SheetPage* page = nullptr;
    std::size_t seen = 0;
};

} // namespace PhonebookTest
