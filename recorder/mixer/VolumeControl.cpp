/*
 * Opens the system's recording-level controls. When the Windows folder holds sndvol32.exe it is
 * started in its recording view; otherwise control.exe opens the Sound control panel's recording
 * page.
 */
#include "recorder/mixer/VolumeControl.h"

#include <windows.h>

#include "common/ProgramFolder.h"

namespace velto {

namespace {

bool StartProgram(const std::wstring& commandLine)
{
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLine;
    // CreateProcessW may write into its command line, so a copy is passed. Both handles are closed
    // at once because nothing waits on the program.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi))
        return false;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return true;
}

std::wstring SystemFolder(UINT (*query)(wchar_t*, UINT))
{
    wchar_t folder[MAX_PATH] = {};
    const UINT n = query(folder, MAX_PATH);
    // A result of 0 (failure) or of MAX_PATH or more (buffer too small) gives an empty string,
    // which callers treat as no folder.
    return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

UINT WindowsFolder(wchar_t* buffer, UINT size)
{
    return ::GetWindowsDirectoryW(buffer, size);
}

UINT System32Folder(wchar_t* buffer, UINT size)
{
    return ::GetSystemDirectoryW(buffer, size);
}

}  // namespace

std::wstring FindVolumeControl(const std::wstring& windowsDir)
{
    // The folders are searched in order: the Windows folder itself, then system32, then system;
    // the first match wins.
    for (const wchar_t* folder : {L"", L"\\system32", L"\\system"}) {
        std::wstring path = windowsDir + folder + L"\\sndvol32.exe";
        if (FileExists(path)) return path;
    }
    return {};
}

bool OpenRecordingControls()
{
    const std::wstring windows = SystemFolder(&WindowsFolder);
    const std::wstring program = windows.empty() ? std::wstring() : FindVolumeControl(windows);
    if (!program.empty()) return StartProgram(L"\"" + program + L"\" /r /rec /record");
    // Windows Vista and later have no sndvol32.exe: the Sound control panel's recording page
    // is where the recording level is set there.
    const std::wstring system = SystemFolder(&System32Folder);
    return !system.empty() && StartProgram(L"\"" + system + L"\\control.exe\" mmsys.cpl,,1");
}

}  // namespace velto
