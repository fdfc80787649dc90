#include <QApplication>
#include <QStyleFactory>
#include <cstdlib>

#include "app/main_form.h"
#include "platform/process_setup.h"

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    // Where both X11 and Wayland are available, X11 honours the window's position.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") != nullptr)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The drawing is shown pixel for pixel, never scaled.
    if (std::getenv("QT_ENABLE_HIGHDPI_SCALING") == nullptr)
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);

    QApplication app(argc, argv);
    // One look on every desktop, the one the control sizes were checked in.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);

    MainForm form;
    form.show();
    return app.exec();
}
