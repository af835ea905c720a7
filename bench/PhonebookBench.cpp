// Speed figures of the phone-book transfers: 10 000 cards from the stand-in telephone into a new
// contact-book .xls, once through the contact page as a click starts it and once through the same
// reads and writes without the page, and 5 000 group-directory entries exported into "QXN.db";
// and how soon an idle task thread starts a posted task. Prints, asserts nothing.
// Usage: kestrine-bench-phonebook [cards] [entries]
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/main/KestrineDlg.h"
#include "app/main/MainDialogIds.h"
#include "app/phonebook/DeviceBook.h"
#include "app/phonebook/GroupDatabase.h"
#include "app/phonebook/PhonebookSheets.h"
#include "app/phonebook/SheetPage.h"
#include "app/phonebook/spreadsheet/Workbook.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DataList.h"
#include "app/shell/HomePage.h"
#include "app/shell/Initials.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/StaticX.h"
#include "app/shell/TaskThread.h"
#include "bench/BenchFigures.h"
#include "bench/PageBench.h"
#include "harness/TempEnvironment.h"
#include "standin/Phone.h"
#include "usb/UsbPort.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace {

using Bench::CallCounter;
using Bench::Clock;
using Bench::Drain;
using Bench::SecondsSince;
using Bench::WaitFor;
namespace fs = std::filesystem;
using Util::Text::StringOp::FromUTF8;

