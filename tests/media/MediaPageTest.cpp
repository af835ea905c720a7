#include "app/media/MediaPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/main/KestrineDlg.h"
#include "app/main/MainDialogIds.h"
#include "app/media/files/MediaInfo.h"
#include "app/shell/DataList.h"
#include "app/shell/HomePage.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/StaticX.h"
#include "app/shell/TaskThread.h"
#include "app/shell/UiThread.h"
#include "harness/Files.h"
#include "harness/TempEnvironment.h"
#include "json/Elements.h"
#include "protocol/ProtocolConstants.h"
#include "standin/Phone.h"
#include "standin/Sound.h"
#include "tests/shell/ShellTestSupport.h"
#include "usb/UsbPort.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ShellTest::WaitFor;
using Standin::Fault;
using Standin::FaultKind;
using Util::Text::StringOp::FromUTF8;
using Util::Text::StringOp::ToUnicode;

using Harness::ReadFile;

class MediaPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellTest::App();
        Modal::Hook::Enable(true);
        UsbPort::DeviceChange();
    }

    void TearDown() override
    {
        for (TaskThread* thread : {TaskThread::GetDeviceThread(), TaskThread::GetFileThread()})
            EXPECT_TRUE(ShellTest::DrainTaskThread(thread, 60s));
        dialog.reset();
        Modal::Hook::Enable(false);
        if (phone)
            phone->Unplug();
        UsbPort::DeviceChange();
    }

    // A stand-in telephone with only ringtones and pictures, plugged in (before the window starts,
    // unless the window is there already); it replaces the one before.
    void PlugPhone(int ringtones, int pictures, const std::string& folder = "phone")
    {
        if (phone)
            phone->Unplug();
        phone = std::make_unique<Standin::Phone>(Standin::PhoneOptions{env.Root() / folder, "media-phone"});
        Standin::SampleOptions sample;
        sample.cards = sample.directoryEntries = sample.calls = sample.localRecordings = 0;
        sample.ringtones = ringtones;
        sample.pictures = pictures;
        ASSERT_TRUE(phone->FillSample(sample));
        phone->Plug();
    }

    MediaPage& Show(int command)
    {
        if (!dialog) {
            dialog = std::make_unique<CKestrineDlg>();
            dialog->OnInitDialog();
            dialog->show();
            EXPECT_TRUE(WaitFor([this] { return !dialog->homePage->GetPath(HomePage::CallRecordFolder).empty(); }));
        }
        dialog->OnCommand(command);
        auto* page = dynamic_cast<MediaPage*>(dialog->DataPage(command));
        EXPECT_NE(page, nullptr);
        // An unanswered frame is sent again after 1 s here, not 35, and no pause ends an upload.
        page->uploadLimits = {1, 0ms};
        return *page;
    }

    std::wstring Message() const { return ProgressBar::GetInstance()->messageLabel->text().toStdWString(); }

    bool MessageIs(const std::wstring& text) const
    {
        return WaitFor([&] { return Message() == text; }, 30s);
    }

    // The names the telephone holds, in the order it lists them.
    std::vector<std::wstring> PhoneNames(Standin::MediaKind kind) const
    {
        std::vector<std::wstring> names;
        for (const Standin::MediaItem& item : phone->Store().Media(kind))
            names.push_back(ToUnicode(item.name));
        return names;
    }

    static int RowOf(const DataList& list, const std::wstring& name)
    {
        for (int row = 0; row < list.GetItemCount(); ++row) {
            if (list.GetItemText(row, 0) == name)
                return row;
        }
        return -1;
    }

    static std::vector<std::wstring> Rows(const DataList& list, int column)
    {
        std::vector<std::wstring> rows;
        for (int row = 0; row < list.GetItemCount(); ++row)
            rows.push_back(list.GetItemText(row, column));
        return rows;
    }

    // Waits for the library and the telephone list of a page just shown.
    static bool Loaded(MediaPage& page, const std::wstring& count)
    {
        return WaitFor([&] { return page.pcList->isEnabled() && page.statusLabel->labelText == count; });
    }

    fs::path Local(const std::string& name, const std::string& bytes) const
    {
        const fs::path path = env.Root() / "local" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    void WriteLibrary(const std::string& file, const std::string& text) const
    {
        fs::create_directories(env.Documents() / "Quorrel");
        std::ofstream(env.Documents() / "Quorrel" / file, std::ios::binary) << text;
    }

    std::vector<std::string> SentNames(const char* method) const
    {
        std::vector<std::string> names;
        for (const json::Object& request : phone->Requests()) {
            if (request[Data::Key::Method].As<json::String>().Value() == method)
                names.push_back(
                    request[Data::Key::Data].As<json::Object>()[Data::Key::Name].As<json::String>().Value());
        }
        return names;
    }

    static std::string Tone(double seconds)
    {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 8000));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(6000 * std::sin(static_cast<double>(i) * 0.2));
        return Standin::Sound::Encode(samples, 8000, Standin::Sound::Format::Wav);
    }

    // Whether message boxes or problem lists showing `texts`, in this order, come up; the hook
    // answers them.
    static bool ShownSoon(const std::vector<std::wstring>& texts)
    {
        std::wstring seen;
        return WaitFor([&] {
            for (const Modal::Hook::Shown& shown : Modal::Hook::TakeShown())
                seen += shown.text.toStdWString() + L"\n";
            std::size_t at = 0;
            for (const std::wstring& text : texts) {
                at = seen.find(text, at);
                if (at == std::wstring::npos)
                    return false;
                at += text.size();
            }
            return true;
        });
    }

    static bool ShownSoon(const std::wstring& text) { return ShownSoon(std::vector<std::wstring>{text}); }

    Harness::TempEnvironment env;
    std::unique_ptr<Standin::Phone> phone;
    std::unique_ptr<CKestrineDlg> dialog;
};

