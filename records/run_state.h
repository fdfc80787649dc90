#pragma once
// The records of one run. Every number starts at zero and every text empty; the
// tables are allocated by allocateTables() at the start of the run.
#include <string>

#include "platform/number_model.h"
#include "platform/surface.h"

enum ExecMode { ClearAndExec = 1, ExecWithoutClear = 2 };
enum DefinitionKind { NoDefinition = 0, ByCoefficients = 1, ByRoots = 2 };
enum StartKind { TopPlane = 1, BottomPlane = 2, LeftSide = 3, FarSide = 4, RightSide = 5 };

struct ModelPoint {
    Single re, im, f;
};

struct PolynomialDefinition {
    Single definitionKind;
    Table<Single> coefficients;      // 0..200, index = power of x
    Single degree;
    Single highestCoefficient;
    Table<Single> rootReal;          // 0..100, roots 1..10 used
    Table<Single> rootImag;
    Table<Single> rootMultiplicity;
    Single multiplicitySum;
};

// Work values of the expansion of roots.
struct ExpansionWork {
    Table<Single> productWork;       // 0..200
    Single productDegree;
    Single factorIndex;
    Single termIndex;
};

struct SearchCondition {
    Single xrMin, xrMax, xrStep;
    Single xiMin, xiMax, xiStep;
    Single fxMin, fxMax, fxStep, fxMag;
};

struct OutputSettings {
    Single imageOutput;
    Single numericalOutput;
    std::string outputDir;           // as typed
    std::string outputName;          // after StripOutputExtension
};

struct ResultPointList {
    Table<Single> resultRe;          // 0..1,000,000, points from 1
    Table<Single> resultIm;
    Table<Single> resultF;
    Single resultCount;
    Single realAxisCount;
};

struct PlotState {
    Surface* mainWindow = nullptr;   // the source of the image capture
    Picture imageBitmap;             // empty until the image file is written
    Single drawWidth, drawHeight;
    Single scaleXr, scaleXi, scaleFx;
    Single frameXrMin, frameXrMax, frameXiMin, frameXiMax, frameFxMin, frameFxMax;
    Single drawColor;
    Single penWidth;
    ModelPoint point1, point2;
    Single worldXMin, worldXMax, worldYMin, worldYMax;
    // Working values of the projection.
    Single boxX1, boxY1, boxZ1, boxX2, boxY2, boxZ2;
    Single viewX, viewY;
    Single segmentX1, segmentY1, segmentX2, segmentY2;
    Single pixelX, pixelY, pixelX1, pixelY1, pixelX2, pixelY2;
};

struct TextCellArea {
    Single cellColumn, cellRow, cellWidth;
};

struct Evaluation {
    Single xRe, xIm;
    Single fRe, fIm;
    Single seedRe, seedIm;
    Single targetLevel;
};

struct CurveEndList {
    Table<Single> curveEndRe;        // 0..100, entries from 1
    Table<Single> curveEndIm;
    Single curveEndCount;
};

// Shared by the grid scan, the solvers and the tracing.
struct SearchState {
    Single scanStepRe, scanStepIm;
    Single gridRe, gridIm;
    Single fTolerance;
    Single startLevel;
    Single startKind;
    Single duplicateFound;
    Single listIndex;
};

struct SolverWork {
    Single walkStepRe, walkStepIm;
    Single bestMisfit, trialMisfit;
};

struct TraceState {
    ModelPoint startPoint, secondPoint, startDirection, tracePoint, nextPoint;
    Single azimuth, polarAngle, pi;
    Single azimuthOffset, polarOffset;
    Single candidateAzimuth, candidatePolar, candidateF;
    Single residual, bestResidual, bestAzimuth, bestPolar;
};

// Bound on the steps of one trace, which otherwise ends only at the box or the real
// axis: a trace that strays in circles would run until the result list is full, or for
// ever when it stores nothing. Reaching it ends the trace as at the box. The longest
// curves of the initial ranges (fxStep 0.01) take about 6,000 steps; a million is over
// 150 times that, enough for the same curves at a step a hundred times finer. A
// runaway trace thus costs at most 1.6e9 evaluations of f.
inline constexpr long long kTraceStepLimit = 1000000;

// What a run counted, for the benchmark and the tests; it changes nothing.
struct RunCounters {
    long long evaluations = 0;
    long long traceSteps = 0;
};

struct RunState {
    PolynomialDefinition definition;
    ExpansionWork expansion;
    SearchCondition condition;
    OutputSettings output;
    ResultPointList results;
    PlotState plot;
    TextCellArea cells;
    Evaluation eval;
    CurveEndList curveEnds;
    SearchState search;
    SolverWork solver;
    TraceState trace;
    RunCounters counters;
    long long traceStepLimit = kTraceStepLimit;   // the tests lower it

    // The tables of a run, in their order, zero-filled.
    void allocateTables()
    {
        definition.coefficients.allocate(200);
        expansion.productWork.allocate(200);
        definition.rootReal.allocate(100);
        definition.rootImag.allocate(100);
        definition.rootMultiplicity.allocate(100);
        curveEnds.curveEndRe.allocate(100);
        curveEnds.curveEndIm.allocate(100);
        results.resultRe.allocate(1000000);
        results.resultIm.allocate(1000000);
        results.resultF.allocate(1000000);
    }
};
