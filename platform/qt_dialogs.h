#pragma once
// The two common file dialogs over Qt's own (non-native) file dialog.
#include <QString>
#include <QStringList>

#include "platform/dialogs.h"

class QWidget;

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner) : owner_(owner) {}

    // Asks before an existing file is replaced; takes an existing folder only.
    std::string openSaveDialog(const std::string& title, const std::string& initialName,
                               const std::string& filter) override;
    // Takes an existing file only.
    std::string openFileDialog(const std::string& title, const std::string& initialName,
                               const std::string& filter) override;

private:
    std::string run(bool save, const std::string& title, const std::string& initialName,
                    const std::string& filter);
    QWidget* owner_;
};

// The patterns of a filter text "Name (p1, p2)": those between the parentheses,
// separated by commas, semicolons or blanks.
QStringList filterPatterns(const QString& filter);
