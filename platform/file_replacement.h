#pragma once
// A file replaced as a whole. The new bytes go to a temporary file of our own in the
// target's folder; when all are written it is flushed to the disk, renamed over the
// target and the folder is flushed too. Until the rename the target is as it was, and a
// failure at any point removes the temporary file.
#include <cstddef>
#include <string>
#include <string_view>

class FileReplacement {
public:
    // Where a failure came: making the file (creating the temporary file, renaming it over
    // the target) or writing its bytes (a write, the flush to the disk, the close).
    enum class Step { Create, Write };
    // The error number a writer reports for a failed step with its errno.
    using ErrorFor = int (*)(Step step, int errnoValue);

    // Creates the temporary file; a failure is a runtime fault.
    FileReplacement(const std::string& target, ErrorFor errorFor);
    // Unfinished: the temporary file is removed, the target stays as it was.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Buffered: nobody sees the temporary file, so nothing needs to reach it before the end.
    void write(std::string_view bytes);
    // Puts the file in place of the target; afterwards the object holds nothing.
    void commit();

private:
    void writeOut(const char* data, std::size_t size);
    void discard();
    [[noreturn]] void fail(Step step, int errnoValue);

    std::string target_, temporary_;
    ErrorFor errorFor_;
    int fd_ = -1;
    std::string buffer_;
};