TEST_F(MediaPageTest, RingtonesAreListedUploadedAndDeletedOnTheTelephone)
{
    PlugPhone(2, 0);
    const std::string tone = Tone(65.5);
    const fs::path fresh = Local("新铃声.wav", tone);
    const fs::path known = Local("经典铃声.wav", tone);
    const fs::path refused = Local("拒绝.wav", tone);
    WriteLibrary("music.dat",
                 "\r\n" + fresh.string() + "\r\n\r\n" + known.string() + "\r\n" + refused.string() + "\r\n");

    MediaPage& page = Show(ControlId::NavMusic);
    ASSERT_TRUE(Loaded(page, L"2 首"));
    EXPECT_TRUE(MessageIs(L"特色铃声加载完成。共加载2首"));
    EXPECT_EQ(Rows(*page.pcList, 0),
              (std::vector<std::wstring>{L"添加...", L"新铃声.wav", L"经典铃声.wav", L"拒绝.wav"}));
    std::vector<std::wstring> names;
    std::vector<std::wstring> lengths;
    for (const Standin::MediaItem& item : phone->Store().Media(Standin::MediaKind::Ringtone)) {
        names.push_back(ToUnicode(item.name));
        lengths.push_back(FormatDuration(item.duration));
    }
    EXPECT_EQ(Rows(*page.phoneList, 0), names);
    EXPECT_EQ(Rows(*page.phoneList, 1), lengths);
    EXPECT_EQ(g_ringCount, 2);
    EXPECT_EQ(g_ringListCount, 2);

    // A second load replaces the rows.
    TaskThread::GetDeviceThread()->Post(&MediaPage::LoadPhoneListTask, &page);
    EXPECT_TRUE(WaitFor([&] { return phone->Requests().size() >= 3; }));
    EXPECT_TRUE(MessageIs(L"特色铃声加载完成。共加载2首"));
    EXPECT_EQ(page.phoneList->GetItemCount(), 2);

    // Nothing checked or selected: nothing goes, the closing texts still come.
    page.OnCommand(ControlId::ToPhoneButton);
    EXPECT_TRUE(MessageIs(L"同步完成。共同步 0 首"));
    EXPECT_TRUE(SentNames(Data::Method::Create).empty());

    // One new file, one the telephone has (return code 1: no row, no problem), one refused.
    phone->Inject(Fault(FaultKind::Refuse)
                      .For(Data::Method::Create, Data::ResourceType::Ringtones)
                      .Skip(2)
                      .Refusing(4, "存储已满"));
    for (int row = 1; row <= 3; ++row)
        page.pcList->SetCheck(row, true);
    page.OnCommand(ControlId::ToPhoneButton);
    EXPECT_TRUE(MessageIs(L"同步完成。共同步 1 首"));
    EXPECT_TRUE(ShownSoon(L"1. 拒绝.wav存储已满\n"));
    // The list is the telephone's, read again after the uploads.
    const std::vector<std::wstring> listed = PhoneNames(Standin::MediaKind::Ringtone);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(Rows(*page.phoneList, 0), listed);
    ASSERT_NE(RowOf(*page.phoneList, L"新铃声.wav"), -1);
    EXPECT_EQ(page.phoneList->GetItemText(RowOf(*page.phoneList, L"新铃声.wav"), 1), L"1:05");
    EXPECT_EQ(page.statusLabel->labelText, L"3 首");
    EXPECT_EQ(g_ringCount, 3);
    EXPECT_EQ(g_ringListCount, 3);
    EXPECT_EQ(BasePage::GetCheckedCount(page.pcList), 0);
    EXPECT_EQ(ReadFile(env.Root() / "phone" / "ringtones" / "新铃声.wav"), tone);

    // Deleting walks the checked rows from the bottom: the first visited is refused, the other
    // goes; the closing count counts what went.
    phone->Inject(Fault(FaultKind::Refuse).For(Data::Method::Destroy, Data::ResourceType::Ringtones));
    const int freshRow = RowOf(*page.phoneList, L"新铃声.wav");
    const int firstRow = RowOf(*page.phoneList, names[0]);
    page.phoneList->SetCheck(freshRow, true);
    page.phoneList->SetCheck(firstRow, true);
    const std::wstring refusedName = page.phoneList->GetItemText(std::max(freshRow, firstRow), 0);
    const std::wstring goneName = page.phoneList->GetItemText(std::min(freshRow, firstRow), 0);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    page.OnCommand(ControlId::PhoneDeleteButton);
    EXPECT_TRUE(ShownSoon(L"是否从电话中删除选中的铃声？"));
    EXPECT_TRUE(MessageIs(L"选中的铃声已经删除完毕。共删除 1首"));
    EXPECT_TRUE(ShownSoon(L"1. " + refusedName + L" 删除失败。\n"));
    EXPECT_EQ(SentNames(Data::Method::Destroy),
              (std::vector<std::string>{Util::Text::StringOp::FromUnicode(refusedName),
                                        Util::Text::StringOp::FromUnicode(goneName)}));
    EXPECT_TRUE(page.phoneList->isEnabled());
    std::vector<std::wstring> left = listed;
    std::erase(left, goneName);
    EXPECT_EQ(Rows(*page.phoneList, 0), left);
    EXPECT_EQ(page.statusLabel->labelText, L"2 首");
    EXPECT_EQ(g_ringCount, 2);
    EXPECT_FALSE(phone->Store().HasMedia(Standin::MediaKind::Ringtone, Util::Text::StringOp::FromUnicode(goneName)));
}

