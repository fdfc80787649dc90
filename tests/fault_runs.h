#pragma once
// Whole runs that end by a runtime fault, each where the fault is raised from a
// different part of the run.
#include "platform/controls.h"
#include "tests/whole_runs.h"

// Within the float range on the real axis, beyond it above |x| = 11.3: the first column's
// evaluations overflow some rows up (error 6, in the grid scan).
inline const RunCase kScanOverflow{"ScanOverflow", [](MemoryControls& c) { c.setControlText("EDITC10", "1e32"); }};

// xrMin = xrMax: the scale of the real axis divides by zero (error 11, before the scan).
inline const RunCase kEqualBounds{"EqualBounds", [](MemoryControls& c) {
                                      c.setControlText("EDITC01", "1");
                                      c.setControlText("EDITXRMAX", "-10");
                                  }};

// Ten pairs of roots of multiplicity 5 along Im x = 0.5, in a box just around them with f
// between -1 and 1: each root sends out five curves, and the 101st curve end, met after
// some hundreds of trace steps, lies beyond the list (error 9).
inline const RunCase kCurveEndsBeyondTheList{"CurveEndsBeyondTheList", [](MemoryControls& c) {
    c.setCheckState("RADIO1", 0);
    c.setCheckState("RADIO2", 1);
    const char* roots[] = {"-0.95", "-0.75", "-0.55", "-0.35", "-0.15", "0.05", "0.25", "0.45", "0.65", "0.85"};
    for (int k = 1; k <= 10; ++k) {
        c.setControlText(controlName("EDITR", k), roots[k - 1]);
        c.setControlText(controlName("EDITI", k), "0.5");
        c.setControlText(controlName("EDITM", k), "5");
    }
    for (const auto& [name, text] : {std::pair{"EDITXRMIN", "-1"}, {"EDITXRMAX", "1"}, {"EDITXRSTEP", "0.02"},
                                      {"EDITXIMAX", "1"}, {"EDITXISTEP", "0.02"}, {"EDITFXMIN", "-1"},
                                      {"EDITFXMAX", "1"}, {"EDITFXSTEP", "0.02"}})
        c.setControlText(name, text);
}};
