#pragma once
// Whole runs that end by a runtime fault, each where the fault is raised from a
// different part of the run.
#include <utility>

#include "platform/controls.h"
#include "tests/whole_runs.h"

// Within the float range on the real axis, beyond it above |x| = 11.3: the first column's
// evaluations overflow some rows up (error 6, in the grid scan).
inline const RunCase kScanOverflow{"ScanOverflow", [](MemoryControls& c) { c.setControlText("EDITC10", "1e32"); }};

// f = a x^2 with the level fxMin met on the imaginary axis at the grid row 2^72, where the
// curve f = -a y^2 runs 0.5 degrees from the f axis; a box of 2^73 with a grid of 2^70 by
// 2^56 and a step of f of 1e19. The first trace step's candidates are examined in order,
// and the 32nd, 0.55 degrees off, has a residual beyond the float range (error 6, in the
// middle of the sweep).
inline const RunCase kFaultInTheSweep{"FaultInTheSweep", [](MemoryControls& c) {
    for (const auto& [name, text] :
         {std::pair{"EDITC02", "1.2133e-16"}, {"EDITXRMIN", "-9444732965739290427392"},
          {"EDITXRMAX", "9444732965739290427392"}, {"EDITXRSTEP", "1180591620717411303424"},
          {"EDITXIMAX", "9444732965739290427392"}, {"EDITXISTEP", "72057594037927936"},
          {"EDITFXMIN", "-2.70575e23"}, {"EDITFXMAX", "2.70575e23"}, {"EDITFXSTEP", "1e19"}})
        c.setControlText(name, text);
}};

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
