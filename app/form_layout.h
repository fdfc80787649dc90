#pragma once
// The main window's controls as they are created: name, kind, text, place and size of
// each, in creation order (which is also the focus order).
#include <Qt>
#include <string>
#include <vector>

enum class ControlKind { Label, GroupBox, OptionButton, CheckBox, EditBox, PushButton };

// One control of the form as it is created.
struct ControlDescription {
    std::string name;
    ControlKind kind;
    std::string text;
    int x, y, width, height;
    Qt::Alignment alignment = Qt::AlignLeft;   // labels
    int limit = 0;                             // edit boxes
    bool digitsOnly = false;
    int checkState = 0;                        // option buttons and check boxes
};

// Every control in creation order.
std::vector<ControlDescription> formDescription();
