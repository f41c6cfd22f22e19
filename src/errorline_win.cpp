#include "errorline.h"

#include "widestring_win.h"

#include <QString>

#include <windows.h>

void writeErrorLine(const QString &text)
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    // A program of the window subsystem has no standard error unless it was given one.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        const QString line = text + QLatin1String("\r\n");
        WriteConsoleW(handle, wide(line), DWORD(line.size()), &written, nullptr);
        return;
    }
    const QByteArray line = text.toUtf8() + "\r\n";
    WriteFile(handle, line.constData(), DWORD(line.size()), &written, nullptr);
}
