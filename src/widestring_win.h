#ifndef WIDESTRING_WIN_H
#define WIDESTRING_WIN_H

#include <QString>

// A text as Windows' wide-character calls take it; valid as long as text is unchanged.
inline const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

#endif // WIDESTRING_WIN_H
