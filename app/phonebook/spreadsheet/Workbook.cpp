/*
 * Holder keeps at most one open Book and hands out handles that record its own address. Each
 * operation checks that the handle came from this holder and that a book with a worksheet is open;
 * otherwise it returns an empty result. CreateApplication must come first, since Open refuses
 * until started_ is set. Close and the destructor both save the book.
 */
#include "app/phonebook/spreadsheet/Workbook.h"

#include <atomic>

#include "app/phonebook/spreadsheet/Book.h"
#include "app/phonebook/spreadsheet/CellText.h"

namespace Spreadsheet {
namespace {

// Shared by every holder in the process, so one call to SetNoApplication affects both subclasses.
std::atomic<bool> noApplication{false};

} // namespace

Holder::Holder(TextRule rule) : rule_(rule)
{}

Holder::~Holder()
{
    try {
        if (book_)
            book_->Save();
    } catch (...) {
        // A destructor also runs while an error unwinds the caller; the old file stays as it was.
    }
}

void Holder::SetNoApplication(bool none)
{
    noApplication = none;
}

Application Holder::CreateApplication()
{
    Application application;
    if (!noApplication) {
        started_ = true;
        application.owner_ = this;
    }
    return application;
}

Worksheet Holder::Open(const Application& application, const std::wstring& path)
{
    Worksheet worksheet;
    if (!started_ || application.owner_ != this)
        return worksheet;
    // Any exception from saving the previous book propagates before the new path is read.
    if (book_)
        Close();
    // If the Book constructor throws, book_ stays null, because Close already moved the old book
    // out.
    book_ = std::make_unique<Book>(path);
    if (book_->HasWorksheet())
        worksheet.owner_ = this;
    return worksheet;
}

bool Holder::Owns(const Worksheet& worksheet) const
{
    // After Close, book_ is null, so every handle given earlier is refused here.
    return worksheet.owner_ == this && book_ && book_->HasWorksheet();
}

UsedSize Holder::GetUsedSize(const Worksheet& worksheet) const
{
    if (!Owns(worksheet))
        return {};
    return {book_->UsedRows(), book_->UsedColumns()};
}

Cells Holder::GetCells(const Worksheet& worksheet)
{
    Cells cells;
    if (Owns(worksheet))
        cells.owner_ = this;
    return cells;
}

std::vector<std::wstring> Holder::ReadRow(const Cells& cells, int row, int columns) const
{
    std::vector<std::wstring> texts;
    if (columns <= 0 || cells.owner_ != this || !book_ || !book_->HasWorksheet())
        return texts;
    const SheetData& sheet = book_->Sheet();
    texts.reserve(static_cast<std::size_t>(columns));
    for (int column = 1; column <= columns; ++column) {
        // A missing cell gives "", so the result always holds exactly `columns` entries.
        const Cell* cell = sheet.Find(row, column);
        if (cell == nullptr)
            texts.emplace_back();
        else
            texts.push_back(rule_ == TextRule::Value ? ValueText(*cell, sheet) : DisplayedText(*cell, sheet));
    }
    return texts;
}

bool Holder::WriteRow(const Cells& cells, int row, const std::vector<std::wstring>& texts)
{
    if (cells.owner_ != this || !book_ || !book_->HasWorksheet())
        return false;
    // texts[0] goes to column 1, texts[1] to column 2, and so on.
    for (std::size_t i = 0; i < texts.size(); ++i)
        book_->Write(row, static_cast<int>(i) + 1, texts[i]);
    return true;
}

void Holder::Close()
{
    if (!book_)
        return;
    // The book is moved out before Save, so even a failed save leaves the holder closed and the
    // destructor does not try again.
    std::unique_ptr<Book> book = std::move(book_);
    book->Save();
}

} // namespace Spreadsheet

ExcelWorkbook::ExcelWorkbook() : Holder(TextRule::Value)
{}

WpsWorkbook::WpsWorkbook() : Holder(TextRule::Displayed)
{}
