#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/phonebook/SheetColumns.h"
#include "app/phonebook/SheetLayout.h"
#include "protocol/Contact.h"
#include "protocol/InnerContact.h"

// The two kinds of phone-book spreadsheet: contact-book sheets of cards and group-directory
// sheets of entries, read and written through the spreadsheet engine.

// Reports a step of a long read or write: done of total.
using SheetProgress = std::function<void(int done, int total)>;

// The columns in the writers' order, under the templates' header texts.
inline constexpr SheetColumns::Column<Data::CardInfo> kContactColumns[] = {
    {SheetLayout::ContactHeaders[0], &Data::CardInfo::name, SheetColumns::Rule::Name},
    {SheetLayout::ContactHeaders[1], &Data::CardInfo::pyt},
    {SheetLayout::ContactHeaders[2], &Data::CardInfo::tel, SheetColumns::Rule::Number},
    {SheetLayout::ContactHeaders[3], &Data::CardInfo::type},
};

inline constexpr SheetColumns::Column<Data::InnerContactInfo> kGroupColumns[] = {
    {SheetLayout::GroupHeaders[0], &Data::InnerContactInfo::name, SheetColumns::Rule::Name},
    {SheetLayout::GroupHeaders[1], &Data::InnerContactInfo::mobilestelephone, SheetColumns::Rule::CheckedNumber,
     SheetLayout::GroupMobileAlias},
    {SheetLayout::GroupHeaders[2], &Data::InnerContactInfo::mobilestelephone2, SheetColumns::Rule::CheckedNumber},
    {SheetLayout::GroupHeaders[3], &Data::InnerContactInfo::workstelephone, SheetColumns::Rule::CheckedNumber},
    {SheetLayout::GroupHeaders[4], &Data::InnerContactInfo::workstelephone2},
    {SheetLayout::GroupHeaders[5], &Data::InnerContactInfo::department1},
    {SheetLayout::GroupHeaders[6], &Data::InnerContactInfo::department2},
    {SheetLayout::GroupHeaders[7], &Data::InnerContactInfo::department3},
    {SheetLayout::GroupHeaders[8], &Data::InnerContactInfo::duty},
};

// Templates of new sheets under the program folder; their first sheet holds the header row.
std::wstring ContactTemplatePath();
std::wstring GroupTemplatePath();

// Reads the cards of the sheet at `path`, reporting each card read. Nothing when the sheet
// could not be read at all (no engine, an unreadable or unsupported file): the reason is then
// the last problem. A sheet whose row 1 has no number column throws
// SheetColumns::MissingNumberColumn.
std::optional<std::vector<Data::CardInfo>> ReadContactSheet(const std::wstring& path,
                                                            std::vector<std::wstring>& problems,
                                                            const SheetProgress& progress);
// The same for a group-directory sheet, whose number columns are checked.
std::optional<std::vector<Data::InnerContactInfo>> ReadGroupSheet(const std::wstring& path,
                                                                  std::vector<std::wstring>& problems,
                                                                  const SheetProgress& progress);

// Makes a new sheet at `path` from the template and writes the records from row 2 on, reporting
// each row written. 0 done; -1 no sheet could be made at path; -2 no spreadsheet engine. A
// write that fails part-way removes the half-made file and throws.
int WriteContactSheet(const std::wstring& path, const std::vector<Data::CardInfo>& cards,
                      const SheetProgress& progress);
int WriteGroupSheet(const std::wstring& path, const std::vector<Data::InnerContactInfo>& entries,
                    const SheetProgress& progress);
