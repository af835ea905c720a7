/*
 * Holds the wide texts the call-record page shows: units and verbs for the progress bar, warnings,
 * problem lines and summaries. Many come in pieces that the page joins around a number, a name or
 * a path; for example, a failed page becomes kPageFailedFrom, the first record's number,
 * kPageFailedTo, the last record's number, then kPageFailedEnd. Each text is inline, so there is
 * one object across every file that includes the header.
 */
#pragma once

#include <string>

// The call-record page's own texts.
namespace CallRecordText {

inline const std::wstring kNoFolder = L"你还没有设置[通话记录]模块的工作目录，请到[主页]中[设置选项]中设置。";
// Starts with a space because it follows a bare number on the status label, as in "0" +
// kCountUnit. kUnit has no space and is the unit handed to the progress bar's Update.
inline const std::wstring kCountUnit = L" 条";
inline const std::wstring kUnit = L"条";
inline const std::wstring kLoadVerb = L"加载";
inline const std::wstring kSyncVerb = L"同步";
inline const std::wstring kDeleteVerb = L"删除";
// The first argument of the problems box after a call type loads. Ok on that box makes the whole
// device load start over.
inline const std::wstring kRetryWord = L"重新";

// Loading.
inline const std::wstring kLoadingList = L"正在从您的电话加载 通话记录 列表...";
// Joined around CallTypeName(calltype), with kLoadingTypeEnd after the name.
inline const std::wstring kLoadingType = L"正在从您的电话加载 ";
inline const std::wstring kLoadingTypeEnd = L"列表...";
// The numbers count from one. If the third page of five fails, the text is kPageFailedFrom + "11"
// + kPageFailedTo + "15" + kPageFailedEnd.
inline const std::wstring kPageFailedFrom = L"第 ";
inline const std::wstring kPageFailedTo = L" 条到第 ";
inline const std::wstring kPageFailedEnd = L"条通话记录加载失败，请检查USB里连接。";
inline const std::wstring kLoadDone = L"通话记录加载完成。共加载";
inline const std::wstring kTypeCountUnreadable = L"无法从电话获取";
inline const std::wstring kTypeCountUnreadableEnd = L"电话的个数，请检查USB连接。";
// The reader's error, converted from UTF-8, goes between this text and kIndexUnreadableEnd.
inline const std::wstring kIndexUnreadable = L"通话记录索引文件 thjl.dat 无法读取（";
inline const std::wstring kIndexUnreadableEnd =
    L"）。为免丢失其中的记录，本程序不会改写它，也不会向其中添加记录。请修复或移走该文件后重新打开本页。";
inline const std::wstring kBadIndexEntry = L"索引文件 thjl.dat 中的第 ";
inline const std::wstring kBadIndexEntryEnd = L" 项无法读取，已跳过（文件中保留原样）：";

// Copying from the telephone.
inline const std::wstring kSyncingChecked = L"正在将你勾选的 通话记录及附带的录音文件 同步到你的电脑";
inline const std::wstring kSyncingAll = L"正在将所有 录音记录及附带的录音文件 同步到你的电脑";
inline const std::wstring kFetching = L"正在获取 ";
inline const std::wstring kNoRecordings = L"，没有录音文件。";
inline const std::wstring kFetchFailed = L"，获取录音文件内容失败。";
inline const std::wstring kListUnreadable = L"，无法读取录音文件列表。";
// Used alone when syncing every recording. For checked rows, it follows the row's label and
// kComma.
inline const std::wstring kBadName = L"录音文件名无效，已跳过：";
inline const std::wstring kUnsafeName = L"录音文件名不能用作工作目录中的文件名，未保存：";
inline const std::wstring kFetchAllFailed = L"获取所有录音文件内容失败。";
inline const std::wstring kRecordingCountUnreadable = L"无法从电话获取录音的个数，请检查USB连接。";
inline const std::wstring kRecordingNotWritten = L"无法写入录音文件：";
inline const std::wstring kNotIndexed = L"录音文件已保存，但未能记入索引文件 thjl.dat：";
// Followed by position + 1 and kAllListStoppedEnd. Then kResumeHere is added when the resume point
// is this position, and otherwise kResumeAt, resume + 1 and kResumeAtEnd. A stop at position 7
// after an earlier failure at 3 gives "8" and then "4".
inline const std::wstring kAllListStopped = L"第 ";
inline const std::wstring kAllListStoppedEnd = L" 个录音的信息无法读取，同步已停止；";
inline const std::wstring kResumeHere = L"下次同步所有录音时从这里继续。";
inline const std::wstring kResumeAt = L"下次同步所有录音时从第 ";
inline const std::wstring kResumeAtEnd = L" 个录音继续。";
inline const std::wstring kUnknownTag = L"录音类型无法识别，已跳过：";
inline const std::wstring kCopyRefused = L"通话记录索引文件 thjl.dat 未能读取，为免丢失其中的记录，没有进行同步。";
inline const std::wstring kFolderChanged = L"工作目录已更改，这个录音没有记入新目录的索引：";
// The all-recordings copy opens its summary with kSyncIncomplete instead whenever any recording
// was not brought over.
inline const std::wstring kSyncDone = L"同步完成。";
inline const std::wstring kSyncIncomplete = L"同步未完成。";
inline const std::wstring kMissing = L"，未同步的录音个数：";
// Each count piece is followed by kComma. kErrors and kMissing bring their own leading comma,
// because they come after kTotalEnd.
inline const std::wstring kDuplicates = L"已存在录音的记录个数：";
inline const std::wstring kWithoutRecordings = L"无录音的记录个数：";
inline const std::wstring kWithRecordings = L"附带录音的个数：";
inline const std::wstring kTotalFrom = L"，共";
inline const std::wstring kTotalEnd = L"个录音文件";
inline const std::wstring kErrors = L"，同步错误的个数：";
inline const std::wstring kComma = L"，";

// Saving the index and the CSV files.
inline const std::wstring kIndexNotSaved = L"通话记录索引文件 thjl.dat 没有保存：它未能读取，或工作目录已更改。";
inline const std::wstring kIndexNotWritten = L"无法写入通话记录索引文件 thjl.dat。";
inline const std::wstring kCsvNotWritten = L"无法写入文件：";
inline const std::wstring kSkippedElements = L"索引中有以下数目的记录无法写入CSV文件：";

// Deletion.
inline const std::wstring kDeleteQuestion = L"确定要删除选中的 通话记录 及 附带的录音文件 吗？";
inline const std::wstring kDeleted = L"共删除 ";
inline const std::wstring kDeletedEnd = L" 条通话记录及其附带的录音文件";
inline const std::wstring kOutsideFolder = L"文件不在工作目录中，未删除：";
inline const std::wstring kNotDeleted = L"无法删除文件：";
inline const std::wstring kStillListed = L"文件仍属于另一条通话记录，未删除：";

// Playing, converting and exporting.
inline const std::wstring kPlayLimit = L"播放文件数量已经达到30个！";
inline const std::wstring kPlayLimitCaption = L"警告";
inline const std::wstring kConverting = L"正在转换 ";
inline const std::wstring kConvertVerb = L"转换";
inline const std::wstring kFileUnit = L"个";
inline const std::wstring kConvertDone = L"转换完成。是否要打开目标目录？";
inline const std::wstring kConvertPartly = L"转换结束，其中 ";
inline const std::wstring kConvertPartlyEnd = L" 个录音文件未能完整转换。是否要打开目标目录？";
inline const std::wstring kConverted = L"共转换 ";
inline const std::wstring kConvertedEnd = L" 个录音文件";
inline const std::wstring kIncomplete = L"，不完整的个数：";
inline const std::wstring kNotConverted = L"，未能转换的个数：";
inline const std::wstring kSourceMissing = L"录音文件不存在：";
inline const std::wstring kTargetIsSource = L"目标文件就是录音文件本身，未转换：";
// Ends on an open bracket, which kDecodeFailedEnd closes around the decode result.
inline const std::wstring kDecodeFailed = L"录音文件无法读取、不是有效的 Speex 录音，或目标文件无法写入（解码结果 ";
inline const std::wstring kDecodeFailedEnd = L"）：";
inline const std::wstring kNoSpeexStream = L"文件中没有 Speex 录音，未生成 WAV 文件：";
inline const std::wstring kCutShort = L"录音文件不完整，只转换了可读部分：";
inline const std::wstring kNoAudio = L"录音文件中没有可以转换的声音，未生成 WAV 文件：";
inline const std::wstring kCsvMissing = L"文件不存在：";

// Failures that end a command or a task.
inline const std::wstring kFailed = L"操作未能完成：";

} // namespace CallRecordText