// The upload unticks the rows it sent, and the select-all box with them: its next click ticks
// every row again.
TEST_F(MediaPageTest, SelectAllFollowsTheRowsAnUploadUnticks)
{
    PlugPhone(0, 0);
    const std::string tone = Tone(1);
    WriteLibrary("music.dat", Local("甲.wav", tone).string() + "\r\n" + Local("乙.wav", tone).string() + "\r\n");
    MediaPage& page = Show(ControlId::NavMusic);
    ASSERT_TRUE(Loaded(page, L"0 首"));
    ASSERT_EQ(page.pcList->GetItemCount(), 3);

    page.pcSelectAll->click();
    ASSERT_EQ(BasePage::GetCheckedCount(page.pcList), 3);
    page.OnCommand(ControlId::ToPhoneButton);
    EXPECT_TRUE(MessageIs(L"同步完成。共同步 2 首"));
    EXPECT_EQ(PhoneNames(Standin::MediaKind::Ringtone).size(), 2u);
    EXPECT_FALSE(page.pcSelectAll->isChecked());

    page.pcSelectAll->click();
    EXPECT_EQ(BasePage::GetCheckedCount(page.pcList), 3);
}

// A telephone that stops after one deletion and then answers everything carried out each one it
// answered late: every row goes and the count follows.
TEST_F(MediaPageTest, DeletionsTheTelephoneAnswersLateCount)
{
    PlugPhone(3, 0);
    MediaPage& page = Show(ControlId::NavMusic);
    ASSERT_TRUE(Loaded(page, L"3 首"));
    ASSERT_TRUE(MessageIs(L"特色铃声加载完成。共加载3首"));
    // Longer than the two reads of 3 s a Destroy waits for its own answer: the second deletion is
    // answered while the third is awaited.
    phone->Inject(
        Fault(FaultKind::Stall).For(Data::Method::Destroy, Data::ResourceType::Ringtones).Delay(8000).AfterFrames(1));
    for (int row = 0; row < 3; ++row)
        page.phoneList->SetCheck(row, true);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    page.OnCommand(ControlId::PhoneDeleteButton);
    EXPECT_TRUE(MessageIs(L"选中的铃声已经删除完毕。共删除 3首"));
    EXPECT_TRUE(PhoneNames(Standin::MediaKind::Ringtone).empty());
    EXPECT_EQ(page.phoneList->GetItemCount(), 0);
    EXPECT_EQ(page.statusLabel->labelText, L"0 首");
    EXPECT_EQ(g_ringCount, 0);
}

