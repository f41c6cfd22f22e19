#include "widget.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Windows takes the window icon from the executable's resource IDI_ICON1; elsewhere the same
    // artwork comes from the program's Qt resources.
    QIcon icon;
    for (int size : { 16, 32, 48 })
        icon.addFile(
            QStringLiteral(":/icons/vorrisk-launcher-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);
#endif

    Widget window;
    window.show();
    return app.exec();
}
