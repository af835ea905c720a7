// Figures of the call-record page with long lists: 10 000 records loaded from the stand-in
// telephone (a separate kestrine-phone process) and an index of 10 000 records in the working
// folder, loaded into the page, saved, filtered; and the peak resident memory of the program
// with both lists filled. Prints, asserts nothing.
//
// The telephone's data folder is made once (about a minute) and kept beside the program in
// bench-data/, so later runs start at once.
#include <QApplication>
#include <QLabel>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/main/KestrineDlg.h"
#include "app/main/MainDialogIds.h"
#include "app/records/CallRecord.h"
#include "app/records/calls/CallRecordFiles.h"
#include "app/shell/DataList.h"
#include "app/shell/HomePage.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/TaskThread.h"
#include "bench/BenchFigures.h"
#include "bench/PageBench.h"
#include "harness/TempEnvironment.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/Requests.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace {

namespace fs = std::filesystem;
using Bench::CallCounter;
using Bench::Clock;
using Bench::Drain;
using Bench::SecondsSince;
using Bench::StatusKilobytes;
using Bench::WaitFor;

// The sample's call lists hold about nine in ten of its calls; the rest are voice messages and
// local recordings.
constexpr int kSampleCalls = 11000;
// The page counts as loaded only when its PC list holds exactly this many rows.
constexpr int kIndexRecords = 10000;

// Builds varied but predictable records: i = 25 gives a named caller, number 13910000025, type 1,
// 2015-03-17 12:35:00, 25 s, and a recording path because 25 is odd.
json::Array MakeIndex(int count)
{
    json::Array index;
    for (int i = 0; i < count; ++i) {
        CallRecordInfo record;
        // Every third record has no name; the others reuse 500 names, so i = 1 and i = 501 share
        // one.
        record.name = i % 3 == 0 ? L"" : L"联系人" + std::to_wstring(i % 500);
        record.tel = L"139" + std::to_wstring(10000000 + i);
        record.type = i % 6;
        record.datetime = L"2015-03-" + std::to_wstring(10 + i % 18) + L" 12:" + std::to_wstring(10 + i % 50) + L":00";
        record.duration = i % 900;
        record.IsRc = i % 2;
        record.rcCount = i % 2;
        record.indexRecord = i + 1;
        // Only odd records (IsRc 1) carry a recording path, so half the index points at
        // recordings.
        if (record.IsRc)
            record.rcPath = L"/bench/2015-03/2015-03-10_12-00-00_" + record.tel + L"-in.mp3";
        index.push_back(CallRecordToJson(record));
    }
    return index;
}

void BenchIndexFiles(const std::wstring& folder)
{
    const json::Array index = MakeIndex(kIndexRecords);
    auto start = Clock::now();
    // The save time covers the index and the CSV files that SaveCallRecordFiles writes beside it.
    const CallRecords::SaveReport report = SaveCallRecordFiles(folder, index);
    const double save = SecondsSince(start);
    start = Clock::now();
    const CallRecords::IndexFile read = CallRecords::ReadIndexFile(folder);
    const double parse = SecondsSince(start);
    start = Clock::now();
    std::size_t made = 0;
    for (const json::UnknownElement& element : read.elements)
        made += CallRecordFromJson(element.As<json::Object>()) != nullptr;
    const double records = SecondsSince(start);
    const auto bytes = fs::file_size(Util::Text::StringOp::ToUTF8(folder + CallRecords::kIndexFile));
    std::printf("index of %d records (%.1f MB): saved with the six CSV files in %.3f s (%s), read and parsed in "
                "%.3f s, made into %zu records in %.3f s\n",
                kIndexRecords, bytes / 1048576.0, save, report.indexWritten ? "written" : "NOT WRITTEN", parse, made,
                records);
}

} // namespace