TEST_F(MediaPageTest, PicturesTravelWithUtf8NamesAndTheirSizes)
{
    PlugPhone(0, 2);
    const std::vector<Standin::MediaItem> items = phone->Store().Media(Standin::MediaKind::Picture);
    ASSERT_EQ(items.size(), 2u);
    const std::wstring known = ToUnicode(items[0].name);
    const fs::path fresh = Local("新图片.jpg", std::string(1536, 'j'));
    // GBK has no Hangul: the Creator would carry "??.jpg".
    const fs::path foreign = Local("사진.jpg", "x");
    WriteLibrary("picture.dat",
                 fresh.string() + "\r\n" + foreign.string() + "\r\n" +
                     Local(Util::Text::StringOp::ToUTF8(known), "x").string() + "\r\n");

    MediaPage& page = Show(ControlId::NavPicture);
    ASSERT_TRUE(Loaded(page, L"2 张"));
    EXPECT_TRUE(MessageIs(L"背景图片加载完成。共加载2张"));
    EXPECT_EQ(Rows(*page.phoneList, 0), (std::vector<std::wstring>{known, ToUnicode(items[1].name)}));
    EXPECT_EQ(page.phoneList->GetItemText(0, 1),
              Util::Text::StringOp::FromDouble(static_cast<double>(items[0].size) / 1024, 2) + L" KB");

    // Every library row goes, checked or not; a name that GBK cannot carry is refused before
    // anything is sent. The list read again shows the telephone's size.
    page.OnCommand(ControlId::ToPhoneButton);
    EXPECT_TRUE(MessageIs(L"同步完成。共同步 1 张"));
    EXPECT_TRUE(ShownSoon(L"1. 사진.jpg文件名含有电话不支持的字符，未同步。\n"));
    EXPECT_EQ(SentNames(Data::Method::Create),
              (std::vector<std::string>{Util::Text::StringOp::FromUnicode(L"新图片.jpg"), items[0].name}));
    const std::vector<std::wstring> listed = PhoneNames(Standin::MediaKind::Picture);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(Rows(*page.phoneList, 0), listed);
    ASSERT_NE(RowOf(*page.phoneList, L"新图片.jpg"), -1);
    EXPECT_EQ(page.phoneList->GetItemText(RowOf(*page.phoneList, L"新图片.jpg"), 1), L"1.50 KB");
    EXPECT_EQ(page.statusLabel->labelText, L"3 张");
    EXPECT_EQ(g_pictureCount, 3);

    // Cancelled: nothing is deleted. A later show does not load the list again.
    page.phoneList->SetCheck(RowOf(*page.phoneList, known), true);
    Modal::Hook::NextAnswer(DialogResult::Cancel);
    page.OnCommand(ControlId::PhoneDeleteButton);
    EXPECT_TRUE(ShownSoon(L"是否从电话中删除选中的图片？"));
    EXPECT_TRUE(page.phoneList->isEnabled());
    const std::size_t heard = phone->Requests().size();
    dialog->OnCommand(ControlId::NavHome);
    dialog->OnCommand(ControlId::NavPicture);
    QCoreApplication::processEvents();
    ASSERT_TRUE(ShellTest::DrainTaskThread(TaskThread::GetDeviceThread(), 60s));
    EXPECT_EQ(phone->Requests().size(), heard);

    // The name goes back to the telephone in GBK.
    Modal::Hook::NextAnswer(DialogResult::Ok);
    page.OnCommand(ControlId::PhoneDeleteButton);
    EXPECT_TRUE(MessageIs(L"选中的图片已经删除完毕。共删除 1张"));
    EXPECT_EQ(SentNames(Data::Method::Destroy), std::vector<std::string>{items[0].name});
    std::vector<std::wstring> left = listed;
    std::erase(left, known);
    EXPECT_EQ(Rows(*page.phoneList, 0), left);
}

