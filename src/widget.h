#ifndef WIDGET_H
#define WIDGET_H

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);

private slots:
    void saveCodeToFile();

private:
    QLabel codeLabel;
    QLineEdit codeEdit;
    QPushButton launchButton;
};

#endif // WIDGET_H
