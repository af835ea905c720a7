#pragma once

#include <stdexcept>
#include <string>

namespace Spreadsheet {

// What went wrong, for callers that word their own message; what() holds an English sentence
// naming the file's problem that can be shown as it is.
enum class Problem {
    CannotRead, // the file is missing or cannot be read
    NotSpreadsheet, // the content is neither a .xls nor a .xlsx workbook (a text file renamed, ...)
    Unsupported, // a workbook of a kind the engine does not read (.xlsb, an old .xls, ...)
    Encrypted, // the workbook is protected by a password
    ProtectedWithoutPassword, // protected without a password, in a form not read: save it without protection
    Damaged, // the file is a workbook but its content is broken or cut short
    TooLarge, // the content is beyond what the engine takes on (sizes are in Limits.h)
    NotWritable, // writing was refused: saving would lose content, or the file is read-only
    SaveFailed, // the changed workbook could not be saved; the file on disk is unchanged
};

class Error : public std::runtime_error {
public:
    Error(Problem problem, const std::string& message) : std::runtime_error(message), problem_(problem) {}

    Problem GetProblem() const { return problem_; }

private:
    Problem problem_;
};

// Throws Problem::Damaged for content that does not hold together, naming what is broken.
[[noreturn]] inline void Damaged(const std::string& what)
{
    throw Error(Problem::Damaged, "the workbook is damaged: " + what);
}

// Throws Problem::Encrypted: the workbook has a password of its own, or an encryption not read.
[[noreturn]] inline void PasswordProtected()
{
    throw Error(Problem::Encrypted, "the workbook is protected by a password");
}

} // namespace Spreadsheet