int main(int argc, char* argv[])
{
    Harness::TempEnvironment environment;
    // Set before QApplication is built, because Qt picks its platform plugin in that constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::string bin = Util::Text::StringOp::ToUTF8(Util::GetRootFilePath());
    // The sample lives beside the program in bench-data/phone-calls-11000, outside the temporary
    // environment, so later runs reuse it.
    const fs::path phoneData = fs::path(bin) / "bench-data" / ("phone-calls-" + std::to_string(kSampleCalls));
    QStringList arguments{"--data", QString::fromStdString(phoneData.string()), "--name", "bench-phone"};
    const bool fresh = !fs::exists(phoneData / "calls.json");
    if (fresh)
        arguments << "--sample"
                  << "--calls" << QString::number(kSampleCalls);
    QProcess phone;
    phone.setProgram(QString::fromStdString(bin + "/kestrine-phone"));
    phone.setArguments(arguments);
    phone.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    phone.setStandardOutputFile(QProcess::nullDevice());
    auto start = Clock::now();
    phone.start();
    const fs::path pipe = environment.Runtime() / "device-interfaces" / "{8E120C45-4968-4188-BA19-9A82361C8FA8}" /
        "bench-phone" / "PIPE01";
    if (!WaitFor([&] { return fs::exists(pipe) || phone.state() == QProcess::NotRunning; }, 900) || !fs::exists(pipe)) {
        std::fprintf(stderr, "kestrine-bench-callrecords: the stand-in telephone did not start\n");
        return 1;
    }
    std::printf("stand-in telephone with %d sample calls %s in %.1f s\n", kSampleCalls,
                fresh ? "made and plugged in" : "plugged in", SecondsSince(start));

    // The index of the working folder the page will load.
    const fs::path folder = environment.Documents() / "Quorrel" / "通话记录";
    fs::create_directories(folder);
    BenchIndexFiles(Util::Text::StringOp::FromUTF8(folder.string()));

    CKestrineDlg dialog;
    dialog.OnInitDialog();
    dialog.show();
    // Waits up to 30 s for the home page to report a call-record folder, then takes the resident
    // memory as the baseline.
    WaitFor([&] { return !dialog.homePage->GetPath(HomePage::CallRecordFolder).empty(); }, 30);
    const long baseline = StatusKilobytes("VmRSS");

    // Installed before the click so that they count only the page's load: blocking hand-backs on
    // the application object and updates on the strip.
    const CallCounter handBacks(&app);
    const CallCounter stripUpdates(ProgressBar::GetInstance());
    start = Clock::now();
    dialog.OnCommand(ControlId::NavCallRecord);
    // The cast assumes DataPage returns the call-record page for this id.
    auto& page = *static_cast<CallRecord*>(dialog.DataPage(ControlId::NavCallRecord));
    // Both waits are timed from the same click, so the device figure includes the index load.
    const bool indexLoaded = WaitFor([&] { return page.pcList->GetItemCount() == kIndexRecords; }, 600);
    const double indexSeconds = SecondsSince(start);
    // Waits up to 30 minutes for the strip's message to begin with the call-record load-complete
    // text.
    const bool deviceLoaded =
        WaitFor([] { return ProgressBar::GetInstance()->messageLabel->text().startsWith("通话记录加载完成"); }, 1800);
    const double deviceSeconds = SecondsSince(start);
    // The counts are copied here, before draining, so later file-thread work is left out.
    const int deviceHandBacks = handBacks.calls;
    const int deviceStripUpdates = stripUpdates.calls;
    // Lets the file-thread tasks posted so far finish before the figures are printed and the page
    // is used again.
    Drain(TaskThread::GetFileThread());
    std::printf("index of %d records listed on the page %s %.2f s after its first show\n", kIndexRecords,
                indexLoaded ? "in" : "NOT COMPLETE after", indexSeconds);
    std::printf("%d call records loaded from the telephone in %.2f s (%s; %.0f records per second; %d blocking "
                "hand-backs and %d strip updates with the index load; goal <= 2 s: %s; before: 4.3-5.7 s against this "
                "stand-in, 8.4-10.9 s against its old windows, with about 4 000 blocking hand-backs, a repaint each "
                "window)\n",
                page.deviceList->GetItemCount(), deviceSeconds, deviceLoaded ? "complete" : "NOT COMPLETE",
                page.deviceList->GetItemCount() / deviceSeconds, deviceHandBacks, deviceStripUpdates,
                deviceLoaded && deviceSeconds <= 2.0 ? "met" : "missed");

    // The same windows asked for on their own: what of the load is the exchange with the telephone.
    struct Exchanges {
        // Shared with the device thread: the task writes `seconds` and `windows` before it stores
        // `done`, and this thread reads them only after it sees `done` true.
        std::atomic<bool> done{false};
        double seconds = 0;
        int windows = 0;
    } exchanges;
    // Runs on the device thread, one request after another, through the same Query calls with
    // windows of five.
    TaskThread::GetDeviceThread()->Post(
        [](void* argument) {
            auto* timing = static_cast<Exchanges*>(argument);
            const auto begin = Clock::now();
            // first runs 0, 5, …, 995: that makes 200 windows, each asking for records first to
            // first + 4.
            for (int first = 0; first < 1000; first += 5, ++timing->windows) {
                Data::Query request(Data::ResourceType::CallRecords, first, 30);
                request.QueryCall(Data::ResourceType::CallRecords, Data::CallType::Received, first, first + 4);
                request.Transfer();
            }
            timing->seconds = SecondsSince(begin);
            timing->done = true;
        },
        &exchanges);
    WaitFor([&] { return exchanges.done.load(); }, 600);
    // Per window: seconds × 1000 / 200; for example 0.4 s gives 2 ms.
    std::printf("of which the exchange of one window of five with the telephone alone: %.2f ms (%d windows; before: "
                "1.9-2.5 ms, measured with the stand-in copying its whole list for each window)\n",
                exchanges.seconds * 1000 / exchanges.windows, exchanges.windows);

    start = Clock::now();
    // One keystroke's filter is timed, and the shown row count is read before the empty text
    // clears the filter again.
    CallRecord::OnSearchText(&page, L"139100055");
    const double search = SecondsSince(start);
    const int found = page.pcList->GetItemCount();
    start = Clock::now();
    CallRecord::OnSearchText(&page, L"");
    std::printf("search keystroke over %zu records: %.3f s (%d shown); cleared again in %.3f s\n", page.records.size(),
                search, found, SecondsSince(start));
    start = Clock::now();
    page.OnColumnClick(1);
    std::printf("sort by start time: %.3f s\n", SecondsSince(start));

    // VmHWM is the whole process's peak since it started, including the index bench above; VmRSS
    // is what it holds now.
    std::printf("resident memory with %d + %d records listed: peak %.1f MB, now %.1f MB (%.1f MB before the page; "
                "goal: peak under 150 MB)\n",
                page.deviceList->GetItemCount(), page.pcList->GetItemCount(), StatusKilobytes("VmHWM") / 1024.0,
                StatusKilobytes("VmRSS") / 1024.0, baseline / 1024.0);

    Drain(TaskThread::GetDeviceThread());
    phone.terminate();
    phone.waitForFinished(10000);
    return 0;
}
