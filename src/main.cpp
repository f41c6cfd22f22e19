#include "widget.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The artwork of the executable's icon resource, which only Windows reads by itself.
    QIcon icon;
    for (int size : { 16, 32, 48 })
        icon.addFile(
            QStringLiteral(":/icons/vorrisk-launcher-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);

    Widget window;
    window.show();
    return app.exec();
}
