/*
 * Maps a folder to its counterpart under the player's local application data, and judges whether a
 * program would be redirected there. The judgement goes by the binary's type, then this process's
 * elevation, and opens the manifest only when those leave it undecided. The two functions share no
 * state.
 */
#include "virtualstore.h"

#include "elevation.h"
#include "widestring_win.h"

#include <QByteArray>
#include <QDir>

#include <windows.h>

#include <shlobj.h>

QString virtualStoreFolder(const QString &folder)
{
    const QString absolute = QDir::toNativeSeparators(QDir(folder).absolutePath());
    // A network path such as \\server\share has no colon in second place and ends here.
    if (absolute.size() < 2 || absolute.at(1) != QLatin1Char(':'))
        return QString();
    wchar_t localAppData[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData)
        != S_OK) {
        return QString();
    }
    // Dropping the first two characters turns C:\Games\X into \Games\X below VirtualStore;
    // D:\Games\X gives the same folder.
    return QString::fromWCharArray(localAppData) + QLatin1String("\\VirtualStore")
        + absolute.mid(2);
}

namespace {

// Whether the program's manifest names an execution level; unknown (false, with *known false)
// where its resources cannot be read.
bool asksForExecutionLevel(const QString &program, bool *known)
{
    *known = false;
    // Mapped as data, so none of the program's code runs.
    const HMODULE module = LoadLibraryExW(
        wide(program), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return false;
    *known = true;
    // Without a manifest this stays false while *known is true, which readsVirtualStore() turns
    // into Yes.
    bool asks = false;
    // RT_MANIFEST, whichever character set the headers were set to.
    if (const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const HGLOBAL loaded = LoadResource(module, manifest);
        const char *text = loaded ? static_cast<const char *>(LockResource(loaded)) : nullptr;
        const DWORD size = SizeofResource(module, manifest);
        // fromRawData() copies nothing, so the search must finish before FreeLibrary() unmaps the
        // text.
        if (text)
            asks = QByteArray::fromRawData(text, int(size)).contains("requestedExecutionLevel");
        else
            *known = false;
    }
    FreeLibrary(module);
    return asks;
}

} // namespace

ReadsVirtualStore readsVirtualStore(const QString &program)
{
    DWORD type = 0;
    if (!GetBinaryTypeW(wide(program), &type))
        return ReadsVirtualStore::Unknown;
    if (type == SCS_64BIT_BINARY || runsElevated())
        return ReadsVirtualStore::No;
    if (type != SCS_32BIT_BINARY)
        return ReadsVirtualStore::Unknown;
    bool known = false;
    const bool asks = asksForExecutionLevel(program, &known);
    if (!known)
        return ReadsVirtualStore::Unknown;
    return asks ? ReadsVirtualStore::No : ReadsVirtualStore::Yes;
}
