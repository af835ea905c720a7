#include "app/records/calls/CallRecordFiles.h"

#include <array>
#include <filesystem>
#include <sstream>

#include "app/records/calls/CallTypes.h"
#include "json/Reader.h"
#include "json/Writer.h"
#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "util/FileOps.h"
#include "util/StringOp.h"

namespace CallRecords {

const std::wstring kIndexFile = L"/thjl.dat";
const std::wstring kAllRecordsCsv = L"/thjl.csv";

namespace {

namespace Key = Data::CallKey;
using Util::Text::StringOp::FromUnicode;

const std::wstring kUnknownTypeName = L"未知";
const std::string kLineEnd = "\r\n";
const std::string kSeparator = ", ";

struct CsvFile {
    std::wstring name;
    std::wstring header;
};

// The six files: "thjl.csv" first, then one per TypeFile in its order.
const std::array<CsvFile, 6>& CsvFiles()
{
    static const std::wstring sixNames = L"类型,姓名,电话号码,开始时间,通话时长,录音文件";
    static const std::array<CsvFile, 6> files{{
        {kAllRecordsCsv, sixNames},
        {L"/callInThjl.csv", sixNames},
        {L"/callOutThjl.csv", sixNames},
        {L"/leaveWordThjl.csv", sixNames},
        {L"/missingThjl.csv", sixNames},
        // Three names over rows of six fields, as spreadsheets have always been given it.
        {L"/localRecord.csv", L"开始时间,通话时长,录音文件"},
    }};
    return files;
}

std::size_t FileIndexOf(TypeFile file)
{
    return 1 + static_cast<std::size_t>(file);
}

// The member's GBK bytes followed by `after`, or `missing` when there is no such member.
std::string Piece(const json::Object& record, const char* key, const std::string& after, const std::string& missing)
{
    const auto member = record.Find(key);
    if (member == record.End())
        return missing;
    return member->element.As<json::String>().Value() + after;
}

std::optional<int> IntegerOf(const json::Object& record, const char* key)
{
    const auto member = record.Find(key);
    if (member == record.End())
        return std::nullopt;
    return Data::Envelope::TruncateToInt(member->element.As<json::Number>().Value());
}

} // namespace

std::string IndexText(const json::Array& index)
{
    std::ostringstream text;
    json::Writer::Write(index, text);
    return text.str();
}

std::string CsvRow(const json::Object& record)
{
    const std::optional<int> type = IntegerOf(record, Key::Type);
    const wchar_t* typeName = type ? CallTypeName(*type) : nullptr;
    std::string row = FromUnicode(typeName ? typeName : kUnknownTypeName);
    row += kSeparator + Piece(record, Key::Name, "", "");
    row += kSeparator + Piece(record, Key::Tel, "\t", " ");
    row += kSeparator + Piece(record, Key::DateTime, "\t", " ");
    row += kSeparator + std::to_string(IntegerOf(record, Key::Duration).value_or(0));
    // The index keeps paths in UTF-8; the spreadsheet reads GBK like the rest of the row.
    const std::string paths = Piece(record, Key::RcPath, "", " ");
    row += kSeparator + FromUnicode(Util::Text::StringOp::FromUTF8(paths));
    return row + kLineEnd;
}

const std::wstring& TypeCsvFile(TypeFile file)
{
    return CsvFiles()[FileIndexOf(file)].name;
}

std::string RecordsCsv(const std::vector<const CallRecordInfo*>& records)
{
    std::string text = FromUnicode(CsvFiles()[0].header) + kLineEnd;
    for (const CallRecordInfo* record : records)
        text += CsvRow(CallRecordToJson(*record));
    return text;
}

IndexFile ReadIndexFile(const std::wstring& folder)
{
    IndexFile file;
    const std::wstring path = folder + kIndexFile;
    std::error_code error;
    // Util::File::Exist also says no for a file it cannot read, which must not pass for missing.
    if (!std::filesystem::exists(Util::Text::StringOp::ToUTF8(path), error)) {
        file.state = error ? IndexFile::State::Unreadable : IndexFile::State::Missing;
        file.error = error.message();
        return file;
    }
    const std::string content = Util::File::ReadAllContent(path);
    if (content.empty()) {
        const bool unread = !Util::File::Exist(path) || Util::File::GetLength(path) > 0;
        file.state = unread ? IndexFile::State::Unreadable : IndexFile::State::Empty;
        if (unread)
            file.error = "the file cannot be read";
        return file;
    }
    try {
        json::Reader::Read(file.elements, content);
        file.state = IndexFile::State::Loaded;
    } catch (const json::Exception& failure) {
        file.state = IndexFile::State::Unreadable;
        file.error = failure.what();
    }
    return file;
}

} // namespace CallRecords

CallRecords::SaveReport SaveCallRecordFiles(const std::wstring& folder, const json::Array& index)
{
    using namespace CallRecords;
    SaveReport report;
    report.indexWritten = Util::File::WriteAllContent(folder + kIndexFile, IndexText(index));

    const auto& files = CsvFiles();
    std::array<std::string, 6> contents;
    for (std::size_t i = 0; i < files.size(); ++i)
        contents[i] = FromUnicode(files[i].header) + kLineEnd;
    for (const json::UnknownElement& element : index) {
        std::string row;
        std::optional<TypeFile> typeFile;
        try {
            const json::Object& record = element.As<json::Object>();
            row = CsvRow(record);
            if (const std::optional<int> type = IntegerOf(record, Key::Type))
                typeFile = TypeFileOf(*type);
        } catch (const json::Exception&) {
            ++report.skippedElements;
            continue;
        }
        if (typeFile)
            contents[FileIndexOf(*typeFile)] += row;
        contents[0] += row;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::wstring path = folder + files[i].name;
        if (!Util::File::WriteAllContent(path, contents[i]))
            report.unwrittenCsvFiles.push_back(path);
    }
    return report;
}
