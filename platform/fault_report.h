#pragma once
// The error report of a runtime fault: a warning message box owned by the main window.
#include <QString>

class QWidget;
class RuntimeFault;

// The module name the report gives for every fault.
inline constexpr const char* kFaultModuleName = "quenzel2018124";

// The program file's name followed by ".EXE".
QString faultReportCaption();
// "\r\n<module> [<line>行]:エラー[<error>]", then the error's description on a line of its own.
QString faultReportText(const RuntimeFault& fault);
// Shows the report and waits until it is closed.
void showFaultReport(QWidget* owner, const RuntimeFault& fault);
