#pragma once
// A text file of CR LF lines, written item by item as the replacement of a whole file,
// or read line by line and field by field. Texts are UTF-8 bytes, passed through
// unchanged. Every failure is a runtime fault with the error number of its cause.
#include <memory>
#include <string>
#include <vector>

#include "platform/file_replacement.h"
#include "platform/number_model.h"

class TextFile {
public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // A file still open is closed without its end byte; an unfinished replacement is
    // removed, leaving its target as it was.
    ~TextFile();

    // Output to a new file in the folder of `path`, which closeFile moves over `path`
    // once it is complete; until then `path` is untouched.
    void openReplacement(const std::string& path);
    // Input: an existing regular file (or a link to one), which others may read and write
    // meanwhile. Anything else (a pipe, a device, a folder) is error 75, refused without
    // waiting for it.
    void openInput(const std::string& path);

    // Each item with its line end when `endLine` is set. The items are gathered and
    // written in large pieces: the file is seen only whole, after closeFile.
    void printText(const std::string& text, bool endLine = false);
    // A 6-digit item: " 10 ", "-.25 ".
    void printSingle(float value, bool endLine = false);
    void printSingle(Single value, bool endLine = false) { printSingle(value.f(), endLine); }
    // A 15-digit item of an expression's value rounded to double.
    void printDouble(double value, bool endLine = false);

    // The rest of the line up to its CR (an LF right after it consumed too); NUL bytes
    // skipped; a lone LF is ordinary; a 0x1A that is the file's last byte ends the line.
    // Nothing left is error 54; more than 32,767 bytes taken, skipped NUL bytes included,
    // error 15.
    std::string readLine();
    // The next field: leading blanks skipped; unquoted up to a comma, a colon or the line
    // end (the comma or colon consumed, trailing blanks dropped); quoted up to the closing
    // quote, blanks kept. An empty line end gives an empty field and consumes the line.
    // Nothing left, or only a final 0x1A, is error 54; more than 32,767 bytes taken (blanks
    // and NUL bytes included) error 15.
    std::string readField();

    // Output: writes the end byte 0x1A, closes and moves the file over its target.
    void closeFile();
    bool isOpen() const { return mode_ != Mode::Closed; }

    static constexpr std::size_t kLineLimit = 32767;

private:
    enum class Mode { Closed, Replacement, Input };
    void writeItem(std::string item);
    void discard();
    int peek(std::size_t ahead);
    void advance() { ++pos_; }   // a line end or separator, outside the count
    void take();
    bool nothingLeft();
    void skipNuls();
    void consumeLineEnd();

    int fd_ = -1;
    Mode mode_ = Mode::Closed;
    std::unique_ptr<FileReplacement> replacement_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    bool endOfFile_ = false;
    std::size_t taken_ = 0;       // bytes of the current read, against kLineLimit
};

// The error number of a failed system call's errno.
int errorForSystemFailure(int errnoValue);
