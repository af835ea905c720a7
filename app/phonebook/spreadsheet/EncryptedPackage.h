#pragma once

#include <string>

#include "app/phonebook/spreadsheet/CompoundFile.h"

namespace Spreadsheet {

// The package (the zip of an .xlsx) inside a compound file with the streams EncryptionInfo and
// EncryptedPackage, when the spreadsheet program encrypted it with its built-in default password
// (Crypto::DefaultPasswordUtf16): such a workbook opens without asking. Standard (AES) and agile
// encryption are read. Throws Error: Encrypted when the workbook has a password of its own or an
// encryption not read here, Damaged when the streams do not hold together.
std::string DecryptPackage(const CompoundFile::Reader& container);

} // namespace Spreadsheet
