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
    enum class Choice
    {
        Cancel,
        LaunchAnyway,
        AsAdministrator
    };

    void setBusy(bool busy);
    bool finishStore(StoreResult stored, const QString &code);
    bool storeInCopy(const QString &code);
    Choice askWithoutCode(const QString &file, const StoreResult &stored, const QString &why,
        bool offerAdministrator);
    bool enterDosboxFolder(const QString &folder);
    void startDosbox(const QString &dosboxFolder, const QString &gamePath);

    QLabel codeLabel;
    QLineEdit codeEdit;
    QPushButton launchButton;
    // The game's folder, which holds the level-code file: the folder the launcher starts in.
    const QString gameFolder = QStringLiteral(".");
    bool launching = false;
};

#endif // WIDGET_H
