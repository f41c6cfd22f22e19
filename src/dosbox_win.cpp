#include "dosbox.h"

#include "widestring_win.h"

#include <string>

#include <windows.h>

namespace {

// The text that call writes into a buffer, grown until it fits: call(buffer, size) gives the
// text's length, 0 on failure, or at least size where the buffer is too small (the size it
// needs, or size itself where it does not say). Null on failure.
template <typename Call>
QString fromBuffer(Call call)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = call(&buffer[0], DWORD(buffer.size()));
        if (length == 0)
            return QString();
        if (length < buffer.size())
            return QString::fromWCharArray(buffer.data(), int(length));
        buffer.resize(qMax<size_t>(length, buffer.size() * 2));
    }
}

bool fitsAnsiCodePage(const QString &text)
{
    if (text.isEmpty())
        return true;
    const int size
        = WideCharToMultiByte(CP_ACP, 0, wide(text), text.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(qMax(size, 0)), '\0');
    if (size <= 0
        || WideCharToMultiByte(
               CP_ACP, 0, wide(text), text.size(), &bytes[0], size, nullptr, nullptr)
            != size) {
        return false;
    }
    std::wstring back(size_t(size) + 1, L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &back[0], size + 1);
    return QString::fromWCharArray(back.data(), length) == text;
}

} // namespace

bool pathForAnsiProgram(const QString &path, QString *usable)
{
    if (fitsAnsiCodePage(path)) {
        *usable = path;
        return true;
    }
    *usable = fromBuffer([&path](wchar_t *buffer, DWORD size) {
        return GetShortPathNameW(wide(path), buffer, size);
    });
    return !usable->isNull() && fitsAnsiCodePage(*usable);
}
