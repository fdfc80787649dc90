/*
 * Loads result files back into a form's controls, directly with loadDefinitionFile and through
 * BUTTON4_ON, which asks a dialog for the path first. A test writes a file with WriteResultFile or
 * by hand, sets up a form, loads, and compares a snapshot of the form with a map of expected
 * texts. Failures come back from faultOf as an error number, and after one the snapshot must equal
 * that taken before the load. Inputs on which an open or a read might not return are tried through
 * inBoundedChild, which hands back the outcome as text.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "files/definition_loader.h"
#include "files/result_file.h"
#include "platform/dialogs.h"
#include "platform/memory_controls.h"
#include "hang_guard.h"
#include "fault_helpers.h"
#include "result_runs.h"
#include "test_folder.h"

namespace {

std::string two(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Names the 53 edit boxes: 12 listed by hand, 11 for the coefficients and 3 for each of 10 roots.
// Each name must exist in the form, since reading an unknown one throws std::invalid_argument. A
// box missing here would drop out of the snapshots unnoticed.
std::vector<std::string> editBoxes()
{
    std::vector<std::string> names = {"EDITCHO", "EDITXRMIN", "EDITXRMAX", "EDITXRSTEP", "EDITXIMAX",
                                      "EDITXISTEP", "EDITFXMIN", "EDITFXMAX", "EDITFXSTEP", "EDITFXMAG",
                                      "EDITDD", "EDITFN"};
    for (int i = 0; i <= 10; ++i)
        names.push_back("EDITC" + two(i));
    for (int k = 1; k <= 10; ++k)
        for (const char* box : {"EDITR", "EDITI", "EDITM"})
            names.push_back(std::string(box) + two(k));
    return names;
}

// Every text and check state of the form, to see what a load changed.
std::map<std::string, std::string> snapshot(const Controls& form)
{
    std::map<std::string, std::string> all;
    for (const std::string& name : editBoxes())
        all[name] = form.readControlText(name);
    for (const char* name : {"RADIO1", "RADIO2", "CHECK1", "CHECK2"})
        all[name] = std::to_string(form.readCheckState(name));
    return all;
}

// A form that is not at its start values anywhere a load can reach.
void scramble(MemoryControls& form)
{
    // Each box gets a text of its own, so a box that the load skips or a value put in the wrong
    // box shows up in the comparison.
    for (const std::string& name : editBoxes())
        form.setControlText(name, "was " + name);
    form.setCheckState("RADIO1", 0);
    form.setCheckState("RADIO2", 1);
    form.setCheckState("CHECK1", 1);
    form.setCheckState("CHECK2", 2);
}


// Answers the open dialog with a fixed path, or with kDialogCancelled for a user who backs out,
// and keeps the question for the test to compare. A request for a save dialog fails the test.
class FakeDialogs : public Dialogs {
public:
    explicit FakeDialogs(std::string answer) : answer_(std::move(answer)) {}
    std::string openSaveDialog(const std::string&, const std::string&, const std::string&) override
    {
        ADD_FAILURE() << "no save dialog here";
        return kDialogCancelled;
    }
    std::string openFileDialog(const std::string& title, const std::string& initialName,
                               const std::string& filter) override
    {
        asked = title + "|" + initialName + "|" + filter;
        return answer_;
    }
    std::string asked;

private:
    std::string answer_;
};

// "File Input of Def. etc." with `path` chosen, on a form of changed values: the error
// it reports and whether any control changed.
std::string outcomeOfButton4(const std::string& path)
{
    MemoryControls form;
    scramble(form);
    std::map<std::string, std::string> before = snapshot(form);
    FakeDialogs chosen(path);
    // faultOf turns the fault into a number, so the form can still be compared afterwards. The
    // result is one text such as "error 63, nothing changed", which shows both facts when a
    // comparison fails.
    int error = faultOf([&] { BUTTON4_ON(form, chosen); });
    return "error " + std::to_string(error) + (snapshot(form) == before ? ", nothing changed" : ", controls changed");
}

}  // namespace

TEST(DefinitionLoader, RoundTripByCoefficients)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    WriteResultFile(*r);

    MemoryControls form;
    scramble(form);
    loadDefinitionFile(folder.file("run1.csv"), form);

    std::map<std::string, std::string> expected = snapshot(form);
    expected["RADIO1"] = "1";
    expected["RADIO2"] = "0";
    for (int i = 0; i <= 10; ++i)
        expected["EDITC" + two(i)] = i == 2 ? "4.99999978172127" : "0";
    expected["EDITCHO"] = "1";
    // Loading a definition by coefficients also puts 0 in the root boxes, so no root of an earlier
    // definition remains.
    for (int k = 1; k <= 10; ++k)
        for (const char* box : {"EDITR", "EDITI", "EDITM"})
            expected[std::string(box) + two(k)] = std::string("0");
    expected["EDITXRMIN"] = "-10";
    expected["EDITXRMAX"] = "10";
    expected["EDITXRSTEP"] = ".01";
    expected["EDITXIMAX"] = "10";
    expected["EDITXISTEP"] = ".01";
    expected["EDITFXMIN"] = "-10";
    expected["EDITFXMAX"] = "10";
    expected["EDITFXSTEP"] = ".01";
    expected["EDITFXMAG"] = " .0001 ";
    expected["CHECK1"] = "0";
    expected["CHECK2"] = "1";
    expected["EDITDD"] = "was EDITDD";   // the load alone names no output
    expected["EDITFN"] = "was EDITFN";
    EXPECT_EQ(snapshot(form), expected);
}

TEST(DefinitionLoader, RoundTripByRoots)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setRootsRun(*r, folder.path());
    r->condition.xiMin = -7;   // the minimum written is not read back
    WriteResultFile(*r);

    MemoryControls form;
    scramble(form);
    form.setCheckState("RADIO1", 1);
    form.setCheckState("RADIO2", 0);
    form.setCheckState("CHECK1", 0);
    loadDefinitionFile(folder.file("roots.csv"), form);

    std::map<std::string, std::string> expected = snapshot(form);
    expected["RADIO1"] = "0";
    expected["RADIO2"] = "1";
    expected["EDITCHO"] = "1";
    for (int k = 1; k <= 10; ++k) {
        expected["EDITR" + two(k)] = k == 1 ? "2" : k == 2 ? "-1.5" : "0";
        expected["EDITI" + two(k)] = k == 2 ? ".5" : "0";
        expected["EDITM" + two(k)] = k == 1 ? "1" : k == 2 ? "2" : "0";
    }
    for (int i = 0; i <= 10; ++i)
        expected["EDITC" + two(i)] = "0";
    expected["EDITXRMIN"] = "-3";
    expected["EDITXRMAX"] = "3";
    expected["EDITXRSTEP"] = ".05";
    expected["EDITXIMAX"] = "2";
    expected["EDITXISTEP"] = ".05";
    expected["EDITFXMIN"] = "-100";
    expected["EDITFXMAX"] = "100";
    expected["EDITFXSTEP"] = "1";
    expected["EDITFXMAG"] = " 1 ";
    expected["CHECK1"] = "1";
    expected["CHECK2"] = "1";
    EXPECT_EQ(snapshot(form), expected);
}

TEST(DefinitionLoader, OtherKindTextAndOutputWords)
{
    // With an unknown kind the reading goes on from the next line: the definition stays,
    // the conditions and the output boxes come from the fields at their places.
    struct Case {
        const char* kind;
        const char* first;
        const char* second;
        // The expected states show how the words are read. " on " sets 1, so blanks around a word
        // are dropped; "Off" leaves CHECK2 at its starting 2, so case counts; "no" leaves CHECK1
        // at 1. Only "off" turns that 1 into 0.
        const char* check1;
        const char* check2;
    } cases[] = {
        {"by coefficients", "off", " on ", "0", "1"},
        {"by Roots of F(x)=0", "ON", "Off", "1", "2"},
        {"", "no", "on", "1", "1"},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        folder.write("hand.csv", std::string("File Name,hand\r\n\r\nDefinition,") + c.kind +
                                     "\r\n\r\n-,min,max,step,mag,,(skipped)\r\n"
                                     "x R,-1 , 1 , .5 ,-,,(skipped)\r\n"
                                     "x I,-2 , 2 , .25 ,-,,(skipped)\r\n"
                                     "f(x),-3 , 3 , .125 , 2 \r\n\r\n"
                                     "Numerical output," + c.first + "\r\nImage output," + c.second +
                                     "\r\n");
        MemoryControls form;
        form.setCheckState("CHECK1", 1);
        form.setCheckState("CHECK2", 2);
        std::map<std::string, std::string> expected = snapshot(form);
        loadDefinitionFile(folder.file("hand.csv"), form);
        expected["EDITXRMIN"] = "-1";
        expected["EDITXRMAX"] = "1";
        expected["EDITXRSTEP"] = ".5";
        expected["EDITXIMAX"] = "2";
        expected["EDITXISTEP"] = ".25";
        expected["EDITFXMIN"] = "-3";
        expected["EDITFXMAX"] = "3";
        expected["EDITFXSTEP"] = ".125";
        expected["EDITFXMAG"] = " 2 ";
        expected["CHECK1"] = c.check1;
        expected["CHECK2"] = c.check2;
        EXPECT_EQ(snapshot(form), expected);
    }
}

// The cases fail at different depths: at the open, in the first line, halfway through the
// conditions and at the very last field. In short.csv every earlier field has been read by then,
// so a load that set controls while reading would be caught.
TEST(DefinitionLoader, FailedLoadChangesNothing)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    WriteResultFile(*r);
    std::string whole = folder.read("run1.csv");
    // Up to the last field that the load reads: cut before it, the load fails.
    std::string::size_type lastField = whole.find("Image output,on") + 13;
    // "Image output," is 13 characters long, so this cut ends right after the comma and the last
    // field has no character at all.
    folder.write("short.csv", whole.substr(0, lastField));
    folder.write("empty.csv", "");
    // The length limit holds for a line that is dropped as well as for a field that is used: 40000
    // characters is too long for either.
    folder.write("long.csv", std::string(40000, 'x') + "\r\n" + whole);
    folder.write("wide.csv", whole.substr(0, whole.find("x I,")) + "x I," + std::string(40000, '9') + "\r\n");
    // On Linux a directory can be opened for reading and only the read fails, yet the load has to
    // report access denied for it.
    std::filesystem::create_directory(folder.file("dir.csv"));

    const struct {
        const char* file;
        int error;
    } cases[] = {
        {"short.csv", ErrReadPastEnd}, {"empty.csv", ErrReadPastEnd}, {"long.csv", ErrLineTooLong},
        {"wide.csv", ErrLineTooLong},  {"none.csv", ErrNotFound},     {"dir.csv", ErrAccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        MemoryControls form;
        scramble(form);
        std::map<std::string, std::string> before = snapshot(form);
        EXPECT_EQ(faultOf([&] { loadDefinitionFile(folder.file(c.file), form); }), c.error);
        EXPECT_EQ(snapshot(form), before);
    }

    // With the whole of the last field the same file loads.
    folder.write("short.csv", whole.substr(0, lastField + 2));
    // The last field is now "on" with no line end after it: the end of the file closes the field
    // as well as a CR LF would.
    MemoryControls form;
    loadDefinitionFile(folder.file("short.csv"), form);
    EXPECT_EQ(form.readControlText("EDITC02"), "4.99999978172127");
    EXPECT_EQ(form.readCheckState("CHECK2"), 1);
}

TEST(DefinitionLoader, Button4ChoosesTheFileAndItsName)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    r->output.outputName = "run1";
    WriteResultFile(*r);
    std::rename(folder.file("run1.csv").c_str(), folder.file("run1.CSV").c_str());

    {
        MemoryControls form;
        std::map<std::string, std::string> before = snapshot(form);
        FakeDialogs cancelled(kDialogCancelled);
        BUTTON4_ON(form, cancelled);
        EXPECT_EQ(cancelled.asked, " Selection of File ||Numerical (*.csv)");
        EXPECT_EQ(snapshot(form), before);
    }
    {
        MemoryControls form;
        form.setControlText("EDITC02", "1");
        FakeDialogs chosen(folder.file("run1.CSV"));
        BUTTON4_ON(form, chosen);
        EXPECT_EQ(form.readControlText("EDITDD"), folder.path());
        EXPECT_EQ(form.readControlText("EDITFN"), "run1");
        EXPECT_EQ(form.readControlText("EDITC02"), "4.99999978172127");
    }
    {
        // The ending is kept when it is not one of the output endings.
        std::rename(folder.file("run1.CSV").c_str(), folder.file("run1.txt").c_str());
        MemoryControls form;
        FakeDialogs chosen(folder.file("run1.txt"));
        BUTTON4_ON(form, chosen);
        EXPECT_EQ(form.readControlText("EDITFN"), "run1.txt");
    }
    {
        // A load that fails leaves the output name too.
        MemoryControls form;
        std::map<std::string, std::string> before = snapshot(form);
        // The output name may be written only once the load has succeeded, or EDITFN would name a
        // file that was never read.
        FakeDialogs gone(folder.file("gone.csv"));
        EXPECT_EQ(faultOf([&] { BUTTON4_ON(form, gone); }), ErrNotFound);
        EXPECT_EQ(snapshot(form), before);
    }
}

TEST(DefinitionLoader, RefusesAtOnceWhatWouldHangTheWindow)
{
    // Each of these once froze the window: a device that never ends, a pipe that blocks
    // the open, a huge file of NUL bytes that were skipped without end.
    TestFolder folder;
    ASSERT_EQ(::symlink("/dev/zero", folder.file("zero.csv").c_str()), 0);
    // A plain open for reading waits here until some process opens the pipe for writing, and none
    // does.
    ASSERT_EQ(::mkfifo(folder.file("fifo.csv").c_str(), 0600), 0);
    {
        int fd = ::open(folder.file("nuls.csv").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        // 4 << 30 is 4294967296 bytes, or 4 GiB, computed in off_t because it does not fit a
        // 32-bit int. The file gets a length but no data, so reads give NUL bytes and hardly any
        // disk space is used.
        ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
        struct stat info;
        ASSERT_EQ(::fstat(fd, &info), 0);
        ::close(fd);
        // st_blocks counts units of 512 bytes, so 2048 of them are 1 MiB. More than that means the
        // file system filled the hole with real blocks.
        if (info.st_blocks > 2048)
            GTEST_SKIP() << "the test folder's file system has no sparse files";
    }
    {
        int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string name = folder.file("socket.csv");
        // sun_path is a short fixed array; the strict comparison keeps a place for the ending NUL
        // that strcpy writes.
        ASSERT_LT(name.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, name.c_str());
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(s);
    }
    ASSERT_EQ(::symlink("fifo.csv", folder.file("to-fifo.csv").c_str()), 0);
    ASSERT_EQ(::symlink("none.csv", folder.file("dangling.csv").c_str()), 0);

    const struct {
        const char* file;
        // nuls.csv is a regular file and fails with a different number from the 75 of the device,
        // the pipe and the socket. A link gives the answer of its target, so to-fifo.csv matches
        // fifo.csv.
        const char* outcome;
    } cases[] = {
        {"zero.csv", "error 75, nothing changed"},     {"fifo.csv", "error 75, nothing changed"},
        {"nuls.csv", "error 15, nothing changed"},     {"socket.csv", "error 75, nothing changed"},
        {"to-fifo.csv", "error 75, nothing changed"},  {"dangling.csv", "error 63, nothing changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(inBoundedChild(10, [&] { return outcomeOfButton4(folder.file(c.file)); }), c.outcome);
    }
}

TEST(DefinitionLoader, AFileHeldForWritingIsRefusedWithoutWaiting)
{
    // A write lease, as a file server holds one: an open for reading would wait for the
    // holder to give the file up, up to the system's lease break time (45 s by default).
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    WriteResultFile(*r);
    // The lease belongs to this open descriptor, which therefore stays open until the outcome has
    // been taken.
    int holder = ::open(folder.file("run1.csv").c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    // The holder is told of the break by SIGIO, whose default action would end the test.
    struct sigaction ignore = {}, before;
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGIO, &ignore, &before);
    // Skipping returns from the test, so the descriptor and the SIGIO action have to be put back
    // first.
    if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
        ::close(holder);
        ::sigaction(SIGIO, &before, nullptr);
        GTEST_SKIP() << "no file leases here";
    }
    EXPECT_EQ(inBoundedChild(10, [&] { return outcomeOfButton4(folder.file("run1.csv")); }),
              "error 75, nothing changed");
    ::close(holder);
    ::sigaction(SIGIO, &before, nullptr);
}

TEST(DefinitionLoader, LinkToAResultFileAndAFewNulsLoadAsTheFile)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    WriteResultFile(*r);
    std::string whole = folder.read("run1.csv");

    // NUL bytes where each read meets them: at a line's start, in a dropped line, in the
    // kind text, in and before fields, before a line end and between its CR and LF.
    std::string withNuls = whole;
    for (const char* at : {"\r\n\r\n", "File Name", "by Co", "x R,-10 ", "f(x),", "Image output,o"})
        withNuls.insert(withNuls.find(at) + std::strlen(at), std::string(3, '\0'));
    // The explicit length 5 is needed because the literal begins with a NUL, at which a plain C
    // string would end.
    withNuls.replace(withNuls.find("\r\n"), 2, std::string("\0\r\0\0\n", 5));
    // Six insertions of 3 bytes make 18, and the replaced line end grows from 2 bytes to 5, which
    // adds 3: together 21.
    ASSERT_EQ(withNuls.size(), whole.size() + 21);
    folder.write("nuls.csv", withNuls);
    ASSERT_EQ(::symlink("run1.csv", folder.file("link.csv").c_str()), 0);

    MemoryControls plain;
    scramble(plain);
    FakeDialogs original(folder.file("run1.csv"));
    // The plain file, loaded over the same scrambled values, is the reference for the other two.
    // Its coefficient is checked on its own, so the comparison rests on a load that did take
    // place.
    BUTTON4_ON(plain, original);
    EXPECT_EQ(plain.readControlText("EDITC02"), "4.99999978172127");
    for (const char* name : {"nuls.csv", "link.csv"}) {
        SCOPED_TRACE(name);
        MemoryControls form;
        scramble(form);
        FakeDialogs chosen(folder.file(name));
        BUTTON4_ON(form, chosen);
        std::map<std::string, std::string> expected = snapshot(plain);
        // The name box takes the chosen name less the 4 characters of .csv, so link.csv gives
        // "link" and not the target's "run1".
        expected["EDITFN"] = std::string(name, std::strlen(name) - 4);
        EXPECT_EQ(snapshot(form), expected);
    }
}

// Control names are matched without regard to case, and checkedOptionName answers with the
// upper-case name, or with an empty string when that option is off.
TEST(MemoryControls, StartsAsTheWindowAndIgnoresCase)
{
    MemoryControls form;
    EXPECT_EQ(form.readControlText("EditFxMag"), "0.0001");
    EXPECT_EQ(form.readControlText("EDITXRMIN"), "-10");
    EXPECT_EQ(form.readControlText("editc10"), "0");
    EXPECT_EQ(form.readControlText("EDITDD"), "");
    EXPECT_EQ(form.checkedOptionName("Radio1"), "RADIO1");
    form.setCheckState("radio1", 0);
    EXPECT_EQ(form.checkedOptionName("Radio1"), "");
    form.setCheckState("RADIO2", 1);
    EXPECT_EQ(form.checkedOptionName("radio2"), "RADIO2");
    EXPECT_EQ(form.readCheckState("Check1"), 0);
    // EDITC10 is the last coefficient box, so EDITC11 is unknown. EDITC00 exists but is an edit
    // box, and setting a check state on it throws as well.
    EXPECT_THROW(form.readControlText("EDITC11"), std::invalid_argument);
    EXPECT_THROW(form.setCheckState("EDITC00", 1), std::invalid_argument);
}
