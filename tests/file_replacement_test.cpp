#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/image_file.h"
#include "files/result_file.h"
#include "platform/process_setup.h"
#include "fault_helpers.h"
#include "result_runs.h"
#include "test_folder.h"

// Both writers replace their file through one routine; these tests meet it through them.

namespace {

// Runs `body` in a child process under a file-size limit, with SIGXFSZ at its default
// action (ending the process) whatever this process has, then the program's own start-up
// setting when `startUp` is set. Gives the child's exit code, or 128 + the signal that
// ended it, as a shell reports it.
int statusInLimitedChild(rlim_t limit, bool startUp, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limited {};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
            ::_exit(120);
        std::signal(SIGXFSZ, SIG_DFL);
        if (startUp)
            ignoreFileSizeSignal();
        int error = 121;
        try {
            error = body();
        } catch (...) {
        }
        ::_exit(error);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// A run state whose result file has `points` point rows of about 30 bytes each.
std::unique_ptr<RunState> resultRun(const std::string& folder, int points)
{
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder);
    for (int i = 1; i <= points; ++i) {
        r->results.resultRe(i) = -1.25f + 0.001f * float(i);
        r->results.resultIm(i) = 0.5f;
        r->results.resultF(i) = 2.75f;
    }
    r->results.resultCount = std::max(points, int(r->results.resultCount.f()));
    return r;
}

Picture pictureOf(int width, int height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(std::size_t(width) * std::size_t(height), 0x336699u);
    return picture;
}

using Writer = std::function<void(const std::string& folder)>;

// The result file "run1.csv" and the image file "run1.bmp", small and large, each with
// a file-size limit below its size. The large result file fails after a first piece of
// it reached the temporary file.
struct WriterCase {
    const char* what;
    const char* target;
    Writer write;
    rlim_t limit;
};

const WriterCase writers[] = {
    {"small result file", "run1.csv", [](const std::string& f) { WriteResultFile(*resultRun(f, 0)); }, 300},
    {"large result file", "run1.csv", [](const std::string& f) { WriteResultFile(*resultRun(f, 20000)); },
     100000},
    {"small image file", "run1.bmp",
     [](const std::string& f) { saveBitmapFile(pictureOf(20, 10), 24, f + "run1.bmp"); }, 300},
    {"large image file", "run1.bmp",
     [](const std::string& f) { saveBitmapFile(pictureOf(408, 710), 24, f + "run1.bmp"); }, 100000},
};

}  // namespace

TEST(FileReplacement, AFileSizeLimitIsAFailedWriteThatKeepsTheEarlierFile)
{
    for (const WriterCase& c : writers) {
        for (bool earlier : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (earlier ? ", over an earlier file" : ", no file before"));
            TestFolder folder;
            if (earlier)
                folder.write(c.target, "the earlier file");
            const int status =
                statusInLimitedChild(c.limit, true, [&] { return faultOf([&] { c.write(folder.path()); }); });
            EXPECT_EQ(status, ErrWriteFailed);
            if (earlier) {
                EXPECT_EQ(folder.names(), std::set<std::string>{c.target});
                EXPECT_EQ(folder.read(c.target), "the earlier file");
            } else {
                EXPECT_TRUE(folder.names().empty());
            }
        }
    }
}

TEST(FileReplacement, WithoutTheStartUpSettingTheLimitEndsTheProcess)
{
    // What the start-up setting is for: the first write past the limit would end the
    // program, leaving its temporary file behind.
    TestFolder killed;
    EXPECT_EQ(statusInLimitedChild(300, false, [&] { return faultOf([&] { writers[0].write(killed.path()); }); }),
              128 + SIGXFSZ);
    EXPECT_EQ(killed.names().count("run1.csv"), 0u);

    // Under a limit the file stays below, the write goes through.
    TestFolder written;
    EXPECT_EQ(statusInLimitedChild(1000000, true, [&] { return faultOf([&] { writers[3].write(written.path()); }); }),
              0);
    EXPECT_EQ(written.names(), std::set<std::string>{"run1.bmp"});
}

TEST(FileReplacement, TheTemporaryNameFitsWhereTheTargetFits)
{
    // A name as long as a file system allows, and a path one character short of the
    // longest with the shortest name a writer gives (the empty output name).
    TestFolder folder;
    std::string deep = folder.path();
    const std::size_t deepLength = PATH_MAX - 1 - 4;   // the folder with its "/", then ".csv"
    while (deep.size() < deepLength) {
        deep += std::string(std::min<std::size_t>(200, deepLength - deep.size() - 1), 'd') + "/";
        ASSERT_TRUE(std::filesystem::create_directory(deep));
    }
    ASSERT_EQ(deep.size(), deepLength);
    const std::string longName(NAME_MAX - 4, 'n');
    const struct {
        std::string folder, name;
    } targets[] = {{folder.path(), longName}, {deep, ""}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.folder.size() + t.name.size());
        auto r = resultRun(t.folder, 0);
        r->output.outputName = t.name;
        EXPECT_EQ(faultOf([&] { WriteResultFile(*r); }), 0);
        EXPECT_EQ(faultOf([&] { saveBitmapFile(pictureOf(4, 4), 24, t.folder + t.name + ".bmp"); }), 0);
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(t.folder))
            if (entry.is_regular_file())
                names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{t.name + ".csv", t.name + ".bmp"}));
    }
}
