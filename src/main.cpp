#include "applicationicon.h"
#include "platform.h"
#include "widget.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    reportFileSizeLimitAsError();
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Windows takes the window icon from the executable's resource IDI_ICON1.
    app.setWindowIcon(applicationIcon());
#endif

    Widget window;
    window.show();
    return app.exec();
}
