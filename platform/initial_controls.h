#pragma once
// What the main window's controls hold when the program starts: the text of every edit
// box and the state of every option button and check box, by upper-case name. The window
// creates its controls with them; the in-memory controls start from them.
#include <map>
#include <string>

const std::map<std::string, std::string>& initialEditTexts();
// 0 clear, 1 checked.
const std::map<std::string, int>& initialCheckStates();
