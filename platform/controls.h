#pragma once
// The controls of the main window as the run and the button procedures see them.
// Names are looked up without regard to case.
#include <string>

// The name of a numbered box: the prefix and two digits ("EDITC" and 3: "EDITC03").
// Numbers 0 to 99, the only ones the form has.
std::string controlName(const char* prefix, int number);

class Controls {
public:
    virtual ~Controls() = default;
    virtual std::string readControlText(const std::string& name) const = 0;
    virtual void setControlText(const std::string& name, const std::string& text) = 0;
    // 0 clear, 1 checked, 2 indeterminate.
    virtual int readCheckState(const std::string& name) const = 0;
    virtual void setCheckState(const std::string& name, int state) = 0;
    // Name of the checked option button in the group of `name` ("RADIO1"), "" when none.
    virtual std::string checkedOptionName(const std::string& name) const = 0;
};
