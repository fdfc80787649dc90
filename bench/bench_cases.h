#pragma once
// The benchmark's cases: five polynomials, each at the window's initial ranges, steps
// and magnification (the search conditions the controls start with). The benchmark
// times them; the parallel-run and differential tests run them.
#include <functional>

#include "platform/controls.h"
#include "platform/memory_controls.h"

struct BenchCase {
    const char* name;       // in the benchmark's table; its first letter chooses the case
    const char* testName;   // as a test's parameter
    std::function<void(MemoryControls&)> define;   // the polynomial on the initial controls
};

inline const BenchCase kBenchCases[] = {
    {"a 100x^3-100x", "Cubic",
     [](MemoryControls& c) {
         c.setControlText("EDITC01", "-100");
         c.setControlText("EDITC03", "100");
     }},
    {"b 10000x^2+10000", "Quadratic",
     [](MemoryControls& c) {
         c.setControlText("EDITC00", "10000");
         c.setControlText("EDITC02", "10000");
     }},
    {"c roots", "ByRoots",
     [](MemoryControls& c) {
         c.setCheckState("RADIO1", 0);
         c.setCheckState("RADIO2", 1);
         c.setControlText("EDITCHO", "0.05");
         const char* roots[][2] = {{"-6", "0"}, {"2", "3"}, {"5", "0"}, {"0", "7"}, {"-3", "2"}};
         for (int k = 0; k < 5; ++k) {
             c.setControlText(controlName("EDITR", k + 1), roots[k][0]);
             c.setControlText(controlName("EDITI", k + 1), roots[k][1]);
             c.setControlText(controlName("EDITM", k + 1), "1");
         }
     }},
    {"d 1000-300x^2+20x^4+1e-5x^10", "TenthDegreeWithLowerTerms",
     [](MemoryControls& c) {
         c.setControlText("EDITC00", "1000");
         c.setControlText("EDITC02", "-300");
         c.setControlText("EDITC04", "20");
         c.setControlText("EDITC10", "0.00001");
     }},
    {"e 1e-5x^10", "TenthDegreeAlone", [](MemoryControls& c) { c.setControlText("EDITC10", "0.00001"); }},
};
