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

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void saveCodeToFile();

private:
    bool launchWithoutCode(const StoreResult &stored);
    bool enterDosboxFolder(const QString &folder);
    void startDosbox(const QString &dosboxFolder, const QString &gamePath);

    QLabel codeLabel;
    QLineEdit codeEdit;
    QPushButton launchButton;
    bool launching = false;
};

#endif // WIDGET_H
