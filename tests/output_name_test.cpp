/*
 * Checks that StripOutputExtension drops one trailing .csv or .bmp and that SplitChosenPath cuts a
 * path after its last slash.
 */
#include <gtest/gtest.h>

#include "files/output_name.h"

TEST(OutputName, StripOutputExtension)
{
    // Mixed case such as run1.Bmp is kept, and so is a bare .csv, which would otherwise leave an
    // empty name.
    const struct { const char* in; const char* out; } cases[] = {
        {"result.csv", "result"}, {".csv", ".csv"}, {"run.Csv", "run.Csv"},
        {"run1.Bmp", "run1.Bmp"}, {".bmp", ".bmp"}, {"a.bmp", "a"},
        {"run1.bmp.csv", "run1.bmp"}, {"run1", "run1"}, {"x.BMP", "x"}, {"x.CSV", "x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripOutputExtension(c.in), c.out) << c.in;
}

TEST(OutputName, SplitChosenPath)
{
    const struct { const char* path; const char* dir; const char* name; } cases[] = {
        {"/home/u/graph/run1.bmp", "/home/u/graph/", "run1.bmp"},
        {"/run1.csv", "/", "run1.csv"},
        {"/home/u/graph/", "/home/u/graph/", ""},
        {"plain", "", "plain"},
    };
    for (const auto& c : cases) {
        // Non-empty starting values show that empty results are really written.
        std::string dir = "x", name = "y";
        SplitChosenPath(c.path, dir, name);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}
