/*
 * Turns a saved result file back into control settings in two phases. readDefinitionFile walks the
 * text in the order in which WriteResultFile prints it, skipping labels and headings by position,
 * and queues what it finds in a PendingChanges. The queue reaches the form only after the read has
 * returned, so a read that throws leaves the controls untouched. Both entry points share this
 * path; the button handler adds the dialog and the output name.
 */
#include "files/definition_loader.h"

#include <cstdio>
#include <vector>

#include "files/output_name.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/text_file.h"

namespace {

// The changes a load makes, in the order the file gives them; applied only once the
// whole file has been read.
struct ControlChange {
    std::string name;
    // Selects the member that counts: state for a check change, text otherwise; the other is
    // filler.
    bool isCheck;
    std::string text;
    int state;
};

class PendingChanges {
public:
    void text(const std::string& name, const std::string& text) { changes_.push_back({name, false, text, 0}); }
    void check(const std::string& name, int state) { changes_.push_back({name, true, "", state}); }
    void applyTo(Controls& form) const
    {
        // Insertion order is kept, so a later change to the same control wins.
        for (const ControlChange& change : changes_) {
            if (change.isCheck)
                form.setCheckState(change.name, change.state);
            else
                form.setControlText(change.name, change.text);
        }
    }

private:
    std::vector<ControlChange> changes_;
};

// "off" clears the box, "on" checks it, any other text leaves it.
void outputSetting(TextFile& file, const std::string& box, PendingChanges& changes)
{
    file.readField();
    std::string fieldText = file.readField();
    if (fieldText == "off")
        changes.check(box, 0);
    else if (fieldText == "on")
        changes.check(box, 1);
}

PendingChanges readDefinitionFile(const std::string& path)
{
    PendingChanges changes;
    TextFile file;
    file.openInput(path);

    // Passes the file name row and the blank row, so the next two fields are the label and the
    // kind.
    file.readLine();
    file.readLine();
    file.readField();
    std::string fieldText = file.readField();

    if (fieldText == "by Coefficients") {
        changes.check("RADIO1", 1);
        changes.check("RADIO2", 0);
        file.readLine();
        file.readLine();
        // Eleven rows, orders 0 to 10; the printed order is dropped, so the row's position alone
        // picks the control.
        for (int order = 0; order <= 10; ++order) {
            file.readField();
            changes.text(controlName("EDITC", order), file.readField());
        }
        changes.text("EDITCHO", "1");
        // This kind stores no roots, so entries of an earlier definition are overwritten with 0.
        for (int root = 1; root <= 10; ++root) {
            changes.text(controlName("EDITR", root), "0");
            changes.text(controlName("EDITI", root), "0");
            changes.text(controlName("EDITM", root), "0");
        }
    } else if (fieldText == "by Roots of f(x)=0") {
        changes.check("RADIO1", 0);
        changes.check("RADIO2", 1);
        // Drops the label before the highest-order coefficient; the two lines after it are the
        // total count and the column heading.
        file.readField();
        changes.text("EDITCHO", file.readField());
        file.readLine();
        file.readLine();
        for (int root = 1; root <= 10; ++root) {
            file.readField();
            changes.text(controlName("EDITR", root), file.readField());
            changes.text(controlName("EDITI", root), file.readField());
            changes.text(controlName("EDITM", root), file.readField());
        }
        for (int order = 0; order <= 10; ++order)
            changes.text(controlName("EDITC", order), "0");
    }
    // Any other kind text: the definition stays, the reading goes on from the next line.

    file.readLine();
    file.readLine();

    file.readField();
    // A range row is label, minimum, maximum, step; the readLine after the step drops the rest,
    // here the dummy magnitude.
    changes.text("EDITXRMIN", file.readField());
    changes.text("EDITXRMAX", file.readField());
    changes.text("EDITXRSTEP", file.readField());
    file.readLine();

    file.readField();
    file.readField();   // the minimum is minus the maximum
    changes.text("EDITXIMAX", file.readField());
    changes.text("EDITXISTEP", file.readField());
    file.readLine();

    file.readField();
    changes.text("EDITFXMIN", file.readField());
    changes.text("EDITFXMAX", file.readField());
    changes.text("EDITFXSTEP", file.readField());
    // The magnitude ends its row, so readLine takes it and moves on to the next row.
    changes.text("EDITFXMAG", file.readLine());

    file.readLine();
    // Crossed as the writer crosses them: the first line holds the image setting.
    outputSetting(file, "CHECK1", changes);
    outputSetting(file, "CHECK2", changes);

    file.closeFile();
    return changes;
}

}  // namespace

void loadDefinitionFile(const std::string& path, Controls& form)
{
    readDefinitionFile(path).applyTo(form);
}

void BUTTON4_ON(Controls& form, Dialogs& dialogs)
{
    std::string chosenPath = dialogs.openFileDialog(" Selection of File ", "", "Numerical (*.csv)");
    if (chosenPath == kDialogCancelled)
        return;
    std::string dirPart, namePart;
    SplitChosenPath(chosenPath, dirPart, namePart);
    // The writers append their own extension, so a chosen run1.csv goes into the control as run1.
    namePart = StripOutputExtension(namePart);

    // A load that fails changes nothing, the output name included.
    PendingChanges changes = readDefinitionFile(chosenPath);
    form.setControlText("EDITDD", dirPart);
    form.setControlText("EDITFN", namePart);
    changes.applyTo(form);
}
