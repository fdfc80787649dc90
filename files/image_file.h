#pragma once
#include <string>

#include "records/run_state.h"

// outputDir + outputName + ".bmp" from the graph area, when imageOutput is set.
void WriteImageFile(RunState& r);
// An uncompressed bitmap of the picture at the bits per pixel that a display depth gives.
void saveBitmapFile(const Picture& picture, int displayDepth, const std::string& path);
