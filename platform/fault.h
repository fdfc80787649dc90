#pragma once
// A runtime fault: the error number of the report and the source line that raised it.
#include <exception>
#include <source_location>
#include <string>

enum FaultNumber : int {
    ErrInvalid = 5,        // invalid operation (0/0, NaN)
    ErrOverflow = 6,
    ErrOutOfMemory = 7,
    ErrIndex = 9,          // index beyond a table's capacity
    ErrDivideByZero = 11,
    ErrLineTooLong = 15,
    ErrOther = 27,
    ErrReadPastEnd = 54,
    ErrBadFileName = 55,
    ErrImageCreate = 57,
    ErrNotFound = 63,
    ErrFileExists = 64,
    ErrTooManyFiles = 66,
    ErrWriteFailed = 67,
    ErrDriveNotReady = 72,
    ErrWriteProtected = 73,
    ErrAccessDenied = 75,
};

class RuntimeFault : public std::exception {
public:
    RuntimeFault(int error, unsigned line) : error_(error), line_(line) {}
    int error() const { return error_; }
    unsigned line() const { return line_; }
    const char* what() const noexcept override { return "runtime fault"; }

private:
    int error_;
    unsigned line_;
};

// Raises the fault; the default argument records the caller's source line.
[[noreturn]] inline void raiseFault(int error,
                                    std::source_location where = std::source_location::current())
{
    throw RuntimeFault(error, where.line());
}

// Short Japanese description of an error number for the report ("" when none).
std::string faultDescription(int error);
