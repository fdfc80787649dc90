#pragma once
#include <string>

class Controls;
class Dialogs;

// Reads a result file and sets the controls from it; the controls change only when the
// whole read succeeded (a fault is raised otherwise).
void loadDefinitionFile(const std::string& path, Controls& form);
// The open dialog, then the load.
void BUTTON4_ON(Controls& form, Dialogs& dialogs);
