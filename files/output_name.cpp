/*
 * Turns the path picked in the save dialog into the directory and base name held by EDITDD and
 * EDITFN. BUTTON3_ON splits the path first and strips the ending second, so only the name part can
 * lose it.
 */
#include "files/output_name.h"

#include "platform/controls.h"
#include "platform/dialogs.h"

std::string StripOutputExtension(const std::string& name)
{
    // The name ".bmp" alone stays whole, and "a.csv.bmp" becomes "a.csv". Mixed case such as
    // ".Bmp" is kept.
    if (name.size() > 4) {
        std::string ending = name.substr(name.size() - 4);
        if (ending == ".bmp" || ending == ".BMP" || ending == ".csv" || ending == ".CSV")
            return name.substr(0, name.size() - 4);
    }
    return name;
}

void SplitChosenPath(const std::string& path, std::string& dirPart, std::string& namePart)
{
    // A path without a separator is all name (the dialogs always give one).
    std::string::size_type last = path.rfind('/');
    if (last == std::string::npos) {
        dirPart.clear();
        namePart = path;
        return;
    }
    // The slash stays with the directory because the file writers join directory and name
    // directly.
    dirPart = path.substr(0, last + 1);
    namePart = path.substr(last + 1);
}

void BUTTON3_ON(Controls& form, Dialogs& dialogs)
{
    std::string chosenPath = dialogs.openSaveDialog(
        " Input or Selection of File Name (without extension), etc.  ", "",
        "Image, Numerical (*.bmp, *.csv)");
    if (chosenPath == kDialogCancelled)
        return;
    std::string dirPart, namePart;
    SplitChosenPath(chosenPath, dirPart, namePart);
    namePart = StripOutputExtension(namePart);
    form.setControlText("EDITDD", dirPart);
    form.setControlText("EDITFN", namePart);
}
