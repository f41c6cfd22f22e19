#include "usedcodes.h"

#include <QSettings>

namespace {

const QString name = QStringLiteral("UsedCodes");

// HKEY_CURRENT_USER\Software\Pellucor\VorriskLauncher, without the organisation's key as a
// fallback: nothing of the installation's is read or written.
class PlayersSettings : public QSettings
{
public:
    PlayersSettings()
        : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pellucor"),
            QStringLiteral("VorriskLauncher"))
    {
        setFallbacksEnabled(false);
    }
};

} // namespace

QVariant readUsedCodesSetting()
{
    return PlayersSettings().value(name);
}

void writeUsedCodesSetting(const QStringList &codes)
{
    PlayersSettings settings;
    if (codes.isEmpty())
        settings.remove(name);
    else
        settings.setValue(name, codes);
}
