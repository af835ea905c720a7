// Playing the checked recordings, converting them to WAV files, and opening the tab's CSV file.
#include "app/records/CallRecord.h"
#include "app/records/CallRecordTexts.h"
#include "app/records/PageTask.h"
#include "app/records/RecordPlay.h"
#include "app/records/calls/CallRecordFiles.h"
#include "app/records/convert/RecordingConversion.h"
#include "app/records/speex/SpeexToWav.h"
#include "app/shell/AppInfo.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DataList.h"
#include "app/shell/DesktopOpen.h"
#include "app/shell/FilePickers.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
#include "app/shell/TaskThread.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace {

using namespace CallRecordText;
using CallRecords::ConversionResult;

// Decimal text of a count, as the summaries and problem lines show it.
std::wstring Decimal(int value)
{
    return Util::Text::StringOp::FromInt(value, 0, 0);
}

// The problem line of a recording that was not converted.
std::wstring ProblemOf(ConversionResult result, const CallRecords::Conversion& conversion)
{
    // Each failure's text is followed by the path concerned: the source for most, the target for
    // TargetIsSource, and for DecoderFailed also the value of SpeexToWavFailed before the source.
    switch (result) {
    case ConversionResult::SourceMissing: return kSourceMissing + conversion.source;
    case ConversionResult::TargetIsSource: return kTargetIsSource + conversion.target;
    case ConversionResult::DecoderFailed:
        return kDecodeFailed + Decimal(SpeexToWavFailed) + kDecodeFailedEnd + conversion.source;
    case ConversionResult::NoSpeexStream: return kNoSpeexStream + conversion.source;
    case ConversionResult::CutShort: return kCutShort + conversion.source;
    case ConversionResult::NoAudio: return kNoAudio + conversion.source;
    case ConversionResult::Converted: break;
    }
    // Converted gives an empty line; RunConversion calls this only for results other than
    // Converted.
    return {};
}

} // namespace

// One row per list item in list order; an item past the end of rowData carries a null record, and
// only the local list supplies the text of column 2, the others an empty string.
std::vector<CallRecords::ListRow> CallRecord::ListRows(const DataList* list) const
{
    std::vector<CallRecords::ListRow> rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const auto at = static_cast<std::size_t>(row);
        const auto* record =
            at < list->rowData.size() ? static_cast<const CallRecordInfo*>(list->rowData[at]) : nullptr;
        rows.push_back({list->GetCheck(row), record, list == localList ? list->GetItemText(row, 2) : std::wstring()});
    }
    return rows;
}

void CallRecord::PlayChecked()
{
    const bool local = currentList == localList;
    // On the local tab nothing checked means nothing happens; on other tabs CheckedRecordings
    // decides what is played.
    if (local && GetCheckedCount(localList) == 0)
        return;
    // Only local records need the working folder to find their files; other tabs pass it empty.
    std::wstring folder;
    if (local) {
        folder = WorkingFolder();
        if (folder.empty()) {
            Warn(kNoFolder);
            return;
        }
    }
    const std::vector<std::wstring> files = CallRecords::CheckedRecordings(ListRows(currentList), local, folder);
    // More than kMaxPaths is refused outright rather than cut down, because the loop below fills
    // dialog.paths by pathCount without a bound check.
    if (files.size() > static_cast<std::size_t>(Record_Play::kMaxPaths)) {
        Modal::MessageBox(nullptr, kPlayLimit, kPlayLimitCaption, Modal::Buttons::Ok);
        return;
    }
    Record_Play dialog;
    for (const std::wstring& file : files)
        dialog.paths[static_cast<std::size_t>(dialog.pathCount++)] = file;
    dialog.DoModal();
}

void CallRecord::ConvertChecked()
{
    const std::wstring folder = WorkingFolder();
    if (folder.empty()) {
        Warn(kNoFolder);
        return;
    }
    // The folder picker opens before the checks are counted; an empty answer (cancelled) ends the
    // command, as does nothing checked.
    const std::wstring targetFolder = SelectFolder(this, L"");
    DataList* list = currentList;
    if (GetCheckedCount(list) == 0 || targetFolder.empty())
        return;
    const bool local = list == localList;
    const std::vector<std::wstring> files = CallRecords::CheckedRecordings(ListRows(list), local, folder);
    // The paths are taken first, then the checks of a non-local tab are cleared; the local tab
    // keeps its checks.
    if (!local) {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetCheck(row))
                list->SetCheck(row, false);
        }
    }
    // Decoding many files takes a while: the file thread does it, and the window stays alive.
    conversions.push_back({targetFolder, CallRecords::PlanConversions(files, targetFolder)});
    // Each Post matches one push, and the task takes the oldest job, so jobs run in the order they
    // were queued.
    TaskThread::GetFileThread()->Post(&CallRecord::ConvertTask, this);
}

