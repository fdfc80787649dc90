#include "platform/file_replacement.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "platform/fault.h"

namespace {

constexpr std::size_t kBufferSize = 65536;

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A fresh name of our own for the temporary file: a dot, then as much of "quenzel-" as
// fits, then random letters and digits. It is never longer than the target's own name
// (down to four characters, the shortest a writer's target has), so a folder and a name
// length that the file system accepts for the target it accepts for the temporary file.
std::string temporaryName(std::size_t targetNameLength)
{
    thread_local std::minstd_rand random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::size_t length = std::max<std::size_t>(targetNameLength, 4);
    const std::size_t randomCount = std::min<std::size_t>(6, length - 2);
    const std::size_t prefixLength = std::min<std::size_t>(length - randomCount, 9);
    std::string name = std::string(".quenzel-").substr(0, prefixLength);
    for (std::size_t i = 0; i < randomCount; ++i)
        name += digits[random() % 36];
    return name;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& target, ErrorFor errorFor)
    : target_(target), errorFor_(errorFor)
{
    const std::string folder = folderOf(target);
    // O_EXCL keeps clear of any file already there; the mode gives the permissions of a
    // file created in the ordinary way.
    for (int attempt = 0;; ++attempt) {
        std::string candidate = folder + temporaryName(target.size() - folder.size());
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = std::move(candidate);
            break;
        }
        if (errno != EEXIST || attempt == 1000)
            fail(Step::Create, errno);
    }
    buffer_.reserve(kBufferSize);
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

void FileReplacement::fail(Step step, int errnoValue)
{
    discard();
    raiseFault(errorFor_(step, errnoValue));
}

void FileReplacement::writeOut(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(Step::Write, errno);
        if (written == 0)
            fail(Step::Write, ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void FileReplacement::write(std::string_view bytes)
{
    if (buffer_.size() + bytes.size() > kBufferSize) {
        writeOut(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    if (bytes.size() >= kBufferSize)
        writeOut(bytes.data(), bytes.size());
    else
        buffer_ += bytes;
}

void FileReplacement::commit()
{
    writeOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    // A file system that cannot flush a file (EINVAL) has nothing to wait for.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        fail(Step::Write, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail(Step::Write, errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(Step::Create, errno);
    temporary_.clear();
    // The rename itself lasts once the folder is on the disk. The file is in place by now,
    // so a folder that cannot be opened or flushed is no failure of the write: a file
    // written directly would not have met it.
    const std::string folder = folderOf(target_);
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}
