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

// A value counts as recorded only as one text: the settings store may hold a list or a number
// under the name, which would make some other folder of it.
bool readInstallationValue(const QSettings &settings, const QString &name, QString *value)
{
    const QVariant stored = settings.value(name, missingValue);
    if (stored.userType() != QMetaType::QString)
        return false;
    *value = stored.toString();
    return value->compare(missingValue, Qt::CaseInsensitive) != 0;
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
{
    codeLabel.setText(tr("Enter Vorrisk Level Code:"));
    const QString code = loadCodeFromFile();
    // The entry takes a stored code whole, however long it is.
    codeEdit.setMaxLength(qMax(codeEdit.maxLength(), int(code.size())));
    codeEdit.setText(code);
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
