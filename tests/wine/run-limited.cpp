// Runs a command line as a Windows administrator's programs run by default: with the limited
// token that User Account Control links to the administrator's elevated one, so that asking for
// an administrator's rights can add to them. Wine starts every program elevated.
//
// usage: run-limited.exe PROGRAM [ARGUMENT ...]; exits with the program's status.
#include <windows.h>

#include <cstdio>

namespace {

// The command line after this program's own name, as it was given.
const wchar_t *rest(const wchar_t *commandLine)
{
    const wchar_t *at = commandLine;
    bool quoted = false;
    for (; *at && (quoted || (*at != L' ' && *at != L'\t')); ++at) {
        if (*at == L'"')
            quoted = !quoted;
    }
    while (*at == L' ' || *at == L'\t')
        ++at;
    return at;
}

int failed(const char *what)
{
    std::fprintf(stderr, "run-limited: %s failed: %lu\n", what, GetLastError());
    return 125;
}

} // namespace

int main()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return failed("OpenProcessToken");
    TOKEN_LINKED_TOKEN linked {};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size))
        return failed("GetTokenInformation(TokenLinkedToken)");
    TOKEN_ELEVATION_TYPE type {};
    if (!GetTokenInformation(linked.LinkedToken, TokenElevationType, &type, sizeof type, &size)
        || type != TokenElevationTypeLimited) {
        return failed("a limited linked token");
    }
    HANDLE primary = nullptr;
    if (!DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation,
            TokenPrimary, &primary)) {
        return failed("DuplicateTokenEx");
    }
    wchar_t *commandLine = _wcsdup(rest(GetCommandLineW()));
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessAsUserW(primary, nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr,
            nullptr, &startup, &process)) {
        return failed("CreateProcessAsUserW");
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    return int(status);
}
