// Reads or rewrites the level-code file in the current directory from the command line, so that
// tests can do it as another user, under resource limits, or in a process that is killed.
#include "levelcodefile.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("read")) {
        QTextStream(stdout) << loadCodeFromFile() << '\n';
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("write")) {
        writeCodeToFile(arguments.at(2));
        return 0;
    }
    QTextStream(stderr) << "usage: levelcodetool read | write CODE\n";
    return 2;
}
