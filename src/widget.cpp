#include "widget.h"

#include "installationsettings.h"
#include "levelcodefile.h"

#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QVBoxLayout>

namespace {

const QString missingValue = QStringLiteral("nie ma");

bool readInstallationValue(const QSettings &settings, const QString &name, QString *value)
{
    *value = settings.value(name, missingValue).toString();
    return value->compare(missingValue, Qt::CaseInsensitive) != 0;
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
{
    codeLabel.setText(tr("Enter Vorrisk Level Code:"));
    codeEdit.setText(loadCodeFromFile());
    launchButton.setText(tr("Launch Game"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(&codeLabel);
    layout->addWidget(&codeEdit);
    layout->addWidget(&launchButton);

    connect(&launchButton, SIGNAL(clicked()), this, SLOT(saveCodeToFile()));
}

void Widget::saveCodeToFile()
{
    writeCodeToFile(codeEdit.text());

    const std::unique_ptr<QSettings> settings = openInstallationSettings();
    QString dosboxFolder;
    QString gamePath;
    const char *missingTitle = nullptr;
    if (!readInstallationValue(*settings, QStringLiteral("DOSBOXFOLDER"), &dosboxFolder))
        missingTitle = QT_TR_NOOP("Error1");
    else if (!readInstallationValue(*settings, QStringLiteral("PATH"), &gamePath))
        missingTitle = QT_TR_NOOP("Error2");

    if (missingTitle) {
        QMessageBox::warning(nullptr, tr(missingTitle), tr("Vantrel installation not found."));
    } else {
        // The emulator's paths are joined as they are on Windows, whatever the platform: the
        // installer's values are used exactly as recorded.
        QDir::setCurrent(dosboxFolder);
        const QStringList arguments = {
            QStringLiteral("-conf"),
            gamePath + QLatin1String("\\dosbox_zelkor.conf"),
            QStringLiteral("-conf"),
            gamePath + QLatin1Char('\\') + levelCodeFileName,
            QStringLiteral("-noconsole"),
            QStringLiteral("-c \"exit\""),
        };
        QProcess::startDetached(dosboxFolder + QLatin1String("\\DOSBox.exe"), arguments);
    }
    close();
}
