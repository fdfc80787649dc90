#include "platform/text_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault.h"
#include "platform/number_text.h"

namespace {

constexpr int kEndOfFile = -1;
constexpr int kEndByte = 0x1A;
constexpr std::size_t kReadChunk = 65536;

// The default argument is evaluated at the call, so the fault carries the caller's location.
[[noreturn]] void raiseSystemFault(int errnoValue,
                                   std::source_location where = std::source_location::current())
{
    raiseFault(errorForSystemFailure(errnoValue), where);
}

}  // namespace

int errorForSystemFailure(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        return ErrNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        return ErrAccessDenied;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return ErrBadFileName;
    case EMFILE:
    case ENFILE:
        return ErrTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
        return ErrWriteFailed;
    case EROFS:
        return ErrWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return ErrDriveNotReady;
    case EEXIST:
        return ErrFileExists;
    case ENOMEM:
        return ErrOutOfMemory;
    default:
        return ErrOther;
    }
}

TextFile::~TextFile() { discard(); }

void TextFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    replacement_.reset();   // an unfinished replacement takes its temporary file along
    fd_ = -1;
    mode_ = Mode::Closed;
}

void TextFile::openReplacement(const std::string& path)
{
    if (isOpen())
        throw std::logic_error("text file already open");
    replacement_ = std::make_unique<FileReplacement>(
        path, [](FileReplacement::Step, int errnoValue) { return errorForSystemFailure(errnoValue); });
    mode_ = Mode::Replacement;
}

void TextFile::openInput(const std::string& path)
{
    if (isOpen())
        throw std::logic_error("text file already open");
    // Only a regular file is read. O_NONBLOCK keeps a pipe without a writer from blocking
    // the open; the kind is then judged on what was opened, so a link to a file still works.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int failure = errno;
        // Another program holds a lease on it for writing: refused, not waited for.
        if (failure == EWOULDBLOCK)
            raiseFault(ErrAccessDenied);
        struct stat info;
        if (failure != ENOENT && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            raiseFault(ErrAccessDenied);   // a socket, or a device that refuses opening
        raiseSystemFault(failure);
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        int failure = errno;
        ::close(fd);
        raiseSystemFault(failure);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        raiseFault(ErrAccessDenied);
    }
    // O_NONBLOCK stays: it changes nothing for a file on disk, and a pseudo-file that
    // would wait for data (/proc/kmsg) answers at once instead.
    fd_ = fd;
    mode_ = Mode::Input;
    buffer_.assign(kReadChunk, '\0');
    pos_ = end_ = 0;
    endOfFile_ = false;
}

void TextFile::writeItem(std::string item)
{
    if (mode_ != Mode::Replacement)
        throw std::logic_error("text file not open for output");
    replacement_->write(item);
}

void TextFile::printText(const std::string& text, bool endLine)
{
    writeItem(endLine ? text + "\r\n" : text);
}

void TextFile::printSingle(float value, bool endLine)
{
    // The formatted number already ends in a blank, so 10 with endLine gives " 10 " and then CR
    // LF.
    writeItem(formatNumber(value) + (endLine ? "\r\n" : ""));
}

void TextFile::printDouble(double value, bool endLine)
{
    writeItem(formatNumber(value) + (endLine ? "\r\n" : ""));
}

void TextFile::closeFile()
{
    if (mode_ == Mode::Replacement) {
        // The end byte belongs to a complete file, so here its failure counts.
        writeItem(std::string(1, static_cast<char>(kEndByte)));
        replacement_->commit();
        replacement_.reset();
        mode_ = Mode::Closed;
    } else if (mode_ == Mode::Input) {
        ::close(fd_);
        fd_ = -1;
        mode_ = Mode::Closed;
        buffer_.clear();
        buffer_.shrink_to_fit();
    }
}

// The byte `ahead` places after the current one, or kEndOfFile.
int TextFile::peek(std::size_t ahead)
{
    if (mode_ != Mode::Input)
        throw std::logic_error("text file not open for input");
    while (pos_ + ahead >= end_ && !endOfFile_) {
        if (pos_ > 0) {
            std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
            end_ -= pos_;
            pos_ = 0;
        }
        ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EWOULDBLOCK)
                raiseFault(ErrAccessDenied);
            raiseSystemFault(errno);
        }
        if (got == 0)
            endOfFile_ = true;
        end_ += static_cast<std::size_t>(got);
    }
    if (pos_ + ahead >= end_)
        return kEndOfFile;
    return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

// Takes the current byte into the line or field being read. Every byte counts, NUL bytes
// and blanks included, so that no run of them is read without end.
void TextFile::take()
{
    if (taken_ == kLineLimit)
        raiseFault(ErrLineTooLong);
    ++taken_;
    ++pos_;
}

void TextFile::skipNuls()
{
    while (peek(0) == 0)
        take();
}

bool TextFile::nothingLeft()
{
    skipNuls();
    return peek(0) == kEndOfFile;
}

// After a CR: the CR, and an LF right after it (NUL bytes between them skipped).
void TextFile::consumeLineEnd()
{
    advance();
    skipNuls();
    if (peek(0) == '\n')
        advance();
}

std::string TextFile::readLine()
{
    taken_ = 0;
    if (nothingLeft())
        raiseFault(ErrReadPastEnd);
    std::string line;
    for (;;) {
        int c = peek(0);
        if (c == kEndOfFile)
            break;
        if (c == '\r') {
            consumeLineEnd();
            break;
        }
        if (c == kEndByte && peek(1) == kEndOfFile) {
            advance();
            break;
        }
        take();
        if (c != 0)
            line += static_cast<char>(c);
    }
    return line;
}

std::string TextFile::readField()
{
    taken_ = 0;
    for (int c = peek(0); c == ' ' || c == 0; c = peek(0))
        take();
    int first = peek(0);
    if (first == kEndOfFile || (first == kEndByte && peek(1) == kEndOfFile))
        raiseFault(ErrReadPastEnd);

    std::string field;
    auto atFieldEnd = [&](int c) {
        return c == kEndOfFile || c == '\r' || (c == kEndByte && peek(1) == kEndOfFile);
    };

    if (first == '"') {
        take();
        for (int c = peek(0); c != '"' && !atFieldEnd(c); c = peek(0)) {
            take();
            if (c != 0)
                field += static_cast<char>(c);
        }
        if (peek(0) == '"')
            take();
        // Whatever stands between the closing quote and the separator is dropped.
        for (int c = peek(0); c != ',' && c != ':' && !atFieldEnd(c); c = peek(0))
            take();
    } else {
        for (int c = peek(0); c != ',' && c != ':' && !atFieldEnd(c); c = peek(0)) {
            take();
            if (c != 0)
                field += static_cast<char>(c);
        }
        while (!field.empty() && field.back() == ' ')
            field.pop_back();
    }

    int separator = peek(0);
    if (separator == ',' || separator == ':')
        advance();
    else if (separator == '\r')
        consumeLineEnd();
    return field;
}
