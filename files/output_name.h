#pragma once
#include <string>

class Controls;
class Dialogs;

// A name longer than 4 characters loses exactly one ".bmp", ".BMP", ".csv" or ".CSV".
std::string StripOutputExtension(const std::string& name);
// Directory (with its trailing separator) and the name after it.
void SplitChosenPath(const std::string& path, std::string& dirPart, std::string& namePart);
// The output-name dialog into EDITDD and EDITFN.
void BUTTON3_ON(Controls& form, Dialogs& dialogs);
