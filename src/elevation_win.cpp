#include "elevation.h"

#include "widestring_win.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QRegularExpression>
#include <QWinEventNotifier>

#include <windows.h>

#include <shellapi.h>

bool runsElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation {};
    DWORD size = 0;
    const bool elevated
        = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)
        && elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

namespace {

// One argument as CommandLineToArgvW reads it back: quoted where it is empty or holds a blank
// or a quote; inside the quotes, backslashes are doubled where a quote follows them.
QString quotedArgument(const QString &argument)
{
    if (!argument.isEmpty()
        && !argument.contains(QRegularExpression(QStringLiteral("[ \t\n\v\"]")))) {
        return argument;
    }
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        quoted += QString(
            c == QLatin1Char('"') ? backslashes * 2 + 1 : backslashes, QLatin1Char('\\'));
        quoted += c;
        backslashes = 0;
    }
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

// The longest command line ShellExecuteExW is sure to pass on, the program's name included:
// Windows starts a program with up to 32,767 characters, but ShellExecuteExW has been seen to
// fail beyond INTERNET_MAX_URL_LENGTH (2,084), the size of a buffer of its own.
constexpr int maxCommandLine = 2048;

QString systemMessage(DWORD error)
{
    wchar_t *text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = text ? QString::fromWCharArray(text).trimmed() : QString();
    LocalFree(text);
    if (message.isEmpty())
        message = AdministratorRun::tr("Windows error %1.").arg(error);
    return message;
}

} // namespace

QString windowsCommandLine(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quotedArgument(argument);
    return quoted.join(QLatin1Char(' '));
}

bool elevationCanHelp()
{
    return !runsElevated();
}

AdministratorRun runAsAdministrator(const QStringList &arguments)
{
    AdministratorRun run;
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    const QString parameters = windowsCommandLine(arguments);
    // The program's name goes first, quoted, and a blank after it.
    if (program.size() + 3 + parameters.size() > maxCommandLine) {
        run.outcome = AdministratorRun::Outcome::TooLong;
        return run;
    }
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = wide(program);
    info.lpParameters = wide(parameters);
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        if (error == ERROR_CANCELLED)
            run.outcome = AdministratorRun::Outcome::Declined;
        else
            run.why = systemMessage(error);
        return run;
    }
    if (!info.hProcess) {
        run.why = systemMessage(ERROR_INVALID_HANDLE);
        return run;
    }
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
        QWinEventNotifier finished(info.hProcess);
        QEventLoop loop;
        QObject::connect(&finished, &QWinEventNotifier::activated, &loop, &QEventLoop::quit);
        loop.exec();
    }
    DWORD status = 0;
    if (GetExitCodeProcess(info.hProcess, &status)) {
        run.outcome = AdministratorRun::Outcome::Finished;
        run.exitStatus = int(status);
    } else {
        run.why = systemMessage(GetLastError());
    }
    CloseHandle(info.hProcess);
    return run;
}
