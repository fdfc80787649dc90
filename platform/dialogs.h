#pragma once
#include <string>

// The two common file dialogs. Each returns the full path chosen, or a text of the
// one character of code 27 when cancelled or failed.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual std::string openSaveDialog(const std::string& title, const std::string& initialName,
                                       const std::string& filter) = 0;
    virtual std::string openFileDialog(const std::string& title, const std::string& initialName,
                                       const std::string& filter) = 0;
};

inline const std::string kDialogCancelled(1, '\x1b');
