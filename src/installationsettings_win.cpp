#include "installationsettings.h"

#include "widestring_win.h"

#include <string>

#include <windows.h>

namespace {

// The text under name in key, read again where it grows between asking for its size and
// reading it; false where there is none of a text type.
bool readText(HKEY key, const QString &name, QString *text)
{
    std::wstring value;
    LSTATUS status = ERROR_MORE_DATA;
    DWORD size = 0;
    while (status == ERROR_MORE_DATA) {
        size = 0;
        status = RegGetValueW(key, nullptr, wide(name), RRF_RT_REG_SZ, nullptr, nullptr, &size);
        if (status != ERROR_SUCCESS)
            break;
        value.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(value.size() * sizeof(wchar_t));
        status = RegGetValueW(key, nullptr, wide(name), RRF_RT_REG_SZ, nullptr, &value[0], &size);
    }
    if (status != ERROR_SUCCESS)
        return false;
    // The text as stored, with every zero character in it, but for the one that ends it.
    value.resize(size / sizeof(wchar_t));
    if (!value.empty() && value.back() == L'\0')
        value.pop_back();
    *text = QString::fromStdWString(value);
    return true;
}

} // namespace

// The installer writes the key as a 32-bit program, so a 64-bit build asks for the 32-bit view
// of the registry to see it. Only a value of a text type counts (a number or bytes would make
// some other folder); Windows expands one of the expandable type, as its own readers do.
QHash<QString, QString> recordedTexts(const QString &path, const QStringList &names)
{
    QHash<QString, QString> texts;
    // The key's path without its root: HKEY_LOCAL_MACHINE\SOFTWARE\... gives SOFTWARE\...
    const QString subKey = path.section(QLatin1Char('\\'), 1, -1, QString::SectionSkipEmpty);
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(subKey), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key)
        != ERROR_SUCCESS) {
        return texts;
    }
    for (const QString &name : names) {
        QString text;
        if (readText(key, name, &text))
            texts.insert(name, text);
    }
    RegCloseKey(key);
    return texts;
}