TEST_F(MediaPageTest, OnlyWhatTheTelephoneKeepsCountsAsSent)
{
    PlugPhone(1, 0);
    const std::string tone = Tone(0.1);
    // The telephone takes the first file's frames and does not keep it. GBK has no Hangul: both
    // Korean names would be announced as "??.wav", the second colliding with the first.
    phone->Inject(Fault(FaultKind::Refuse).For("upload"));
    const std::vector<fs::path> files = {Local("拒收.wav", tone), Local("노래.wav", tone), Local("가요.wav", tone),
                                         Local("新铃声.wav", tone)};
    std::string library;
    for (const fs::path& file : files)
        library += file.string() + "\r\n";
    WriteLibrary("music.dat", library);

    MediaPage& page = Show(ControlId::NavMusic);
    ASSERT_TRUE(Loaded(page, L"1 首"));
    for (int row = 1; row <= 4; ++row)
        page.pcList->SetCheck(row, true);
    page.OnCommand(ControlId::ToPhoneButton);
    EXPECT_TRUE(MessageIs(L"同步完成。共同步 1 首"));
    EXPECT_TRUE(ShownSoon({L"1. 노래.wav文件名含有电话不支持的字符，未同步。\n",
                           L"2. 가요.wav文件名含有电话不支持的字符，未同步。\n",
                           L"3. 拒收.wav已发送，但电话没有保存这个文件。\n"}));
    EXPECT_EQ(SentNames(Data::Method::Create),
              (std::vector<std::string>{Util::Text::StringOp::FromUnicode(L"拒收.wav"),
                                        Util::Text::StringOp::FromUnicode(L"新铃声.wav")}));
    const std::vector<std::wstring> listed = PhoneNames(Standin::MediaKind::Ringtone);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_NE(std::find(listed.begin(), listed.end(), L"新铃声.wav"), listed.end());
    EXPECT_EQ(Rows(*page.phoneList, 0), listed);
    EXPECT_EQ(page.statusLabel->labelText, L"2 首");
    EXPECT_EQ(g_ringCount, 2);
    EXPECT_EQ(g_ringListCount, 2);
}