void CallRecord::ConvertTask(void* page)
{
    PageTask::Run([page] { static_cast<CallRecord*>(page)->RunConversion(); });
}

void CallRecord::RunConversion()
{
    // The queue belongs to the UI thread, so the job is taken off it there and moved into this
    // thread.
    const ConversionJob job = PageTask::OnUi([this] {
        ConversionJob next = std::move(conversions.front());
        conversions.pop_front();
        return next;
    });
    ProgressBar* progress = ProgressBar::GetInstance();
    const int total = static_cast<int>(job.files.size());
    int converted = 0;
    // Written only as far as the recording could be read.
    int incomplete = 0;
    std::vector<std::wstring> problems;
    for (const CallRecords::Conversion& file : job.files) {
        // The bar shows the files converted so far before each file is tried.
        progress->Update(converted, kConvertVerb, total, kConverting + Util::Text::StringOp::GetFileName(file.source),
                         kFileUnit);
        const ConversionResult result = CallRecords::Convert(file);
        if (result == ConversionResult::Converted)
            ++converted;
        else
            problems.push_back(ProblemOf(result, file));
        // A cut-short file is a problem and is also counted as incomplete, so `problems` includes
        // the incomplete files.
        if (result == ConversionResult::CutShort)
            ++incomplete;
    }
    progress->Update(converted, kConvertVerb, total, L"", kFileUnit);
    // With 5 files, 3 converted, 1 cut short and 1 missing: problems is 2 and incomplete 1, so the
    // summary reads 3 converted, 1 incomplete, 1 not converted.
    std::wstring summary = kConverted + Decimal(converted) + kConvertedEnd;
    if (incomplete > 0)
        summary += kIncomplete + Decimal(incomplete);
    if (static_cast<int>(problems.size()) > incomplete)
        summary += kNotConverted + Decimal(static_cast<int>(problems.size()) - incomplete);
    progress->SetPosition(0);
    progress->SetMessage(summary);
    ShowProblems(problems);

    // Nothing to look at when no file was written.
    if (converted + incomplete == 0 && !problems.empty())
        return;
    // The partial count includes the cut-short files, which were written.
    const std::wstring question = problems.empty()
        ? kConvertDone
        : kConvertPartly + Decimal(static_cast<int>(problems.size())) + kConvertPartlyEnd;
    // The question and the opening of the target folder run on the UI thread.
    PageTask::OnUi([&] {
        if (Modal::MessageBox(this, question, AppInfo::kApplicationTitle, Modal::Buttons::YesNo,
                              Modal::Icon::Information) == DialogResult::Yes)
            DesktopOpen::OpenOrWarn(job.targetFolder, DesktopOpen::What::Folder, this);
    });
}

void CallRecord::ExportCurrentList()
{
    const std::wstring folder = WorkingFolder();
    if (folder.empty()) {
        Warn(kNoFolder);
        return;
    }
    // The all-records CSV is the path for pcList and for any tab that matches none of the lists
    // below.
    std::wstring path = folder + CallRecords::kAllRecordsCsv;
    // For pcList the file is written anew from the shown rows, skipping null row data.
    if (currentList == pcList) {
        // Exactly the rows the list shows, after the type filter and the search.
        std::vector<const CallRecordInfo*> shown;
        for (const void* data : pcList->rowData) {
            if (data)
                shown.push_back(static_cast<const CallRecordInfo*>(data));
        }
        if (!Util::File::WriteAllContent(path, CallRecords::RecordsCsv(shown))) {
            // The file keeps its last content, which is what opens.
            Warn(kCsvNotWritten + path);
            // When the write fails but an older file exists, that older file is opened after the
            // warning.
            if (!Util::File::Exist(path))
                return;
        }
    } else {
        // The other tabs open their type's CSV as it is on disk; it is not written here, so a
        // missing file stops with a warning.
        const std::pair<const DataList*, CallRecords::TypeFile> files[] = {
            {localList, CallRecords::TypeFile::LocalRecord}, {messageList, CallRecords::TypeFile::LeaveWord},
            {receivedList, CallRecords::TypeFile::CallIn},   {dialledList, CallRecords::TypeFile::CallOut},
            {missedList, CallRecords::TypeFile::Missing},
        };
        for (const auto& [list, file] : files) {
            if (list == currentList)
                path = folder + CallRecords::TypeCsvFile(file);
        }
        if (!Util::File::Exist(path)) {
            Warn(kCsvMissing + path);
            return;
        }
    }
    DesktopOpen::OpenOrWarn(path, DesktopOpen::What::File, this);
}
