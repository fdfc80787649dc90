/*
 * Carries out one run, from the controls' values to the finished drawing and the optional files.
 * The stages pass everything through one RunState, so their order matters: input is read and
 * checked before the search, and the files are written after the last drawing step. Unusable input
 * puts a message in the window and ends the run by an exception of its own, while a runtime fault
 * goes to the host's reporter.
 */
#include "app/quenzelor.h"

#include <cstdio>

#include "compute/mirror.h"
#include "compute/polynomial.h"
#include "compute/scan.h"
#include "compute/sweep.h"
#include "files/image_file.h"
#include "files/output_name.h"
#include "files/result_file.h"
#include "platform/number_text.h"
#include "plot/frames.h"
#include "plot/view.h"

namespace {

// The input messages; each ends the run.
const char* const kMessageNoCoefficient =
    "Please input coefficient(s) or sellect \"by Roots of f(x)=0\".";
const char* const kMessageNoRoot =
    "Please input root(s) and multiplicity(s), or sellect \"by Coefficients\".";
const char* const kMessageNoOutputName =
    "Please input \"Drive and Dir.\" and/or \"File Name\".";
const char* const kMessageStep = "Please input a larger non-zero \"Search step\".";

// Thrown after the message is printed. Being a type apart from RuntimeFault, it ends the run
// without a fault report and leaves the message standing.
struct InputMessageShown {};

Single readNumber(const Controls& controls, const std::string& name)
{
    return parseNumber(controls.readControlText(name));
}

// EraseTextCells() takes its place and width from r.cells, so these fields act as its arguments:
// the same column and width for row 1, then for row 2.
void EraseStatusCells(RunState& r)
{
    r.cells.cellColumn = 30;
    r.cells.cellRow = 1;
    r.cells.cellWidth = 6;
    EraseTextCells(r);
    r.cells.cellRow = 2;
    EraseTextCells(r);
}

// Erases first because the texts differ in length: "Ready" printed over "Executing" would leave
// its tail.
void ShowStatus(RunState& r, const std::string& text)
{
    EraseStatusCells(r);
    Surface& window = *r.plot.mainWindow;
    window.setTextPosition(100, 1);
    window.printText(text);
}

// Never returns. The whole window is cleared, so an earlier drawing goes too, even in a run that
// was started without clearing.
[[noreturn]] void ShowInputMessage(RunState& r, const std::string& message)
{
    Surface& window = *r.plot.mainWindow;
    window.clearWindow();
    window.setTextPosition(100, 10);
    window.printText(message);
    throw InputMessageShown{};
}

// A loop variable that reaches the magnitude `largest` must move when the step is added
// to it; otherwise the loop never ends.
bool stepAdvances(Ext largest, Ext step)
{
    if (step == 0)
        return false;
    // Both values are rounded to Single before the comparison, as the loop variable will be. At
    // 16777216 a step of 1 rounds back to 16777216 and is refused, while a step of 2 gives
    // 16777218 and passes.
    Single from = largest;
    Single to = from + fabsl(step);
    return to.f() != from.f();
}

// Refuses a search step that would never let its loop end: the sweep and the erasing
// loop (xrStep), the grid loops in half steps, and the trace (fxStep).
void CheckSearchSteps(RunState& r)
{
    // The reach is the largest magnitude plus one step, since a loop may go one step past its end:
    // -10 to 5 with step 0.5 gives 10.5. The spacing of floating-point numbers grows with their
    // size, so a step that moves this value moves the smaller ones too.
    const SearchCondition& c = r.condition;
    Single reach = fmaxl(fabsl(c.xrMin), fabsl(c.xrMax)) + fabsl(c.xrStep);
    bool sound = stepAdvances(reach, c.xrStep);
    // Up to the first degree RunQuenzelor() skips the grid scan, so the imaginary and f(x) steps
    // are not tested and may be zero.
    if (r.definition.degree > 1) {
        Single imReach = fabsl(c.xiMax) + fabsl(c.xiStep);
        Single fReach = fmaxl(fabsl(c.fxMin), fabsl(c.fxMax)) + fabsl(c.fxStep);
        sound = sound && stepAdvances(reach, Ext(c.xrStep) * 0.5L)
                && stepAdvances(imReach, Ext(c.xiStep) * 0.5L)
                && stepAdvances(fReach, c.fxStep);
    }
    if (!sound)
        ShowInputMessage(r, kMessageStep);
}

// Fills only the fields of the chosen kind. For roots the degree is not set here; ExpandRoots()
// runs before CheckSearchSteps() needs it.
void ReadDefinition(RunState& r, const Controls& controls)
{
    PolynomialDefinition& d = r.definition;
    std::string option = controls.checkedOptionName("Radio1");
    // The digit after "RADIO" is the kind: "RADIO2" gives 2. The length test covers an empty name,
    // for which substr(5) would throw.
    d.definitionKind = option.size() > 5 ? Single(parseNumber(option.substr(5))) : Single(0);

    if (d.definitionKind == int(ByCoefficients)) {
        for (int i = 0; i <= 10; ++i)
            d.coefficients(i) = readNumber(controls, controlName("EDITC", i));
        // Ends as the highest index with a non-zero coefficient: values at 0 and 2 give degree 2.
        // It stays 0 both for a constant and for all zeros, which is why CheckDefinition() looks
        // at the coefficients themselves.
        d.degree = 0;
        for (int i = 0; i <= 10; ++i)
            if (d.coefficients(i) != 0)
                d.degree = i;
    }
    if (d.definitionKind == int(ByRoots)) {
        d.highestCoefficient = readNumber(controls, "EDITCHO");
        for (int k = 1; k <= 10; ++k) {
            d.rootReal(k) = readNumber(controls, controlName("EDITR", k));
            d.rootImag(k) = readNumber(controls, controlName("EDITI", k));
            d.rootMultiplicity(k) = readNumber(controls, controlName("EDITM", k));
        }
        d.multiplicitySum = 0;
        for (int k = 1; k <= 10; ++k)
            d.multiplicitySum = d.multiplicitySum + d.rootMultiplicity(k);
    }
}

// A constant passes; only all-zero coefficients are refused. Roots are judged by their
// multiplicities, because 0 is a valid value for a root.
void CheckDefinition(RunState& r)
{
    const PolynomialDefinition& d = r.definition;
    if (d.definitionKind == int(ByCoefficients)) {
        bool allZero = true;
        for (int i = 0; i <= 10; ++i)
            allZero = allZero && d.coefficients(i) == 0;
        if (allZero)
            ShowInputMessage(r, kMessageNoCoefficient);
    }
    if (d.definitionKind == int(ByRoots) && d.multiplicitySum == 0)
        ShowInputMessage(r, kMessageNoRoot);
}

void ReadConditionAndOutput(RunState& r, const Controls& controls, std::string& outputDir)
{
    SearchCondition& c = r.condition;
    c.xrMin = readNumber(controls, "EDITXRMIN");
    c.xrMax = readNumber(controls, "EDITXRMAX");
    c.xrStep = readNumber(controls, "EDITXRSTEP");
    // Limits entered the wrong way round are accepted: 5 and -5 become -5 and 5. The f(x) limits
    // below are treated alike.
    if (c.xrMin > c.xrMax)
        std::swap(c.xrMin, c.xrMax);
    Single ximax = readNumber(controls, "EDITXIMAX");
    // One entry gives a range symmetric about zero: 7 and -7 both mean -7 to 7.
    c.xiMin = -fabsl(ximax);
    c.xiMax = fabsl(ximax);
    c.xiStep = readNumber(controls, "EDITXISTEP");
    c.fxMin = readNumber(controls, "EDITFXMIN");
    c.fxMax = readNumber(controls, "EDITFXMAX");
    c.fxStep = readNumber(controls, "EDITFXSTEP");
    c.fxMag = readNumber(controls, "EDITFXMAG");
    if (c.fxMin > c.fxMax)
        std::swap(c.fxMin, c.fxMax);

    OutputSettings& o = r.output;
    // Only a full check mark counts; the middle state 2 turns the output off.
    o.imageOutput = controls.readCheckState("CHECK1") == 1 ? 1 : 0;
    o.numericalOutput = controls.readCheckState("CHECK2") == 1 ? 1 : 0;
    // Written to the caller's string as well, so the directory outlasts the run's own state.
    outputDir = controls.readControlText("EDITDD");
    o.outputDir = outputDir;
    o.outputName = StripOutputExtension(controls.readControlText("EDITFN"));
}

// Needs both directory and name as soon as one output is chosen; with neither chosen they may stay
// empty. Checked before the search, so that a long run does not end with nowhere to write.
void CheckOutputSettings(RunState& r)
{
    const OutputSettings& o = r.output;
    if ((o.imageOutput == 1 || o.numericalOutput == 1) && (o.outputDir.empty() || o.outputName.empty()))
        ShowInputMessage(r, kMessageNoOutputName);
}

} // namespace

