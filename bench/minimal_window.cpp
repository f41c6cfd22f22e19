// The floor for any Qt launcher's start-up: the same three widgets in the same layout, and
// nothing else.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Enter Vorrisk Level Code:")));
    layout->addWidget(new QLineEdit(QStringLiteral("12345")));
    layout->addWidget(new QPushButton(QStringLiteral("Launch Game")));
    window.show();
    return app.exec();
}
