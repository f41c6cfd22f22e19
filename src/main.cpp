#include "applicationicon.h"
#include "programstart.h"
#include "storecommand.h"
#include "widget.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    reportFileSizeLimitAsError();
    if (isStoreCommand(argc, argv)) {
        // Qt takes none of the arguments as its own options: a level code may look like one.
        int qtArgumentCount = 1;
        QCoreApplication app(qtArgumentCount, argv);
        bool allText = false;
        const QStringList arguments = programArguments(argc, argv, &allText);
        return runStoreCommand(arguments, allText);
    }

    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Windows takes the window icon from the executable's resource IDI_ICON1.
    app.setWindowIcon(applicationIcon());
#endif

    Widget window;
    window.show();
    return app.exec();
}
