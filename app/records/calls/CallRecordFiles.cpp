#include "app/records/calls/CallRecordFiles.h"

#include <array>
#include <filesystem>
#include <optional>
#include <sstream>

#include "app/records/CallRecordTexts.h"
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

// The text of "thjl.dat", an element at a time, as the writer puts an array's elements: one tab
// in, a comma after all but the last.
class IndexTextBuilder {
public:
    explicit IndexTextBuilder(std::size_t count) : count_(count) { text_ << (count == 0 ? "[]" : "[\n"); }

    void Add(const json::UnknownElement& element)
    {
        text_ << '\t';
        json::Writer::WriteNested(element, 1, text_);
        text_ << (++added_ < count_ ? ",\n" : "\n]");
    }

    std::string Take() { return std::move(text_).str(); }

private:
    std::size_t count_;
    std::size_t added_ = 0;
    std::ostringstream text_;
};

// The content of the six CSV files, an element at a time. An element no row can be made of is
// counted; the index keeps it.
class CsvTexts {
public:
    CsvTexts()
    {
        for (std::size_t i = 0; i < CsvFiles().size(); ++i)
            csv_[i] = FromUnicode(CsvFiles()[i].header) + kLineEnd;
    }

    void Add(const json::UnknownElement& element)
    {
        std::string row;
        std::optional<TypeFile> typeFile;
        try {
            const json::Object& record = element.As<json::Object>();
            row = CsvRow(record);
            if (const std::optional<int> type = IntegerOf(record, Key::Type))
                typeFile = TypeFileOf(*type);
        } catch (const json::Exception&) {
            ++skipped_;
            return;
        }
        if (typeFile)
            csv_[FileIndexOf(*typeFile)] += row;
        csv_[0] += row;
    }

    void Save(const std::wstring& folder, SaveReport& report) const
    {
        report.skippedElements = skipped_;
        for (std::size_t i = 0; i < CsvFiles().size(); ++i) {
            const std::wstring path = folder + CsvFiles()[i].name;
            if (!Util::File::WriteAllContent(path, csv_[i]))
                report.unwrittenCsvFiles.push_back(path);
        }
    }

private:
    std::array<std::string, 6> csv_;
    int skipped_ = 0;
};

// Both files of each element in order: "thjl.dat" first, then the CSV files.
template <class ElementAt>
SaveReport SaveFiles(const std::wstring& folder, std::size_t count, ElementAt elementAt)
{
    IndexTextBuilder index(count);
    CsvTexts csv;
    for (std::size_t position = 0; position < count; ++position) {
        const json::UnknownElement& element = elementAt(position);
        index.Add(element);
        csv.Add(element);
    }
    SaveReport report;
    report.indexWritten = Util::File::WriteAllContent(folder + kIndexFile, index.Take());
    csv.Save(folder, report);
    return report;
}

// The file's content; nothing, with the state and the reason, when it is missing, empty or
// cannot be read.
std::optional<std::string> ReadContent(const std::wstring& folder, IndexFile::State& state, std::string& error)
{
    const std::wstring path = folder + kIndexFile;
    std::error_code failure;
    // Util::File::Exist also says no for a file it cannot read, which must not pass for missing.
    if (!std::filesystem::exists(Util::Text::StringOp::ToUTF8(path), failure)) {
        state = failure ? IndexFile::State::Unreadable : IndexFile::State::Missing;
        error = failure.message();
        return std::nullopt;
    }
    std::string content = Util::File::ReadAllContent(path);
    if (content.empty()) {
        const bool unread = !Util::File::Exist(path) || Util::File::GetLength(path) > 0;
        state = unread ? IndexFile::State::Unreadable : IndexFile::State::Empty;
        if (unread)
            error = "the file cannot be read";
        return std::nullopt;
    }
    return content;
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
    const std::optional<std::string> content = ReadContent(folder, file.state, file.error);
    if (!content)
        return file;
    try {
        json::Reader::Read(file.elements, *content);
        file.state = IndexFile::State::Loaded;
    } catch (const json::Exception& failure) {
        file.state = IndexFile::State::Unreadable;
        file.error = failure.what();
    }
    return file;
}

LoadedIndex LoadIndexFile(const std::wstring& folder)
{
    LoadedIndex loaded;
    const std::optional<std::string> content = ReadContent(folder, loaded.state, loaded.error);
    if (!content)
        return loaded;
    std::size_t position = 0;
    try {
        json::Reader::ReadElements(*content, [&](json::UnknownElement element) {
            ++position;
            std::shared_ptr<CallRecordInfo> record;
            std::string failure;
            // Not thrown for what is no object at all: a file of a million numbers costs no million
            // exceptions.
            if (!element.Is<json::Object>()) {
                failure = json::kBadCast;
            } else {
                try {
                    record = CallRecordFromJson(element.As<json::Object>());
                } catch (const json::Exception& error) {
                    failure = error.what();
                }
            }
            if (!record)
                loaded.problems.Add([&] {
                    return CallRecordText::kBadIndexEntry +
                        Util::Text::StringOp::FromInt(static_cast<int>(position), 0, 0) +
                        CallRecordText::kBadIndexEntryEnd + Util::Text::StringOp::FromUTF8(failure);
                });
            loaded.index.Append(std::move(element), std::move(record));
        });
        loaded.state = IndexFile::State::Loaded;
    } catch (const json::Exception& failure) {
        loaded.index.Clear();
        loaded.problems = {};
        loaded.state = IndexFile::State::Unreadable;
        loaded.error = failure.what();
    }
    return loaded;
}

bool SaveIndexFile(const std::wstring& folder, const CallRecordIndex& index)
{
    IndexTextBuilder text(index.Size());
    for (std::size_t position = 0; position < index.Size(); ++position)
        text.Add(index.Element(position));
    return Util::File::WriteAllContent(folder + kIndexFile, text.Take());
}

} // namespace CallRecords

CallRecords::SaveReport SaveCallRecordFiles(const std::wstring& folder, const json::Array& index)
{
    return CallRecords::SaveFiles(folder, index.Size(), [&index](std::size_t position) -> const json::UnknownElement& {
        return index[position];
    });
}

CallRecords::SaveReport SaveCallRecordFiles(const std::wstring& folder, const CallRecordIndex& index)
{
    // One element at a time: the records stand for most of them.
    return CallRecords::SaveFiles(folder, index.Size(),
                                  [&index](std::size_t position) { return index.Element(position); });
}
