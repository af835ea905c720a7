/*
 * Binds the two phone-book sheet kinds to the generic spreadsheet plumbing: each public reader or
 * writer picks its record type, column table and template, then hands off to one shared template
 * that drives SheetFile row by row. Reading feeds every row to a SheetColumns::Reader, which turns
 * header row 1 into its column map and later rows into records. Writing asks SheetColumns::RowOf
 * for each record's texts in table order.
 */
#include "app/phonebook/PhonebookSheets.h"

#include "app/phonebook/SheetFile.h"
#include "util/Paths.h"

namespace {

template <class Record>
std::optional<std::vector<Record>> ReadRecords(const std::wstring& path,
                                               std::span<const SheetColumns::Column<Record>> columns,
                                               std::vector<std::wstring>& problems, const SheetProgress& progress)
{
    SheetColumns::Reader<Record> reader(columns);
    const bool read = SheetFile::ReadRows(
        path,
        [&](int row, int rows, const std::vector<std::wstring>& texts) {
            // Progress counts records, not rows: row 1 and rows skipped for an empty name give no
            // tick, and row - 1 of rows - 1 leaves out the header row, so row 5 of 11 reports 4 of
            // 10.
            if (reader.AddRow(row, texts, problems))
                progress(row - 1, rows - 1);
        },
        problems);
    // A read that fails part-way gives nothing, even when rows were already collected, so callers
    // never get part of a book.
    if (!read)
        return std::nullopt;
    return std::move(reader.records);
}

template <class Record>
int WriteRecords(const std::wstring& path, const std::wstring& templatePath, const std::vector<Record>& records,
                 std::span<const SheetColumns::Column<Record>> columns, const SheetProgress& progress)
{
    // The index runs from 0 to count - 1 over records; SheetFile puts index i on sheet row i + 2,
    // below the template's header row.
    return SheetFile::WriteRows(
        path, templatePath, static_cast<int>(records.size()),
        [&](int index) { return SheetColumns::RowOf(records[index], columns); }, progress);
}

} // namespace

std::wstring ContactTemplatePath()
{
    // Both templates are found under the program root, not under the working folder the sheets go
    // to.
    return Util::GetRootFilePath() + L"/metadata/txl.template";
}

std::wstring GroupTemplatePath()
{
    return Util::GetRootFilePath() + L"/metadata/jtmp.template";
}

std::optional<std::vector<Data::CardInfo>> ReadContactSheet(const std::wstring& path,
                                                            std::vector<std::wstring>& problems,
                                                            const SheetProgress& progress)
{
    return ReadRecords<Data::CardInfo>(path, kContactColumns, problems, progress);
}

std::optional<std::vector<Data::InnerContactInfo>> ReadGroupSheet(const std::wstring& path,
                                                                  std::vector<std::wstring>& problems,
                                                                  const SheetProgress& progress)
{
    return ReadRecords<Data::InnerContactInfo>(path, kGroupColumns, problems, progress);
}

int WriteContactSheet(const std::wstring& path, const std::vector<Data::CardInfo>& cards, const SheetProgress& progress)
{
    return WriteRecords<Data::CardInfo>(path, ContactTemplatePath(), cards, kContactColumns, progress);
}

int WriteGroupSheet(const std::wstring& path, const std::vector<Data::InnerContactInfo>& entries,
                    const SheetProgress& progress)
{
    return WriteRecords<Data::InnerContactInfo>(path, GroupTemplatePath(), entries, kGroupColumns, progress);
}
