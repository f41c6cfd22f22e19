#include "usedcodes.h"

#include <QSettings>

#include <windows.h>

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

// Two launchers of the player's take turns on a mutex of the session's, so that each adds its
// code to the list the other wrote.
void changeUsedCodesSetting(const std::function<QStringList(const QVariant &stored)> &change)
{
    const HANDLE turn = CreateMutexW(nullptr, FALSE, L"Local\\Pellucor.VorriskLauncher.UsedCodes");
    if (!turn)
        return;
    // A launcher that ended while it held the mutex leaves it abandoned: the list is whole.
    const DWORD waited = WaitForSingleObject(turn, 1000);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        {
            PlayersSettings settings;
            const QStringList codes = change(settings.value(name));
            if (codes.isEmpty())
                settings.remove(name);
            else
                settings.setValue(name, codes);
            settings.sync();
        }
        ReleaseMutex(turn);
    }
    CloseHandle(turn);
}
