#pragma once
// The main window's controls held in memory: every edit box, option button and check
// box with the texts and states the window starts with. For the tests and the benchmark;
// a name the window does not have is a programming error (std::invalid_argument).
#include <map>
#include <string>

#include "platform/controls.h"

class MemoryControls : public Controls {
public:
    MemoryControls();

    std::string readControlText(const std::string& name) const override;
    void setControlText(const std::string& name, const std::string& text) override;
    int readCheckState(const std::string& name) const override;
    void setCheckState(const std::string& name, int state) override;
    // "RADIO1" or "RADIO2" (the first checked, in creation order), "" when neither is.
    std::string checkedOptionName(const std::string& name) const override;

private:
    std::map<std::string, std::string> texts_;   // upper-case names
    std::map<std::string, int> states_;
};
