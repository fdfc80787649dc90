#pragma once
// Small made-up run states for the result file and the loader, and their expected files.
#include <string>

#include "records/run_state.h"

// The window's defaults with 5x^2 and "Image (bmp)" unchecked; two real-axis points
// and four traced points: a jump after the last real-axis point, 0.1 -> 0.2 (no line),
// 0.2 -> 0.3 (a line), 0.3 -> 0.4 (no line).
inline void setCoefficientRun(RunState& r, const std::string& folder)
{
    r.allocateTables();
    r.definition.definitionKind = ByCoefficients;
    r.definition.degree = 2;
    r.condition = {-10.0f, 10.0f, 0.01f, -10.0f, 10.0f, 0.01f, -10.0f, 10.0f, 0.01f, 0.0001f};
    r.definition.coefficients(2) = Ext(5) * r.condition.fxMag;   // as the magnification leaves it
    r.output.imageOutput = 0;
    r.output.numericalOutput = 1;
    r.output.outputDir = folder;
    r.output.outputName = "run1";
    const float points[][3] = {{-1.5f, 0, 2.25f}, {1.5f, 0, 2.25f},     {0.5f, 0.1f, -0.25f},
                               {0.5f, 0.2f, -0.25f}, {0.5f, 0.3f, -0.25f}, {0.5f, 0.4f, -0.25f}};
    int i = 0;
    for (const auto& p : points) {
        ++i;
        r.results.resultRe(i) = p[0];
        r.results.resultIm(i) = p[1];
        r.results.resultF(i) = p[2];
    }
    r.results.resultCount = i;
    r.results.realAxisCount = 2;
}

// Two roots (2, and the pair -1.5 +/- 0.5i twice), both outputs on, no points.
inline void setRootsRun(RunState& r, const std::string& folder)
{
    r.allocateTables();
    r.definition.definitionKind = ByRoots;
    r.definition.highestCoefficient = 1;
    r.definition.rootReal(1) = 2;
    r.definition.rootMultiplicity(1) = 1;
    r.definition.rootReal(2) = -1.5f;
    r.definition.rootImag(2) = 0.5f;
    r.definition.rootMultiplicity(2) = 2;
    r.condition = {-3.0f, 3.0f, 0.05f, -2.0f, 2.0f, 0.05f, -100.0f, 100.0f, 1.0f, 1.0f};
    r.output.imageOutput = 1;
    r.output.numericalOutput = 1;
    r.output.outputDir = folder;
    r.output.outputName = "roots";
}
