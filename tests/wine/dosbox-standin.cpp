// A stand-in for DOSBox.exe that notes how it was started, in launch-record.txt beside itself:
// the command line as Windows passed it, the working folder, then each argument as
// CommandLineToArgvW splits the command line, one a line, in UTF-8.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(
        CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, text.c_str(), int(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

} // namespace

int main()
{
    const std::wstring commandLine = GetCommandLineW();
    std::wstring record = commandLine + L"\n";

    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    record += folder;
    record += L"\n";

    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    for (int i = 1; i < count; ++i) {
        record += arguments[i];
        record += L"\n";
    }
    LocalFree(arguments);

    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.erase(path.find_last_of(L'\\') + 1);
    const std::wstring part = path + L"launch-record.part";
    const HANDLE file
        = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const std::string bytes = utf8(record);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(
               part.c_str(), (path + L"launch-record.txt").c_str(), MOVEFILE_REPLACE_EXISTING)
        ? 0
        : 1;
}
