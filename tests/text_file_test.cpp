/*
 * Runs TextFile against real files in a TestFolder that each test creates for itself, covering
 * both replacing a file and reading one. On the writing side, openReplacement and the print calls
 * leave the target as it was, and closeFile puts the new text in its place. On the reading side,
 * readLine and readField advance one shared position, so a line can be taken partly by fields and
 * finished by readLine. Failures arrive as faults, which faultOf turns into the error codes
 * compared here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/text_file.h"
#include "fault_helpers.h"
#include "test_folder.h"


TEST(TextFile, WritesItemsWithLineEndsAndTheEndByte)
{
    TestFolder folder;
    // The old content is longer than the new text, so bytes left over from it would show in the
    // final comparison.
    folder.write("out.csv", std::string(100, 'x'));   // replaced, not overwritten in place
    TextFile file;
    file.openReplacement(folder.file("out.csv"));
    file.printText("x R,");
    file.printSingle(-10.0f);
    file.printText(",");
    file.printSingle(Single(0.01f));
    file.printText(",", false);
    // Widening the single 0.001f to double keeps its rounding error, hence 1.00000004749745 rather
    // than 1 in the expected text.
    file.printDouble(0.001f, true);
    file.printText("日本語", true);
    EXPECT_EQ(folder.read("out.csv"), std::string(100, 'x'));
    file.closeFile();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(folder.read("out.csv"), "x R,-10 , .01 , 1.00000004749745D-003 \r\n日本語\r\n\x1A");
}

TEST(TextFile, ReplacementTouchesTheTargetOnlyWhenComplete)
{
    TestFolder folder;
    folder.write("run.csv", "old");
    {
        // The inner scope destroys the TextFile while it is still open, which is how a replacement
        // is abandoned.
        TextFile file;
        file.openReplacement(folder.file("run.csv"));
        file.printText("new", true);
        EXPECT_EQ(folder.read("run.csv"), "old");
        // Given up without closing: the new text goes, the old file stays.
    }
    EXPECT_EQ(folder.read("run.csv"), "old");
    // The exact set of names also proves that no working file stays behind.
    EXPECT_EQ(folder.names(), std::set<std::string>{"run.csv"});

    TextFile file;
    file.openReplacement(folder.file("run.csv"));
    file.printText("new", true);
    file.closeFile();
    EXPECT_EQ(folder.read("run.csv"), "new\r\n\x1A");
    EXPECT_EQ(folder.names(), std::set<std::string>{"run.csv"});

    // A target the rename cannot replace: the fault comes at the close, nothing is left.
    std::filesystem::create_directory(folder.file("dir.csv"));
    // Opening and printing run outside faultOf, so a fault from either would fail the test; only
    // closeFile may report the folder in the way.
    TextFile blocked;
    blocked.openReplacement(folder.file("dir.csv"));
    blocked.printText("x", true);
    EXPECT_EQ(faultOf([&] { blocked.closeFile(); }), ErrAccessDenied);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"run.csv", "dir.csv"}));
}

TEST(TextFile, MapsOpenAndWriteFailures)
{
    TestFolder folder;
    folder.write("plain", "x");
    std::filesystem::create_directory(folder.file("dir"));
    // Common file systems allow 255 bytes for one name, so 300 is beyond what they accept.
    const std::string longName(300, 'n');
    struct Case {
        const char* what;
        std::function<void(TextFile&)> action;
        int error;
    } cases[] = {
        {"replacement in a missing folder",
         [&](TextFile& f) { f.openReplacement(folder.file("none/a.csv")); }, ErrNotFound},
        {"replacement below a file", [&](TextFile& f) { f.openReplacement(folder.file("plain/a.csv")); },
         ErrNotFound},
        {"replacement with a name too long",
         [&](TextFile& f) {
             // Both calls lie inside the action, so the case holds whether the name is refused at
             // the open or at the close.
             f.openReplacement(folder.file(longName));
             f.closeFile();
         },
         ErrBadFileName},
        {"input of a missing file", [&](TextFile& f) { f.openInput(folder.file("none.csv")); },
         ErrNotFound},
        {"input of a folder", [&](TextFile& f) { f.openInput(folder.file("dir")); }, ErrAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextFile file;
        EXPECT_EQ(faultOf([&] { c.action(file); }), c.error);
    }
    // None of the failed opens may create anything in the folder.
    EXPECT_EQ(folder.names(), (std::set<std::string>{"plain", "dir"}));
}

// Reads in order: 'L' readLine, 'F' readField, with the text each must give; the read
// after the last must fail, by default finding nothing left (54).
struct ReadCase {
    const char* what;
    // A std::string can hold NUL bytes, but a plain literal would be cut at the first one; cases
    // with NULs therefore use the s suffix or a counted constructor.
    std::string bytes;
    std::vector<std::pair<char, std::string>> reads;
    char finalRead;
    int finalError = ErrReadPastEnd;
};

// A field ends at a comma, a colon or the line end and loses the blanks around it, while readLine
// returns the rest of the current line untouched. In "f(x),-10 , 10 , .01 , .0001 " four field
// reads stop after the fourth comma, and readLine then gives " .0001 ".
TEST(TextFile, ReadsLinesAndFields)
{
    using namespace std::string_literals;
    // Taken from the class so that the boundary cases follow it: limit bytes pass, limit + 1 fail.
    const std::size_t limit = TextFile::kLineLimit;
    // The literal "mid\x1A" "dle" is split because d is a hex digit and would otherwise be read as
    // part of the escape.
    const ReadCase cases[] = {
        {"lines", "abc\r\n\r\ndef\r\n", {{'L', "abc"}, {'L', ""}, {'L', "def"}}, 'L'},
        {"empty file", "", {}, 'L'},
        {"empty file, field", "", {}, 'F'},
        {"lone LF is ordinary, lone CR ends", "a\nb\rc", {{'L', "a\nb"}, {'L', "c"}}, 'L'},
        {"NUL skipped", "x\0y\r\0\n"s, {{'L', "xy"}}, 'L'},
        {"final 0x1A ends the line", "last\x1A", {{'L', "last"}}, 'L'},
        {"a 0x1A inside is ordinary", "mid\x1A" "dle\r\n", {{'L', "mid\x1A" "dle"}}, 'L'},
        {"a lone final 0x1A is an empty line", "\x1A", {{'L', ""}}, 'L'},
        {"blanks kept by readLine", "f(x),-10 , 10 , .01 , .0001 \r\n",
         {{'F', "f(x)"}, {'F', "-10"}, {'F', "10"}, {'F', ".01"}, {'L', " .0001 "}}, 'F'},
        {"condition row", "x R,-10 , 10 , .01 ,-,,(mag (-) is dummy and skipped.)\r\nnext",
         {{'F', "x R"}, {'F', "-10"}, {'F', "10"}, {'F', ".01"},
          {'L', "-,,(mag (-) is dummy and skipped.)"}, {'F', "next"}},
         'F'},
        {"quoted field keeps commas, colons and blanks", "\"a, b: c \" junk,next\r\n",
         {{'F', "a, b: c "}, {'F', "next"}}, 'F'},
        {"quoted field at the line end", "\"q\"\r\nz", {{'F', "q"}, {'F', "z"}}, 'F'},
        {"colon ends a field", "a:b\r\n", {{'F', "a"}, {'F', "b"}}, 'F'},
        {"empty line gives an empty field", "\r\nx\r\n", {{'F', ""}, {'F', "x"}}, 'F'},
        {"empty field between commas", "a,,b", {{'F', "a"}, {'F', ""}, {'F', "b"}}, 'F'},
        {"comma before the line end", "a,\r\nb", {{'F', "a"}, {'F', ""}, {'F', "b"}}, 'F'},
        {"tab and lone LF are ordinary", "  \tx \n y  ,", {{'F', "\tx \n y"}}, 'F'},
        {"NUL skipped in a field", "o\0n\r\n"s, {{'F', "on"}}, 'F'},
        {"final 0x1A ends a field", "on\x1A", {{'F', "on"}}, 'F'},
        {"only the 0x1A left is nothing", "on\r\n\x1A", {{'F', "on"}}, 'F'},
        {"only blanks left is nothing", "on\r\n   ", {{'F', "on"}}, 'F'},
        // NUL bytes are skipped but count toward the limit like any other byte, so that a
        // run of them ends there, not at the end of the file.
        {"a file of NUL bytes, line", std::string(limit + 1, '\0'), {}, 'L', ErrLineTooLong},
        {"a file of NUL bytes, field", std::string(limit + 1, '\0'), {}, 'F', ErrLineTooLong},
        {"NUL bytes up to the limit are nothing", std::string(limit, '\0'), {}, 'L'},
        {"text and NUL bytes at the limit", std::string(limit - 100, 'x') + std::string(100, '\0') + "\r\n",
         {{'L', std::string(limit - 100, 'x')}}, 'L'},
        {"text and NUL bytes beyond it", std::string(limit - 100, 'x') + std::string(101, '\0') + "\r\n", {},
         'L', ErrLineTooLong},
        {"NUL bytes between CR and LF", "a\r" + std::string(limit + 1, '\0') + "\n", {}, 'L', ErrLineTooLong},
        {"blanks before a field", std::string(limit + 1, ' ') + "x", {}, 'F', ErrLineTooLong},
    };
    TestFolder folder;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("in.csv", c.bytes);
        TextFile file;
        file.openInput(folder.file("in.csv"));
        for (const auto& [kind, text] : c.reads)
            EXPECT_EQ(kind == 'L' ? file.readLine() : file.readField(), text);
        // This extra read shows that the listed reads used up the input, or that the limit stops
        // the read first.
        EXPECT_EQ(faultOf([&] { c.finalRead == 'L' ? file.readLine() : file.readField(); }),
                  c.finalError);
        // Closing has to work even though the read before it failed.
        file.closeFile();
    }
}

TEST(TextFile, LongLinesAcrossTheReadBuffer)
{
    TestFolder folder;
    // Lines of many lengths, so that CR and LF fall on both sides of buffer edges.
    std::string bytes;
    std::vector<std::string> lines;
    // The lengths grow by 977: 0, 977, 1954 and so on up to 24425, when the 26th line takes the
    // total to 317577 bytes and ends the loop. The modulo would keep longer runs within 32767, the
    // longest line accepted. Each line has its own letter, so text from a neighbouring line shows.
    for (int n = 0; bytes.size() < 300000; ++n) {
        lines.push_back(std::string(static_cast<std::size_t>(n * 977 % 32768), static_cast<char>('a' + n % 26)));
        bytes += lines.back() + "\r\n";
    }
    folder.write("long.csv", bytes);
    TextFile file;
    file.openInput(folder.file("long.csv"));
    // ASSERT stops at the first mismatch, since one wrong line end would shift the lines after it.
    for (const std::string& line : lines)
        ASSERT_EQ(file.readLine(), line);
    // The CR LF after the last line does not start another, empty line.
    EXPECT_EQ(faultOf([&] { file.readLine(); }), ErrReadPastEnd);

    folder.write("limit.csv", std::string(32767, 'x') + "\r\n" + std::string(32768, 'y') + "\r\n" +
                                  std::string(40000, 'z'));
    TextFile limit;
    limit.openInput(folder.file("limit.csv"));
    EXPECT_EQ(limit.readLine().size(), 32767u);
    // One byte more than the line before is enough to fail, even with its line end directly behind
    // it.
    EXPECT_EQ(faultOf([&] { limit.readLine(); }), ErrLineTooLong);

    // With no separator at all, readField must give up at the limit instead of returning the whole
    // file as one field.
    folder.write("field.csv", std::string(40000, 'z'));
    TextFile field;
    field.openInput(folder.file("field.csv"));
    EXPECT_EQ(faultOf([&] { field.readField(); }), ErrLineTooLong);
}
