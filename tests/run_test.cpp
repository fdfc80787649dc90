/*
 * Drives complete runs through RunQuenzelor with in-memory controls and a recording picture, then
 * checks the printed texts, single pixels, the final run state and the reported faults. A test
 * writes control texts and check states, calls run(), and reads the result from the fixture's
 * members. Controls, picture and fault list live on from one run to the next within a test, while
 * the run state and the list of printed texts start anew with each run. Tests that loop over cases
 * therefore reset the controls themselves, and tests of the drawing can place marks on the picture
 * between runs.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/quenzelor.h"
#include "platform/backing_picture.h"
#include "platform/memory_controls.h"

namespace {

// A backing picture that also remembers where each text was printed.
class RecordingPicture : public BackingPicture {
public:
    // x and y are pixels, not the units of setTextPosition: text position (100, 10) is recorded as
    // (500, 200), so one unit is 5 pixels across and 20 down.
    struct Printed {
        std::string text;
        int x, y;
    };
    std::vector<Printed> printed;
    void printText(const std::string& text) override
    {
        // Recorded before the base class prints, so that the position is where the text begins
        // even if printing moves it on.
        printed.push_back({text, textX(), textY()});
        BackingPicture::printText(text);
    }
};

struct RunFixture : testing::Test {
    RecordingPicture picture;
    MemoryControls controls;
    // Filled by the callback in host and not emptied by run(); a test that expects a fault in each
    // of several runs must clear it before each one.
    std::vector<RuntimeFault> faults;
    // Members are initialised in the order of their declaration, so picture, controls and faults
    // must stay above host.
    RunHost host{picture, controls, [this](const RuntimeFault& f) { faults.push_back(f); }};
    RunState state;

    void run(int mode = ClearAndExec)
    {
        // The picture itself is not cleared here: whether an earlier drawing survives is up to the
        // mode, and that is what some tests check.
        picture.printed.clear();
        state = RunState{};
        std::string dir;
        RunQuenzelor(state, mode, dir, host);
    }
    // The window's initial controls with these texts and check states.
    void startFrom(const std::vector<std::pair<std::string, std::string>>& texts,
                   const std::vector<std::pair<std::string, int>>& states)
    {
        // Assigned into the same object that host was given, so settings of an earlier case cannot
        // leak into this one.
        controls = MemoryControls{};
        for (const auto& [name, text] : texts)
            controls.setControlText(name, text);
        for (const auto& [name, state] : states)
            controls.setCheckState(name, state);
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const auto& p : picture.printed)
            t.push_back(p.text);
        return t;
    }
    // Both corners are included, and the mask drops the alpha byte so that only the colour counts.
    bool regionWhite(int x1, int y1, int x2, int y2) const
    {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if ((picture.image().pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    return false;
        return true;
    }
    // The whole drawing as a window that shows only `message` at text position (100, 10).
    QImage messageAlone(const std::string& message)
    {
        BackingPicture reference;
        // Face and height must equal those of the run, because the images are compared pixel by
        // pixel.
        reference.setFontFace("Times New Roman");
        reference.setFontHeight(18);
        reference.clearWindow();
        reference.setTextPosition(100, 10);
        reference.printText(message);
        return reference.image();
    }
};

// The messages are compared as whole strings and also drawn for the image comparison, so a change
// of wording in the program has to be made here too.
const std::string kMessage1 = "Please input coefficient(s) or sellect \"by Roots of f(x)=0\".";
const std::string kMessage2 =
    "Please input root(s) and multiplicity(s), or sellect \"by Coefficients\".";
const std::string kMessage3 = "Please input \"Drive and Dir.\" and/or \"File Name\".";
const std::string kMessageStep = "Please input a larger non-zero \"Search step\".";

} // namespace

TEST_F(RunFixture, InputMessagesClearTheWholeDrawing)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> texts;
        std::vector<std::pair<std::string, int>> states;
        std::string message;
        // True for the checks made after "Executing" is printed (file name and steps), false for
        // those made before it (coefficients and multiplicities).
        bool executingShown;
    };
    // Each case lists only what differs from the initial controls. In "multiplicities sum 0" both
    // entries are non-zero, but 2 + -2 leaves degree 0. The zero imaginary and f steps are tried
    // at degree 2, since a straight line is allowed to have them.
    const Case cases[] = {
        {"all coefficients 0", {}, {}, kMessage1, false},
        {"coefficients no number", {{"EDITC03", "abc"}, {"EDITC04", ""}}, {}, kMessage1, false},
        {"multiplicities 0", {{"EDITR01", "2"}}, {{"RADIO1", 0}, {"RADIO2", 1}}, kMessage2, false},
        {"multiplicities sum 0", {{"EDITM01", "2"}, {"EDITM02", "-2"}}, {{"RADIO1", 0}, {"RADIO2", 1}},
         kMessage2, false},
        {"name missing", {{"EDITC02", "1"}, {"EDITDD", "/tmp/"}}, {{"CHECK2", 1}}, kMessage3, true},
        {"directory missing", {{"EDITC02", "1"}, {"EDITFN", "run"}}, {{"CHECK1", 1}}, kMessage3, true},
        {"zero real step", {{"EDITC01", "1"}, {"EDITXRSTEP", "0"}}, {}, kMessageStep, true},
        {"real step too small", {{"EDITC01", "1"}, {"EDITXRSTEP", "0.0000001"}}, {}, kMessageStep, true},
        {"zero imaginary step, degree 2", {{"EDITC02", "1"}, {"EDITXISTEP", "0"}}, {}, kMessageStep, true},
        {"zero f step, degree 2", {{"EDITC02", "1"}, {"EDITFXSTEP", "0"}}, {}, kMessageStep, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFrom(c.texts, c.states);
        // Covers the picture with colour 5, which reads back as red, so any spot the run fails to
        // clear breaks the image comparison below.
        picture.fillBox(0, 0, 1100, 760, 5);   // an earlier drawing
        run();
        EXPECT_TRUE(faults.empty());
        // Also shows that "Executing" is gone from the picture in the cases that printed it first.
        EXPECT_TRUE(picture.image() == messageAlone(c.message));
        std::vector<std::string> expected;
        if (c.executingShown)
            expected.push_back("Executing");
        expected.push_back(c.message);
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(picture.printed.back().x, 500);
        EXPECT_EQ(picture.printed.back().y, 200);
    }
}

// Printed from column 100, each message must end inside the 1008-pixel client area, in
// the font the run prints with.
TEST_F(RunFixture, EveryInputMessageEndsInsideTheClientArea)
{
    const struct {
        std::vector<std::pair<std::string, std::string>> texts;
        std::vector<std::pair<std::string, int>> states;
        std::string message;
    } cases[] = {
        {{}, {}, kMessage1},
        {{}, {{"RADIO1", 0}, {"RADIO2", 1}}, kMessage2},
        {{{"EDITC02", "1"}}, {{"CHECK2", 1}}, kMessage3},
        {{{"EDITC02", "1"}, {"EDITXRSTEP", "0"}}, {}, kMessageStep},
    };
    // On a picture no wider than the client area, a message that is too long would be cut off at
    // the edge and still pass.
    ASSERT_GT(picture.image().width(), 1008);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        startFrom(c.texts, c.states);
        run();
        ASSERT_EQ(texts().back(), c.message);
        int rightmost = -1;
        // Each row is searched only to the right of the best column so far, so rightmost ends as
        // the last inked column of the whole picture.
        for (int y = 0; y < picture.image().height(); ++y)
            for (int x = rightmost + 1; x < picture.image().width(); ++x)
                if ((picture.image().pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    rightmost = x;
        EXPECT_GT(rightmost, 500);   // the message stands there
        EXPECT_LT(rightmost, 1008);
    }
}

TEST_F(RunFixture, StepsThatOnlyTheSearchUsesAreFreeForAStraightLine)
{
    controls.setControlText("EDITC01", "1");
    controls.setControlText("EDITXISTEP", "0");
    controls.setControlText("EDITFXSTEP", "0");
    run();
    EXPECT_EQ(texts().back(), "Ready");
}

TEST_F(RunFixture, StatusTextsAndCaption)
{
    controls.setControlText("EDITC00", "5");
    controls.setControlText("EDITFN", "result.csv");
    run();
    ASSERT_TRUE(faults.empty());
    // The caption is the file name without its extension: "result.csv" is printed as "result".
    ASSERT_EQ(texts(), (std::vector<std::string>{"Executing", "result", "Ready"}));
    EXPECT_EQ(picture.printed[0].x, 500);
    EXPECT_EQ(picture.printed[0].y, 20);
    EXPECT_EQ(picture.printed[1].x, 605);
    EXPECT_EQ(picture.printed[1].y, 440);
    EXPECT_EQ(picture.printed[2].x, 500);
    EXPECT_EQ(picture.printed[2].y, 20);
    // "Ready" stands alone in its cells: the same cells of a window that shows only it.
    BackingPicture reference;
    reference.setFontFace("Times New Roman");
    reference.setFontHeight(18);
    reference.clearWindow();
    reference.setTextPosition(100, 1);
    reference.printText("Ready");
    // The copied area covers columns 480 to 576 and rows 17 to 51. "Executing" was printed at the
    // same position, so a remnant of it would show up here.
    EXPECT_TRUE(picture.image().copy(480, 17, 97, 35) == reference.image().copy(480, 17, 97, 35));
    // The constant 5 * 0.0001 lies in the f range: the flat real-axis curve is stored.
    EXPECT_EQ(state.results.realAxisCount.f(), 1999.0f);
    // The product is formed in Ext and rounded once to Single, as a stored value is; a product in
    // float could differ in the last bit.
    EXPECT_EQ(state.results.resultF(1).f(), Single(Ext(5.0f) * Ext(0.0001f)).f());
}

TEST_F(RunFixture, ExecWithoutClearKeepsTheDrawingButTheCaptionStrip)
{
    controls.setControlText("EDITC00", "5");
    controls.setControlText("EDITFN", "first");
    run();
    // The marks go in after the first run, which would have cleared them. The two pixels lie
    // outside the caption strip, while the block reaches past its left, upper and lower edges to
    // show where blanking stops.
    picture.setPixel(1000, 100, 5);
    picture.setPixel(300, 700, 5);
    picture.fillBox(590, 430, 1023, 470, 5);
    controls.setControlText("EDITFN", "");
    run(ExecWithoutClear);
    EXPECT_EQ(picture.image().pixel(1000, 100) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.image().pixel(300, 700) & 0xFFFFFF, 0xFF0000u);
    // The strip was blanked, both corners included; the new frame and caption lie over it.
    for (auto [x, y] : {std::pair{600, 442}, {601, 450}, {1023, 460}, {1015, 442}})
        EXPECT_EQ(picture.image().pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
    // Neighbours just outside the strip keep the red: column 599 beside 600, row 441 above 442,
    // row 461 below 460.
    for (auto [x, y] : {std::pair{599, 442}, {600, 441}, {1015, 461}})
        EXPECT_EQ(picture.image().pixel(x, y) & 0xFFFFFF, 0xFF0000u) << x << "," << y;
    EXPECT_EQ(texts().back(), "Ready");

    // After an input message the message stays under the new drawing.
    controls = MemoryControls{};
    // With the initial controls all coefficients are 0, so this run leaves only the first input
    // message, beginning at pixel (500, 200).
    run();
    controls.setControlText("EDITC00", "5");
    run(ExecWithoutClear);
    QImage image = picture.image();
    bool messageLeft = false;
    // One black pixel in the first 60 columns of the message is enough, and both loops stop once
    // it is found.
    for (int x = 500; x < 560 && !messageLeft; ++x)
        for (int y = 200; y < 220 && !messageLeft; ++y)
            messageLeft = (image.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_TRUE(messageLeft);
}

TEST_F(RunFixture, RangesAreSwappedAndTheImaginaryRangeIsSymmetric)
{
    controls.setControlText("EDITC01", "1");
    controls.setControlText("EDITXRMIN", "5");
    controls.setControlText("EDITXRMAX", "-5");
    // Only this one imaginary bound is entered; its size gives both ends, so -3 becomes the range
    // -3 to 3.
    controls.setControlText("EDITXIMAX", "-3");
    controls.setControlText("EDITFXMIN", "2");
    controls.setControlText("EDITFXMAX", "-2");
    run();
    EXPECT_EQ(state.condition.xrMin.f(), -5.0f);
    EXPECT_EQ(state.condition.xrMax.f(), 5.0f);
    EXPECT_EQ(state.condition.xiMin.f(), -3.0f);
    EXPECT_EQ(state.condition.xiMax.f(), 3.0f);
    EXPECT_EQ(state.condition.fxMin.f(), -2.0f);
    EXPECT_EQ(state.condition.fxMax.f(), 2.0f);
}

TEST_F(RunFixture, RuntimeFaultsEndTheRunNotTheProgram)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> texts;
        bool byRoots;
        int error;
    };
    // The real bounds are equal because the initial minimum is also -10. 1e39 exceeds the largest
    // float, about 3.4e38. A root with an imaginary part stands for a conjugate pair, so
    // multiplicity 101 gives degree 202, beyond the limit of 200.
    const Case cases[] = {
        {"equal real bounds", {{"EDITC01", "1"}, {"EDITXRMAX", "-10"}}, false, ErrDivideByZero},
        {"imaginary range 0", {{"EDITC01", "1"}, {"EDITXIMAX", "0"}}, false, ErrDivideByZero},
        {"equal f bounds", {{"EDITC01", "1"}, {"EDITFXMIN", "3"}, {"EDITFXMAX", "3"}}, false,
         ErrDivideByZero},
        {"number beyond the float range", {{"EDITC01", "1e39"}}, false, ErrOverflow},
        {"degree beyond 200", {{"EDITI01", "1"}, {"EDITM01", "101"}}, true, ErrIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controls = MemoryControls{};
        if (c.byRoots) {
            controls.setCheckState("RADIO1", 0);
            controls.setCheckState("RADIO2", 1);
        }
        for (const auto& [name, text] : c.texts)
            controls.setControlText(name, text);
        MemoryControls before = controls;
        faults.clear();
        run();
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].error(), c.error);
        EXPECT_GT(faults[0].line(), 0u);
        // No status text is left, and the controls are as they were.
        EXPECT_TRUE(regionWhite(480, 17, 576, 51));
        // The list is empty when the fault comes before "Executing" is printed; otherwise the run
        // must not have got as far as "Ready".
        EXPECT_TRUE(texts().empty() || texts().back() != "Ready");
        for (const char* name : {"EDITC01", "EDITXRMAX", "EDITXIMAX", "EDITM01", "EDITFXMIN"})
            EXPECT_EQ(controls.readControlText(name), before.readControlText(name));
    }
    // The next run goes on as usual.
    controls = MemoryControls{};
    controls.setControlText("EDITC01", "1");
    faults.clear();
    run();
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(texts().back(), "Ready");
}

TEST_F(RunFixture, ARunDrawsFramesCaptionAndTheRealAxisCurve)
{
    // f(x) = x after the magnification: the grey curve runs through the box centre,
    // where the near half of the imaginary centre line ends.
    controls.setControlText("EDITC01", "10000");
    controls.setControlText("EDITFN", "graph1");
    run();
    ASSERT_TRUE(faults.empty());
    auto rgb = [&](int x, int y) { return picture.image().pixel(x, y) & 0xFFFFFF; };
    const unsigned grey = 0x808080, black = 0x000000;

    // Cube corners: the ends of the box edges.
    EXPECT_EQ(rgb(806, 460), grey);    // (xrMax, xiMin, fxMin)
    EXPECT_EQ(rgb(806, 11), grey);     // (xrMin, xiMax, fxMax)
    EXPECT_EQ(rgb(612, 123), grey);    // (xrMin, xiMin, fxMax)
    EXPECT_EQ(rgb(1000, 348), grey);   // (xrMax, xiMax, fxMin)
    // Plan rectangle corners.
    EXPECT_EQ(rgb(694, 482), grey);
    // The plan's corners lie evenly about the box's centre column: (694 + 918) / 2 = 806.
    EXPECT_EQ(rgb(918, 482), grey);

    // Stroke 2 was drawn again over the thick grey curve at the centre (806, 235):
    // the centre pixel is black, the rest of the curve's block there grey.
    EXPECT_EQ(rgb(806, 235), black);
    // Counts over the 3 by 3 block around the centre. The black stroke hides part of the thick
    // curve, so a single grey pixel is enough.
    int greyAround = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            greyAround += rgb(806 + dx, 235 + dy) == grey;
    EXPECT_GT(greyAround, 0);

    // The caption stands in the row of cells from (605, 440).
    int captionInk = 0;
    // Only pure black counts, so grey pixels of the frames or the curve cannot pass for the
    // caption.
    for (int y = 440; y < 460; ++y)
        for (int x = 605; x < 700; ++x)
            captionInk += rgb(x, y) == black;
    EXPECT_GT(captionInk, 20);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Executing", "graph1", "Ready"}));
}
