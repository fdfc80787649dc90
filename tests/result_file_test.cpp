/*
 * Pins down, byte by byte, the result file that WriteResultFile makes from a RunState. The tests
 * fill a state with setCoefficientRun or setRootsRun, override a few fields, write into a
 * TestFolder of their own and read back what is there. The setup call has to come before the
 * overrides, because it sets the condition, output and table values itself. Whole files are
 * compared with fixtures; other tests look at single lines, the tail, or the fault and the folder
 * after a failed write.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "files/result_file.h"
#include "result_runs.h"
#include "test_folder.h"

namespace {

std::string fixture(const std::string& name) { return TestFolder::readBytes(std::string(QUENZEL_TEST_DATA) + "/" + name); }

// Cuts at each CR LF and keeps empty lines as empty strings. Whatever follows the last CR LF is
// dropped, so the closing \x1A byte does not show up as a line.
std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

// Gives the error code of the fault, or 0 when the write went through; an exception of another
// type passes on to the test framework.
int faultOf(RunState& r)
{
    try {
        WriteResultFile(r);
    } catch (const RuntimeFault& e) {
        return e.error();
    }
    return 0;
}

}  // namespace

TEST(ResultFile, WholeFileByCoefficients)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    folder.write("run1.csv", "an older, longer file that the run replaces");
    WriteResultFile(*r);
    EXPECT_EQ(folder.read("run1.csv"), fixture("result_by_coefficients.csv"));
    EXPECT_EQ(folder.names(), std::set<std::string>{"run1.csv"});
}

TEST(ResultFile, WholeFileByRootsWithoutPoints)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setRootsRun(*r, folder.path());
    WriteResultFile(*r);
    EXPECT_EQ(folder.read("roots.csv"), fixture("result_by_roots_no_points.csv"));
}

TEST(ResultFile, FifteenDigitCoefficientsAndWorkedRows)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    // Set before the loop, which scales by it. At 1 the stored values are the floats themselves,
    // so the lines show their digits: 1.1f comes out as 1.10000002384186.
    r->condition.fxMag = 1;
    const float typed[] = {1.1f, 0.3f, 0.001f, 1E+20f, -2.5f};
    for (int i = 0; i < 5; ++i)
        r->definition.coefficients(i) = Ext(typed[i]) * r->condition.fxMag;
    WriteResultFile(*r);
    std::vector<std::string> lines = linesOf(folder.read("run1.csv"));
    ASSERT_GE(lines.size(), 21u);
    EXPECT_EQ(lines[5], " 0 , 1.10000002384186 ");
    EXPECT_EQ(lines[6], " 1 , .300000011920929 ");
    EXPECT_EQ(lines[7], " 2 , 1.00000004749745D-003 ");
    EXPECT_EQ(lines[8], " 3 , 1.00000002004088D+020 ");
    EXPECT_EQ(lines[9], " 4 ,-2.5 ");
    // The loop did not fill index 5 and the degree is still 2: the coefficient lines do not stop
    // at the degree.
    EXPECT_EQ(lines[10], " 5 , 0 ");
    EXPECT_EQ(lines[20], "f(x),-10 , 10 , .01 , 1 ");

    // -2.5 at the default magnification comes back with other last digits.
    r->condition.fxMag = 0.0001f;
    // Stored again because the table holds scaled values. The product is rounded when stored, and
    // dividing by the magnification cannot bring the lost digits back.
    r->definition.coefficients(4) = Ext(-2.5f) * r->condition.fxMag;
    WriteResultFile(*r);
    EXPECT_EQ(linesOf(folder.read("run1.csv"))[9], " 4 ,-2.49999989086063 ");
}

TEST(ResultFile, NoDefinitionKindLeavesOutTheDefinition)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setRootsRun(*r, folder.path());
    r->definition.definitionKind = 0;
    WriteResultFile(*r);
    std::vector<std::string> lines = linesOf(folder.read("roots.csv"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "-,min,max,step,mag,,(this line is needed but skipped.)");
}

TEST(ResultFile, EmptyLinesOnlyAfterTheRealAxisOnAJump)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    // Real-axis points with gaps, then traced points differing only in f.
    const float points[][3] = {{-3, 0, 1}, {3, 0, 1}, {3.25f, 0, 1}, {3.25f, 0, 1.1f}, {3.25f, 0, 1.125f}};
    for (int i = 1; i <= 5; ++i) {
        r->results.resultRe(i) = points[i - 1][0];
        r->results.resultIm(i) = points[i - 1][1];
        r->results.resultF(i) = points[i - 1][2];
    }
    // The setup left six points in the tables; the count cuts off the sixth. With three real-axis
    // points the first possible empty line is between points 3 and 4, so the gap of 6 from -3 to 3
    // gets none.
    r->results.resultCount = 5;
    r->results.realAxisCount = 3;
    WriteResultFile(*r);
    std::string bytes = folder.read("run1.csv");
    // The 12 is "reused.)" with 8 characters plus two CR LF pairs with 4.
    std::string tail = bytes.substr(bytes.find("reused.)\r\n\r\n") + 12);
    // 1.1f - 1 is 0.100000024, more than 0.1f.
    EXPECT_EQ(tail, "-3 , 0 , 1 \r\n 3 , 0 , 1 \r\n 3.25 , 0 , 1 \r\n\r\n 3.25 , 0 , 1.1 \r\n"
                    " 3.25 , 0 , 1.125 \r\n\x1A");

    // The difference is exact even where extended precision would round it to 0.1f.
    r->results.resultIm(4) = 0.1f;
    // Re x is equal and f differs by only 0.025, so the empty line before point 5 comes from Im x
    // alone.
    r->results.resultIm(5) = -1e-30f;
    WriteResultFile(*r);
    bytes = folder.read("run1.csv");
    EXPECT_TRUE(bytes.ends_with(" 3.25 , .1 , 1.1 \r\n\r\n 3.25 ,-1E-30 , 1.125 \r\n\x1A"));

    // realAxisCount stays 3, yet neither a point nor a second empty line follows the heading.
    r->results.resultCount = 0;
    WriteResultFile(*r);
    bytes = folder.read("run1.csv");
    const std::string end = "x Real part, x Imaginary part, f(x),,(this line and after lines are result and not reused.)\r\n\r\n\x1A";
    EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
}

TEST(ResultFile, NothingWrittenWhenNumericalOutputIsOff)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    r->output.numericalOutput = 0;
    WriteResultFile(*r);
    EXPECT_TRUE(folder.names().empty());
    folder.write("run1.csv", "kept");
    WriteResultFile(*r);
    EXPECT_EQ(folder.read("run1.csv"), "kept");
}

TEST(ResultFile, OutputDirIsJoinedAsTyped)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setRootsRun(*r, folder.path() + "graph");   // no separator at the end
    WriteResultFile(*r);
    EXPECT_EQ(folder.names(), std::set<std::string>{"graphroots.csv"});
}

TEST(ResultFile, FaultsLeaveNoPartialFileAndKeepTheOldOne)
{
    TestFolder folder;
    auto r = std::make_unique<RunState>();
    setCoefficientRun(*r, folder.path());
    folder.write("run1.csv", "kept");

    // With this coefficient at 0 too, undoing the magnification is 0 / 0, which is reported as
    // ErrInvalid.
    r->condition.fxMag = 0;
    r->definition.coefficients(2) = 0;
    EXPECT_EQ(faultOf(*r), ErrInvalid);
    EXPECT_EQ(folder.read("run1.csv"), "kept");
    EXPECT_EQ(folder.names(), std::set<std::string>{"run1.csv"});

    // Zero magnification without a coefficient block divides nothing.
    r->definition.definitionKind = ByRoots;
    EXPECT_EQ(faultOf(*r), 0);

    // Puts back a usable magnification and the coefficient block, so the faults below come from
    // the path alone.
    setCoefficientRun(*r, folder.path() + "missing/");
    EXPECT_EQ(faultOf(*r), ErrNotFound);
    r->output.outputDir = folder.path();
    r->output.outputName = "run1.csv/x";   // a file where a folder is expected
    EXPECT_EQ(faultOf(*r), ErrNotFound);
    r->output.outputName = std::string(300, 'n');
    EXPECT_EQ(faultOf(*r), ErrBadFileName);
    EXPECT_EQ(folder.names(), std::set<std::string>{"run1.csv"});
}