// CPU time the calling thread has used, in seconds.
double ThreadCpuSeconds()
{
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread, which here is the UI thread that
    // runs the event loop.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

std::wstring Message()
{
    // The strip's current message as a wide string, compared with the expected completion text.
    return ProgressBar::GetInstance()->messageLabel->text().toStdWString();
}

// The copy to the PC as the contact page's button starts it, timed from the click to the
// completion text on the progress strip; `rounds` copies one after the other.
void BenchCardsThroughPage(int cards, int rounds)
{
    CKestrineDlg dialog;
    dialog.OnInitDialog();
    dialog.show();
    // Waits up to 60 s for the contact folder to be known and the USB port to be open, so the copy
    // has both a folder and a port.
    WaitFor([&] { return !dialog.homePage->GetPath(HomePage::ContactFolder).empty() && UsbPort::IsOpen(); }, 60);
    dialog.OnCommand(ControlId::NavContact);
    auto& page = *static_cast<SheetPage*>(dialog.DataPage(ControlId::NavContact));
    // Waits until the page's status label no longer shows its fetching text.
    WaitFor([&] { return page.statusLabel->labelText != L"正在获取"; }, 60);
    // Both task threads are drained so that no work from opening the page runs inside a timed
    // round.
    Drain(TaskThread::GetFileThread());
    Drain(TaskThread::GetDeviceThread());

    // The expected completion text: with 10 000 cards, copyDone followed by "10000" and the
    // records unit.
    const std::wstring done = PhonebookText::kContact.copyDone + std::to_wstring(cards) + PhonebookText::kRecordsUnit;
    for (int round = 0; round < rounds; ++round) {
        // Clearing the message keeps the previous round's identical completion text from ending
        // this round's wait at once.
        ProgressBar::GetInstance()->Reset(L"");
        const int rowsBefore = page.pcList->GetItemCount();
        // Fresh counters for each round; they stop counting when they go out of scope at the end
        // of the pass.
        const CallCounter handBacks(QCoreApplication::instance());
        const CallCounter stripUpdates(ProgressBar::GetInstance());
        // CPU time of this thread only, which is the UI thread, so the figure shows how much of
        // the copy ran there.
        const double cpuStart = ThreadCpuSeconds();
        const auto start = Clock::now();
        page.OnCommand(ControlId::ToPcButton);
        // Ten minutes at most; on a timeout `finished` stays false and the round still prints.
        const bool finished = WaitFor([&] { return Message() == done; }, 600);
        const double seconds = SecondsSince(start);
        const double uiCpu = ThreadCpuSeconds() - cpuStart;
        Drain(TaskThread::GetDeviceThread());
        std::printf("cards to .xls through the contact page: %d cards in %.2f s (%s, %d new list row; %d blocking "
                    "hand-backs and %d strip updates, UI thread CPU %.2f s; goal <= 1.0 s: %s; before: 1.8-2.6 s, "
                    "about 14 000 blocking hand-backs and 0.8-0.9 s of UI thread CPU)\n",
                    cards, seconds, finished ? "done" : "NOT DONE", page.pcList->GetItemCount() - rowsBefore,
                    handBacks.calls, stripUpdates.calls, uiCpu, finished && seconds <= 1.0 ? "met" : "missed");
    }
}

// How soon a task posted to an idle task thread starts, over `rounds` posts.
void BenchIdleWorker(int rounds)
{
    TaskThread* thread = TaskThread::GetFileThread();
    // Drained first so that no earlier task delays the first measured start.
    Drain(thread);
    struct Start {
        std::atomic<bool> started{false};
        // Written by the task before it stores `started`, so the waiting thread reads it only
        // after that store.
        Clock::time_point at;
    };
    std::vector<double> waits;
    for (int round = 0; round < rounds; ++round) {
        // Idle: nothing has been posted for a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Start start;
        const auto posted = Clock::now();
        thread->Post(
            [](void* argument) {
                auto* noted = static_cast<Start*>(argument);
                noted->at = Clock::now();
                noted->started = true;
            },
            &start);
        // Busy-waits with yields instead of the event loop, so only the task thread's wake-up is
        // measured.
        while (!start.started)
            std::this_thread::yield();
        waits.push_back(std::chrono::duration<double, std::milli>(start.at - posted).count());
    }
    // Sorted so the middle element is the median: with 20 rounds it is waits[10], the upper of the
    // two middle values; back() is the longest.
    std::sort(waits.begin(), waits.end());
    std::printf("a task posted to an idle task thread starts after %.3f ms (median of %d; longest %.3f ms; before: up "
                "to 500 ms, 250 ms on average)\n",
                waits[waits.size() / 2], rounds, waits.back());
}

// The same reads and writes without the page.
void BenchCardsToSheet(const Harness::TempEnvironment& env)
{
    const auto start = Clock::now();
    const int count = DeviceBook::GetCount(Data::ResourceType::ContactCards).value_or(0);
    DeviceBook::ReadEvents events;
    events.windowStarts = [](const TransferPlan::Span&) {};
    events.windowFailed = [](const TransferPlan::Span&) {};
    events.progress = [](int) {};
    // Reads in windows of kCardWindow cards; a failed read gives an empty list, and the sheet is
    // then written from that.
    const std::vector<Data::CardInfo> read =
        DeviceBook::Read<Data::CardInfo>(Data::ResourceType::ContactCards, count, TransferPlan::kCardWindow,
                                         &Data::CardInfo::CardFromJson, events)
            .value_or(std::vector<Data::CardInfo>{});
    const double readSeconds = SecondsSince(start);
    const fs::path sheet = env.Root() / "通讯录bench.xls";
    const auto writeStart = Clock::now();
    const int result = WriteContactSheet(FromUTF8(sheet.string()), read, [](int, int) {});
    const double writeSeconds = SecondsSince(writeStart);
    const double total = SecondsSince(start);
    // Given an error code, file_size returns static_cast<uintmax_t>(-1) instead of throwing when
    // the sheet is missing.
    std::error_code error;
    // The window count is count rounded up: if a window held 30 cards, 10 000 cards would take (10
    // 000 + 29) / 30 = 334.
    std::printf("cards to .xls without the page: %d cards in %.2f s (read from the telephone %.2f s in %d windows, "
                "sheet written %.2f s, %ju bytes, result %d)\n",
                static_cast<int>(read.size()), total, readSeconds,
                (count + TransferPlan::kCardWindow - 1) / TransferPlan::kCardWindow, writeSeconds,
                static_cast<std::uintmax_t>(fs::file_size(sheet, error)), result);
}

std::vector<Data::InnerContactInfo> Entries(int count)
{
    // The entries cycle through these lists: the surname by i % 8, the first department by i % 4,
    // the second by (i / 4) % 4, the third by (i / 16) % 4.
    static const wchar_t* const surnames[] = {L"张", L"王", L"李", L"赵", L"陈", L"刘", L"杨", L"黄"};
    static const wchar_t* const firsts[] = {L"销售部", L"技术部", L"财务部", L"行政部"};
    static const wchar_t* const seconds[] = {L"华北区", L"华南区", L"华东区", L""};
    static const wchar_t* const thirds[] = {L"一组", L"二组", L"", L""};
    std::vector<Data::InnerContactInfo> entries;
    for (int i = 0; i < count; ++i) {
        Data::InnerContactInfo entry;
        entry.name = std::wstring(surnames[i % 8]) + L"员工" + std::to_wstring(i);
        entry.mobilestelephone = L"138" + std::to_wstring(10000000 + i);
        entry.workstelephone = L"010" + std::to_wstring(60000000 + i);
        entry.workstelephone2 = std::to_wstring(8000 + i % 1000);
        entry.duty = L"职员";
        entry.department1 = firsts[i % 4];
        entry.department2 = seconds[(i / 4) % 4];
        // A third level appears only under a second one: i = 21 gets the second and third names at
        // index 1 each, while i = 13 gets neither, because (13 / 4) % 4 is 3.
        entry.department3 = entry.department2.empty() ? L"" : thirds[(i / 16) % 4];
        entries.push_back(entry);
    }
    return entries;
}

// The export as the page runs it, and before it: the same statements straight into a copy of the
// template with SQLite's default settings, each one syncing its own journal.
void BenchExport(const Harness::TempEnvironment& env, int count)
{
    // The first-character table is read once from the program's folder and handed to every
    // Initials::Convert call.
    const std::string table = Util::File::ReadAllContent(Util::GetRootFilePath() + L"/firstchar.txt");
    // Captures the table by reference; the table stays alive for both exports below.
    const DatabaseExport::Initials initials = [&table](const std::string& gbk) {
        return Initials::Convert(table, gbk);
    };
    const std::vector<Data::InnerContactInfo> entries = Entries(count);
    DatabaseExport::Events events;
    events.groups = [](int, int) {};
    events.entries = [](int, int) {};
    // Both exports add to the same list, and the first printout reads its size before the second
    // run.
    std::vector<std::wstring> problems;
    std::error_code error;

    const fs::path folder = env.Root() / "export";
    fs::create_directories(folder);
    const std::wstring database = FromUTF8((folder / "QXN.db").string());
    auto start = Clock::now();
    const DatabaseExport::Result result =
        DatabaseExport::Export(database, DatabaseExport::TemplatePath(), true, entries, initials, events, problems);
    const double seconds = SecondsSince(start);
    std::printf("export to QXN.db: %d entries in %.3f s (%.0f entries/s, %ju bytes, %zu problems, %s; goal <= 0.3 s: "
                "%s)\n",
                count, seconds, count / seconds, static_cast<std::uintmax_t>(fs::file_size(folder / "QXN.db", error)),
                problems.size(), result == DatabaseExport::Result::Done ? "done" : "failed",
                result == DatabaseExport::Result::Done && seconds <= 0.3 ? "met" : "missed");

    const fs::path oldFolder = env.Root() / "export-before";
    fs::create_directories(oldFolder);
    const std::wstring oldDatabase = FromUTF8((oldFolder / "QXN.db").string());
    start = Clock::now();
    sqlite3* handle = nullptr;
    // Starts as CopyFailed, so a failed template copy is reported as failed without opening
    // anything.
    DatabaseExport::Result oldResult = DatabaseExport::Result::CopyFailed;
    if (Spreadsheet::CopyTemplate(DatabaseExport::TemplatePath(), oldDatabase)) {
        // Once the database is open, the entries go straight in through WriteEntries; a failed
        // open reports OpenFailed.
        oldResult = OpenDatabase(Util::Text::StringOp::ToUTF8(oldDatabase), handle)
            ? DatabaseExport::WriteEntries(handle, entries, initials, events, problems)
            : DatabaseExport::Result::OpenFailed;
    }
    // Called whether or not the copy and the open succeeded; `handle` is still null if the copy
    // failed.
    CloseDatabase(handle);
    const double oldSeconds = SecondsSince(start);
    // The last figure is how many times longer this run took than the Export above: 0.9 s against
    // 0.03 s prints 30x.
    std::printf("  before, with the default settings: %.3f s (%.0f entries/s, %s; %.0fx)\n", oldSeconds,
                count / oldSeconds, oldResult == DatabaseExport::Result::Done ? "done" : "failed",
                oldSeconds / seconds);
}

} // namespace

int main(int argc, char* argv[])
{
    // Optional counts; atoi gives 0 for text that is not a number.
    const int cards = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int entries = argc > 2 ? std::atoi(argv[2]) : 5000;
    Harness::TempEnvironment env;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, so the counts are not read as Qt options; qtArgc must stay
    // valid as long as `app` exists, as QApplication requires.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    Standin::Phone phone({env.Root() / "phone", "bench-phone"});
    // A sample of cards only: every other kind is set to zero, so the telephone holds nothing
    // else.
    Standin::SampleOptions sample;
    sample.cards = cards;
    sample.directoryEntries = 0;
    sample.calls = 0;
    sample.localRecordings = 0;
    sample.ringtones = 0;
    sample.pictures = 0;
    if (!phone.FillSample(sample)) {
        std::printf("the stand-in could not be filled\n");
        return 1;
    }
    // Runs before the telephone is plugged in, so only the task thread's start is measured.
    BenchIdleWorker(20);
    phone.Plug();
    BenchCardsThroughPage(cards, 3);
    BenchCardsToSheet(env);
    BenchExport(env, entries);
    return 0;
}