TEST_F(MediaPageTest, TheTelephoneListsFollowTheTelephoneThatIsAttached)
{
    PlugPhone(2, 1);
    MediaPage& pictures = Show(ControlId::NavPicture);
    ASSERT_TRUE(Loaded(pictures, L"1 张"));
    MediaPage& ringtones = Show(ControlId::NavMusic);
    ASSERT_TRUE(Loaded(ringtones, L"2 首"));

    // The telephone goes: both pages forget what it held.
    phone->Unplug();
    EXPECT_TRUE(WaitFor(
        [&] { return ringtones.statusLabel->labelText == L"0 首" && pictures.statusLabel->labelText == L"0 张"; }));
    EXPECT_EQ(ringtones.phoneList->GetItemCount(), 0);
    EXPECT_EQ(pictures.phoneList->GetItemCount(), 0);
    EXPECT_EQ(g_ringCount, 0);
    EXPECT_EQ(g_ringListCount, 0);
    EXPECT_EQ(g_pictureCount, 0);
    // The strip told of the ringtone list, loaded last: it goes with the list.
    EXPECT_EQ(Message(), L"");
    EXPECT_EQ(ProgressBar::GetInstance()->totalLabel->text(), "共 0");
    EXPECT_EQ(ProgressBar::GetInstance()->doneLabel->text(), "已操作 0");

    // Another comes: the page on show loads its list at once, the other at its next show.
    PlugPhone(3, 2, "phone-2");
    EXPECT_TRUE(WaitFor([&] { return ringtones.statusLabel->labelText == L"3 首"; }));
    EXPECT_TRUE(MessageIs(L"特色铃声加载完成。共加载3首"));
    EXPECT_EQ(Rows(*ringtones.phoneList, 0), PhoneNames(Standin::MediaKind::Ringtone));
    EXPECT_EQ(pictures.statusLabel->labelText, L"0 张");
    Show(ControlId::NavPicture);
    EXPECT_TRUE(
        WaitFor([&] { return pictures.statusLabel->labelText == L"2 张" && pictures.phoneList->GetItemCount() == 2; }));
    EXPECT_EQ(Rows(*pictures.phoneList, 0), PhoneNames(Standin::MediaKind::Picture));
}

TEST_F(MediaPageTest, LibraryRowsAreAddedAndRemovedAndTheFileFollows)
{
    MediaPage& page = Show(ControlId::NavMusic);
    // No telephone: the count is 0 and the library (no file yet) is empty.
    ASSERT_TRUE(Loaded(page, L"0 首"));
    const fs::path file = env.Documents() / "Quorrel" / "music.dat";
    const std::wstring a = L"/音乐/a.mp3";
    const std::wstring b = L"/音乐/b.wav";
    const std::wstring upperA = L"/音乐/A.mp3";

    // A click on the "添加..." row picks files; a path already there is not added twice.
    auto* view = page.pcList->findChild<QListView*>();
    ASSERT_NE(view, nullptr);
    const auto click = [view](int row) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
    };
    Modal::Hook::NextFiles({a, b, a, upperA});
    click(0);
    ASSERT_TRUE(WaitFor([&] { return page.pcList->GetItemCount() == 4; }));
    EXPECT_EQ(Rows(*page.pcList, 0), (std::vector<std::wstring>{L"添加...", L"a.mp3", L"b.wav", L"A.mp3"}));
    EXPECT_EQ(ReadFile(file), "/音乐/a.mp3\r\n/音乐/b.wav\r\n/音乐/A.mp3\r\n");

    // Other rows pick nothing.
    Modal::Hook::NextFiles({L"/音乐/c.wav"});
    click(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.pcList->GetItemCount(), 4);
    Modal::Hook::Enable(true);

    // Inverting checks every row, the "添加..." row too, which a deletion keeps.
    page.pcSelectAll->setChecked(true);
    page.pcList->SetCheck(1, true);
    page.pcList->SetCheck(3, true);
    page.OnInvertLibrary();
    EXPECT_FALSE(page.pcSelectAll->isChecked());
    EXPECT_EQ(BasePage::GetCheckedCount(page.pcList), 2);
    Modal::Hook::NextAnswer(DialogResult::Ok);
    page.OnCommand(ControlId::PcDeleteButton);
    EXPECT_TRUE(ShownSoon(L"是否从本地铃声库目录中删除选中的铃声？"));
    EXPECT_EQ(Rows(*page.pcList, 0), (std::vector<std::wstring>{L"添加...", L"a.mp3", L"A.mp3"}));
    EXPECT_EQ(ReadFile(file), "/音乐/a.mp3\r\n/音乐/A.mp3\r\n");

    // Without a link nothing goes to the telephone.
    page.OnCommand(ControlId::ToPhoneButton);
    EXPECT_TRUE(MessageIs(L"请检查USB是否连接。如果连接，可能连接出现问题，请重新连接"));

    // A library file that cannot be replaced is reported, and stays.
    fs::remove(file);
    fs::create_directories(file / "kept");
    Modal::Hook::NextFiles({b});
    page.OnLibraryClick(0);
    EXPECT_TRUE(ShownSoon(L"本地铃声库文件无法保存，文件保持原样："));
    EXPECT_TRUE(fs::is_directory(file / "kept"));
}

} // namespace
