#ifndef WIDGET_H
#define WIDGET_H

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

struct StoreResult;

class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);

private slots:
    void saveCodeToFile();

private:
    bool launchWithoutCode(const StoreResult &stored);
    void warnNotStarted(const QString &program, const QString &folder, const QString &reason);

    QLabel codeLabel;
    QLineEdit codeEdit;
    QPushButton launchButton;
};

#endif // WIDGET_H
