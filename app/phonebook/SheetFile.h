#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/phonebook/spreadsheet/SpreadsheetError.h"

// The first worksheet of a workbook through the spreadsheet holders: the Excel holder when it
// starts, else the WPS holder.
namespace SheetFile {

// Calls `row` with (row, last row, texts) for rows 1 to the last used row, each with as many
// texts as the last used column. False when the sheet could not be read: no holder started
// (the problem "你的电脑没有安装Microsoft Office 或 WPS，请安装其一") or the file could not be
// opened (a problem naming the file and why).
bool ReadRows(const std::wstring& path,
              const std::function<void(int row, int rows, const std::vector<std::wstring>& texts)>& row,
              std::vector<std::wstring>& problems);

// Makes a new sheet at `path` from the template with `count` rows from row 2 on, the texts of
// row i given by `texts(i)`, calling `written(i + 1, count)` after each. The sheet is made under
// a hidden name in the same folder and appears at `path` only when whole. 0 done; -1 the
// template could not be copied, the workbook has no worksheet or a file is already at `path`;
// -2 no holder started. Whenever it does not return 0 nothing is left behind, also when an
// error is thrown.
int WriteRows(const std::wstring& path, const std::wstring& templatePath, int count,
              const std::function<std::vector<std::wstring>(int index)>& texts,
              const std::function<void(int done, int total)>& written);

// Removes from `folder` the hidden partial sheets that a run which died while writing a sheet
// named with `prefix` (SheetNames) left behind; nothing else.
void RemoveLeftovers(const std::wstring& folder, const std::wstring& prefix);

// Why a workbook could not be used, for the user.
std::wstring Reason(Spreadsheet::Problem problem);

} // namespace SheetFile
