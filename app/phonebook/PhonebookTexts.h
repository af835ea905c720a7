#pragma once

#include <string>

// The texts of the phone-book pages, word for word as the users know them.
namespace PhonebookText {

// What differs between the contact book and the group directory.
struct BookTexts {
    std::wstring folderMissing;
    std::wstring newSheetQuestion;
    std::wstring templateMissing;
    std::wstring templateCopyFailed;
    std::wstring toPcTip;
    std::wstring toPhoneTip;
    std::wstring countFetching;
    std::wstring countMessage; // + count + " 张"
    std::wstring copying;
    std::wstring windowFailed; // "第 " + first + " 张到第 " + last + this
    std::wstring copyDone; // + count + "条记录"
    std::wstring copyFailed; // + reason
    std::wstring syncing;
    std::wstring syncProgress; // + file name
    std::wstring syncDone; // + count + "条记录"
    std::wstring syncFailed; // + reason
};

inline const BookTexts kContact{
    L"你还没有设置[通讯录]模块的工作目录，请到[主页]中[设置选项]中设置。",
    L"确定要新建一张通讯录吗？系统将为你创建好模版。",
    L"模版创建失败，请自行创建表格，请自行创建表格，使用Microsoft Office 或 WPS\n列头有以下字段：\n  "
    L"姓名、简称、号码、群组",
    L"模版创建失败，请自行创建表格，使用Microsoft Office 或 WPS\n列头有以下字段：\n  姓名、简称、号码、群组",
    L"将电话中当前的通讯录同步到本地计算机",
    L"将选中的通讯录同步到电话",
    L"正在从您的电话获取 通讯录 的张数...",
    L"通讯录 ",
    L"正在将电话中的 通讯录 同步到你的电脑",
    L"张通讯录加载失败，请检查USB里连接。",
    L"通讯录同步到电脑录完成。共同步",
    L"通讯录同步到电脑工作目录失败。",
    L"正在将你选中的 通讯录 同步到你的电话",
    L"正在同步通讯录：",
    L"通讯录同步完成。共同步 ",
    L"通讯录同步到电话失败。",
};

inline const BookTexts kGroup{
    L"你还没有设置[集团名片]模块的工作目录，请到[主页]中[设置选项]中设置。",
    L"确定要新建一张集体名片表吗？系统将为你创建好模版。",
    L"模版已经损坏，请自行创建表格，请自行创建表格，使用Microsoft Office 或 WPS\n列头有以下字段：\n  "
    L"姓名、手机、直线、内线、一级部门、二级部门、三级部门、职务",
    L"模版创建失败，请自行创建表格，请自行创建表格，使用Microsoft Office 或 WPS\n列头有以下字段：\n  "
    L"姓名、手机、直线、内线、一级部门、二级部门、三级部门、职务",
    L"将电话中当前的内部通讯录同步到本地计算机",
    L"将选中的内部通讯录同步到电话",
    L"正在从您的电话获取 集团名片 的张数...",
    L"集团名片 ",
    L"正在将电话中的 集团名片 同步到你的电脑",
    L"张集团名片加载失败，请检查USB里连接。",
    L"集团名片同步到电脑录完成。共同步",
    L"集团名片同步到电脑工作目录失败。",
    L"正在将你选中的 集团名片 同步到你的电话",
    L"正在同步集团名片：",
    L"集团名片同步完成。共同步",
    L"集团名片同步到电话失败。",
};

inline const std::wstring kExtraTip = L"将选中或浏览的Excel文档中的数据导入到指定的数据库文件";
inline const std::wstring kCountUnit = L" 张";
inline const std::wstring kRecordsUnit = L"条记录";
inline const std::wstring kCancelled = L"已取消操作。";
inline const std::wstring kNoApplication = L"你的电脑没有安装Microsoft Office 或 WPS，请安装其一";
inline const std::wstring kSheetNotMade = L"初始化Excel文件失败。";
inline const std::wstring kDeleteQuestion = L"确定要删除选中的文件吗？";
inline const std::wstring kSheetFilter = L"xls文件;xlsx文件;|*.xls;*.xlsx|";
inline const std::wstring kDatabaseFolderTitle = L"保存 *[数据库]* 文件到";

// Progress strip: "正在加载第 " + first + " 到第 " + last + "张".
inline const std::wstring kLoadingFrom = L"正在加载第 ";
inline const std::wstring kLoadingTo = L" 到第 ";
inline const std::wstring kLoadingEnd = L"张";
// Problems of a window: "第 " + first + " 张到第 " + last + BookTexts::windowFailed.
inline const std::wstring kWindowFrom = L"第 ";
inline const std::wstring kWindowTo = L" 张到第 ";
// A batch the telephone did not take: "其中 " + first + " 到 " + last + " 条记录同步失败。".
inline const std::wstring kBatchFrom = L"其中 ";
inline const std::wstring kBatchTo = L" 到 ";
inline const std::wstring kBatchFailed = L" 条记录同步失败。";
// A number that fails its check: "第 " + row + "行" + column + "列，字段[" + header + "]的值 " + text + " 无效。".
inline const std::wstring kCheckRow = L"第 ";
inline const std::wstring kCheckColumn = L"行";
inline const std::wstring kCheckField = L"列，字段[";
inline const std::wstring kCheckValue = L"]的值 ";
inline const std::wstring kCheckInvalid = L" 无效。";

// Progress verbs and messages.
inline const std::wstring kUnit = L"张";
inline const std::wstring kVerbRead = L"读入";
inline const std::wstring kReading = L"正在读入数据";
inline const std::wstring kVerbWrite = L"写入";
inline const std::wstring kWriting = L"正在写入数据";
inline const std::wstring kVerbLoad = L"加载";
inline const std::wstring kVerbSync = L"同步";

// Reasons of failures the program reports beyond the ones above.
inline const std::wstring kCountFailed = L"无法从电话获取张数，请检查USB连接。";
inline const std::wstring kBadReply = L"电话返回的数据不完整。";
// Why a workbook could not be used: file name + kSheetProblemSeparator + reason.
inline const std::wstring kSheetProblemSeparator = L"：";
inline const std::wstring kSheetCannotRead = L"文件无法读取。";
inline const std::wstring kSheetNotSpreadsheet = L"文件不是Excel表格。";
inline const std::wstring kSheetUnsupported = L"不支持这种表格格式（请另存为.xls或.xlsx）。";
inline const std::wstring kSheetEncrypted = L"表格设有密码，无法读取。";
inline const std::wstring kSheetProtectedWithoutPassword = L"表格设有保护（无密码），请取消保护后重新保存。";
inline const std::wstring kSheetDamaged = L"表格文件已损坏。";
inline const std::wstring kSheetTooLarge = L"表格太大，无法处理。";
inline const std::wstring kSheetNotWritable = L"表格无法写入。";
inline const std::wstring kSheetSaveFailed = L"表格保存失败。";
inline const std::wstring kSheetUnreadable = L"无法读取选中的表格，没有同步任何记录。";
inline const std::wstring kSheetEmpty = L"选中的表格中没有记录，没有同步任何记录。";
inline const std::wstring kNothingTaken = L"电话没有接收任何记录。";
// A sheet whose row 1 names none of its number columns: "第 1行没有号码列（" + the columns,
// separated by "、", + "），没有读入任何名片。".
inline const std::wstring kNoNumberColumnFrom = L"第 1行没有号码列（";
inline const std::wstring kNoNumberColumnSeparator = L"、";
inline const std::wstring kNoNumberColumnEnd = L"），没有读入任何名片。";

// Database export.
inline const std::wstring kDatabaseName = L"QXN.db";
inline const std::wstring kOverwriteDatabase =
    L"指定的目录下存在QXN.db数据文件，是否覆盖此文件\n点击“是”，覆盖此数据库文件\n"
    L"点击“否”，在此数据库文件中写入数据\n点击“取消”，取消导出操作";
inline const std::wstring kExporting = L"正在将你选中或浏览的 集团名片 导出到 目标目录下的 数据文件(QXN.db)";
inline const std::wstring kExportFailed = L"导出失败。";
inline const std::wstring kTemplateBroken = L"导出失败。模版损坏，请尝试重新安装程序";
inline const std::wstring kDatabaseNotMade = L"导出失败。原因数据库创建失败";
inline const std::wstring kDatabaseNotOpened = L"导出失败。数据库打开失败，原因未知";
inline const std::wstring kSheetNotRead = L"导出失败。无法读取选中的表格";
inline const std::wstring kVerbAnalyse = L"分析";
inline const std::wstring kAnalysing = L"正从集团名片中解析名片组，并插入到数据库";
inline const std::wstring kVerbAdd = L"添加";
inline const std::wstring kInserting = L"正在插入名片";
inline const std::wstring kEntryNotInserted = L"插入该名片失败，";
inline const std::wstring kExportDone = L"导出到数据库文件完成。";
inline const std::wstring kOpenDatabaseFolder = L"是否要打开 数据库文件 所在的目录？\n\n路径：";
inline const std::wstring kDatabaseFileName = L"\n文件名称：QXN.db";

// Overwrite question of the contact-book sync.
inline const std::wstring kOverwriteCards = L"是否覆盖话机通讯录，是“覆盖”，否“追加”";

} // namespace PhonebookText
