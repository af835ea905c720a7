// Speed figures of the phone-book transfers: 10 000 cards from the stand-in telephone into a new
// contact-book .xls (goal: at most 5 s), and 5 000 group-directory entries exported into
// "QXN.db". Prints, asserts nothing. Usage: kestrine-bench-phonebook [cards] [entries]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/phonebook/DeviceBook.h"
#include "app/phonebook/GroupDatabase.h"
#include "app/phonebook/PhonebookSheets.h"
#include "app/shell/Initials.h"
#include "harness/TempEnvironment.h"
#include "standin/Phone.h"
#include "usb/UsbPort.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/StringOp.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using Util::Text::StringOp::FromUTF8;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BenchCardsToSheet(const Harness::TempEnvironment& env, int cards)
{
    Standin::Phone phone({env.Root() / "phone", "bench-phone"});
    Standin::SampleOptions sample;
    sample.cards = cards;
    sample.directoryEntries = 0;
    sample.calls = 0;
    sample.localRecordings = 0;
    sample.ringtones = 0;
    sample.pictures = 0;
    if (!phone.FillSample(sample)) {
        std::printf("cards to .xls: the stand-in could not be filled\n");
        return;
    }
    phone.Plug();
    UsbPort::DeviceChange();

    const auto start = Clock::now();
    const int count = DeviceBook::GetCount(Data::ResourceType::ContactCards).value_or(0);
    DeviceBook::ReadEvents events;
    events.windowStarts = [](const TransferPlan::Span&) {};
    events.windowFailed = [](const TransferPlan::Span&) {};
    events.progress = [](int) {};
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
    std::error_code error;
    std::printf("cards to .xls: %d cards in %.2f s (read from the telephone %.2f s in %d windows, sheet written "
                "%.2f s, %ju bytes, result %d; goal <= 5 s: %s)\n",
                static_cast<int>(read.size()), total, readSeconds,
                (count + TransferPlan::kCardWindow - 1) / TransferPlan::kCardWindow, writeSeconds,
                static_cast<std::uintmax_t>(fs::file_size(sheet, error)), result, total <= 5.0 ? "met" : "missed");
    phone.Unplug();
    UsbPort::DeviceChange();
}

std::vector<Data::InnerContactInfo> Entries(int count)
{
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
        entry.department3 = entry.department2.empty() ? L"" : thirds[(i / 16) % 4];
        entries.push_back(entry);
    }
    return entries;
}

void BenchExport(const Harness::TempEnvironment& env, int count)
{
    const std::string table = Util::File::ReadAllContent(Util::GetRootFilePath() + L"/firstchar.txt");
    const std::vector<Data::InnerContactInfo> entries = Entries(count);
    const fs::path database = env.Root() / "QXN.db";
    std::vector<std::wstring> problems;
    DatabaseExport::Events events;
    double groupsDone = 0;
    const auto start = Clock::now();
    events.groups = [&](int done, int total) {
        if (done == total)
            groupsDone = SecondsSince(start);
    };
    events.entries = [](int, int) {};
    const DatabaseExport::Result result = DatabaseExport::Export(
        FromUTF8(database.string()), DatabaseExport::TemplatePath(), true, entries,
        [&table](const std::string& gbk) { return Initials::Convert(table, gbk); }, events, problems);
    const double seconds = SecondsSince(start);
    std::error_code error;
    std::printf("export to QXN.db: %d entries in %.2f s (groups %.2f s, rows %.2f s; %.0f entries/s, %ju bytes, "
                "%zu problems, %s)\n",
                count, seconds, groupsDone, seconds - groupsDone, count / seconds,
                static_cast<std::uintmax_t>(fs::file_size(database, error)), problems.size(),
                result == DatabaseExport::Result::Done ? "done" : "failed");
}

} // namespace

int main(int argc, char* argv[])
{
    const int cards = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int entries = argc > 2 ? std::atoi(argv[2]) : 5000;
    Harness::TempEnvironment env;
    BenchCardsToSheet(env, cards);
    BenchExport(env, entries);
    return 0;
}
