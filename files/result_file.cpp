#include "files/result_file.h"

#include "platform/text_file.h"

namespace {

// |a - b| > limit for the exact difference of two stored values. The extended
// difference is exact unless the two lie very far apart in magnitude; its rounding
// error (two-sum) decides the case where the rounded difference equals the limit.
bool differMoreThan(Single a, Single b, Ext limit)
{
    Ext x = a, y = -Ext(b);
    Ext difference = x + y;
    Ext yPart = difference - x;
    Ext error = (x - (difference - yPart)) + (y - yPart);   // x + y = difference + error
    if (difference < 0) {
        difference = -difference;
        error = -error;
    }
    return difference > limit || (difference == limit && error > 0);
}

bool jumpsAfter(const ResultPointList& list, Single i)
{
    Ext next = Ext(i) + 1;
    return differMoreThan(list.resultRe(i), list.resultRe(next), 0.1f) ||
           differMoreThan(list.resultIm(i), list.resultIm(next), 0.1f) ||
           differMoreThan(list.resultF(i), list.resultF(next), 0.1f);
}

// A condition row up to its step: the label, then minimum, maximum and step items.
void writeRange(TextFile& file, const char* label, Single min, Single max, Single step)
{
    file.printText(label);
    file.printSingle(min);
    file.printText(",");
    file.printSingle(max);
    file.printText(",");
    file.printSingle(step);
}

}  // namespace

void WriteResultFile(RunState& r)
{
    const OutputSettings& output = r.output;
    const PolynomialDefinition& definition = r.definition;
    const SearchCondition& condition = r.condition;
    const ResultPointList& results = r.results;
    if (output.numericalOutput == 0)
        return;

    // Written beside the target and moved over it only when complete: a fault leaves no
    // partial file and an earlier file as it was.
    std::string outputPath = output.outputDir + output.outputName + ".csv";
    TextFile file;
    file.openReplacement(outputPath);

    file.printText("File Name,");
    file.printText(output.outputName, true);
    file.printText("", true);

    if (definition.definitionKind == Ext(ByCoefficients)) {
        file.printText("Definition,by Coefficients", true);
        file.printText("Total count,10,,(10 is fixed value (includes not used data) at present.)", true);
        file.printText("Order,Coefficient,,(this line is needed but skipped.)", true);
        for (Single loopIndex = 0; loopIndex <= 10; loopIndex = loopIndex + 1) {
            file.printSingle(loopIndex);
            file.printText(",");
            Ext coefficient = checkedDivide(definition.coefficients(loopIndex), condition.fxMag);
            file.printDouble(static_cast<double>(coefficient), true);
        }
    }
    if (definition.definitionKind == Ext(ByRoots)) {
        file.printText("Definition,by Roots of f(x)=0", true);
        file.printText("Highest-order coefficient,");
        file.printSingle(definition.highestCoefficient, true);
        file.printText("Total count,10,,(10 is fixed value (includes not used data) at present.)", true);
        file.printText("No.,Real part,Imaginary part,Multiplicity,,(this line is needed but skipped.)", true);
        for (Single loopIndex = 1; loopIndex <= 10; loopIndex = loopIndex + 1) {
            file.printSingle(loopIndex);
            file.printText(",");
            file.printSingle(definition.rootReal(loopIndex));
            file.printText(",");
            file.printSingle(definition.rootImag(loopIndex));
            file.printText(",");
            file.printSingle(definition.rootMultiplicity(loopIndex), true);
        }
    }

    file.printText("", true);
    file.printText("-,min,max,step,mag,,(this line is needed but skipped.)", true);
    writeRange(file, "x R,", condition.xrMin, condition.xrMax, condition.xrStep);
    file.printText(",-,,(mag (-) is dummy and skipped.)", true);
    writeRange(file, "x I,", condition.xiMin, condition.xiMax, condition.xiStep);
    file.printText(",-,,(mag (-) is dummy and skipped.)", true);
    writeRange(file, "f(x),", condition.fxMin, condition.fxMax, condition.fxStep);
    file.printText(",");
    file.printSingle(condition.fxMag, true);
    file.printText("", true);

    // The labels carry the settings crossed; the loader reads them back the same way.
    file.printText("Numerical output,");
    file.printText(output.imageOutput == 0 ? "off" : "on", true);
    file.printText("Image output,");
    file.printText(output.numericalOutput == 0 ? "off" : "on", true);

    file.printText("", true);
    file.printText("", true);
    file.printText("x Real part, x Imaginary part, f(x),,(this line and after lines are result and not reused.)",
                   true);
    file.printText("", true);

    for (Single i = 1; i <= results.resultCount; i = i + 1) {
        file.printSingle(results.resultRe(i));
        file.printText(",");
        file.printSingle(results.resultIm(i));
        file.printText(",");
        file.printSingle(results.resultF(i), true);
        if (i != results.resultCount && i >= results.realAxisCount && jumpsAfter(results, i))
            file.printText("", true);
    }

    file.closeFile();
}
