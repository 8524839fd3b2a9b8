#pragma once

#include <stdexcept>
#include <string>

namespace vb {

// Error numbers the programs raise or report; the texts are the standard Italian ones.
enum ErrNum : int {
    ErrInvalidCall = 5,
    ErrOverflow = 6,
    ErrOutOfMemory = 7,
    ErrSubscript = 9,
    ErrTypeMismatch = 13,
    ErrBadFileName = 52,
    ErrFileNotFound = 53,
    ErrDeviceIO = 57,
    ErrFileExists = 58,
    ErrDiskFull = 61,
    ErrPermission = 70,
    ErrPathAccess = 75,
    ErrPathNotFound = 76,
    ErrObjectNotSet = 91,
    ErrInvalidProperty = 380,
    ErrSetAtRunTime = 382,
    ErrReadOnly = 383,
    ErrNoMember = 438,
};

// The standard text of an error number ("Errore definito dall'applicazione o dall'oggetto" when
// unknown).
std::string standardErrorText(int number);

// An error as the programs raise it: a number, a description and, optionally, the line of the
// statement that failed (0 when none).
class VbError : public std::runtime_error {
public:
    explicit VbError(int number, std::string description = {}, int line = 0);

    int number() const { return m_number; }
    const std::string& description() const { return m_description; }
    int line() const { return m_line; }

    // "<number>- <description>" followed by " Linea errore <line>" when a line is known.
    std::string reportText() const;

private:
    int m_number;
    std::string m_description;
    int m_line;
};

} // namespace vb
