#ifndef WIDGET_H
#define WIDGET_H

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

struct Installation;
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
    QString whyNotStored(const StoreResult &stored) const;
    bool finishStore(StoreResult stored, const QString &code, const Installation &installation);
    bool storeInCopy(const QString &code);
    Choice askWithoutCode(
        const QString &file, const QString &why, bool offerAdministrator, const QString &instead);
    QString whatTheGameGets(const StoreResult &stored, const Installation &installation) const;

    QLabel codeLabel;
    QLineEdit codeEdit;
    QPushButton launchButton;
    // The folder whose level-code file DOSBox is given, by its full path: the game's recorded
    // folder, or the folder the launcher starts in where none is recorded.
    QString gameFolder;
    bool gameFolderRecorded = false;
    bool launching = false;
};

#endif // WIDGET_H