// Input messages and runtime faults end here. Other exceptions, such as std::bad_alloc, pass on to
// the caller.
void RunQuenzelor(RunState& r, int execMode, std::string& outputDir, RunHost& host)
{
    try {
        SetUpDrawingSurface(r, host.surface);
        r.allocateTables();
        if (execMode == ClearAndExec)
            ClearDrawing(r);
        else if (execMode == ExecWithoutClear)
            host.surface.fillBox(600, 442, 1100, 460, 15);

        ReadDefinition(r, host.controls);
        CheckDefinition(r);
        ShowStatus(r, "Executing");
        ReadConditionAndOutput(r, host.controls, outputDir);
        CheckOutputSettings(r);

        if (r.definition.definitionKind != int(ByCoefficients))
            ExpandRoots(r);
        // Has to follow ExpandRoots(), because the steps to be tested depend on the degree.
        CheckSearchSteps(r);
        MagnifyCoefficients(r);

        SetUpScales(r);
        DrawIsometricFrame(r);
        DrawPlanFrame(r);
        PrintCaption(r);

        SweepRealAxis(r);
        if (r.definition.degree > 1) {
            GridScan(r);
            RedrawRealAxisCurve(r);
        }
        RedrawCentreLineHalf(r);
        DrawMirrorImage(r);
        RedrawFrontStubs(r);

        // Both files come after the last redraw, and "Ready" appears only once they are written.
        if (r.output.numericalOutput != 0)
            WriteResultFile(r);
        if (r.output.imageOutput != 0)
            WriteImageFile(r);
        ShowStatus(r, "Ready");
    } catch (const InputMessageShown&) {
        // The message stands in the window; the run ends here.
    } catch (const RuntimeFault& fault) {
        // The fault ends the run, not the program: report it, and leave the drawing
        // and the controls as they stand, without a status text.
        if (host.reportFault)
            host.reportFault(fault);
        // The caller may keep the state after a fault, so the picture it holds is released here.
        r.plot.imageBitmap = Picture{};
        if (r.plot.mainWindow) {
            try {
                // The window is still unset if the fault came before the surface was ready. A
                // second fault while erasing is dropped, since the first has already been
                // reported.
                EraseStatusCells(r);
            } catch (const RuntimeFault&) {
            }
        }
    }
}

// One run with its own state, as the execute buttons start it; its tables go with it.
void QUENZELOR(int execMode, std::string& outputDir, RunHost& host)
{
    RunState r;
    RunQuenzelor(r, execMode, outputDir, host);
}
