/*
 * Lets tests run the built programs as separate processes and watch them. Files are copied and
 * read whole, and processes are started with a quoted program path and waited on by handle,
 * optionally while pumping this thread's messages. Top-level windows are found by enumerating them
 * with a search record passed through the callback's LPARAM, and the probe's log is parsed into
 * one entry per line. The polling waits for windows and probe starts repeat one pattern: search,
 * compare the elapsed ticks with the limit, then sleep 50 ms.
 */
#include "tests/support/Programs.h"

#include "common/ProgramFolder.h"
#include "common/Text.h"

namespace velto::test {

std::wstring UniqueTempName(const std::wstring& stem)
{
    // The counter is shared by every caller in the process, and the interlocked increment keeps
    // two threads from drawing the same number, so "rec" gives "rec-1", then "rec-2".
    static LONG counter = 0;
    return stem + L"-" + std::to_wstring(::InterlockedIncrement(&counter));
}

std::wstring BinFolder()
{
    return ProgramFolder();
}

bool CopyProgram(const std::wstring& name, const std::wstring& target)
{
    // A name without a backslash is appended to BinFolder(), so "app.exe" is looked up there;
    // anything with a backslash is used as given.
    const std::wstring source = name.find(L'\\') == std::wstring::npos ? BinFolder() + name : name;
    // FALSE lets the copy overwrite an existing target.
    return ::CopyFileW(source.c_str(), target.c_str(), FALSE) != 0;
}

std::string ReadFileString(const std::wstring& path)
{
    // The wide share mode lets a file that another process still holds open for writing or
    // deleting be read.
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    std::string out;
    // Reads 64 KiB chunks until ReadFile fails or returns zero bytes at end of file; a failure
    // part-way returns what was read so far.
    char buf[65536];
    DWORD got = 0;
    while (::ReadFile(file.get(), buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    return out;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps others out while it is
    // written.
    UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

std::vector<std::wstring> ReadUtf8Lines(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    const std::wstring text = Utf8ToWide(ReadFileString(path));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        // Dropping a trailing CR makes CRLF and LF files give the same lines: "a\r\nb\n" gives
        // {"a", "b"}. A final newline adds no empty line because the loop ends when start reaches
        // the size, but empty lines in the middle are kept.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

Process StartProgram(const std::wstring& program, const std::wstring& arguments,
                     const std::wstring& folder)
{
    // Quoting the path keeps spaces in it from splitting argv[0]; data() gives CreateProcessW the
    // writable buffer it requires.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    std::wstring directory = folder;
    // With no folder given, the working directory is the program's folder with its backslash, so
    // "C:\bin\app.exe" runs in "C:\bin\"; a bare name leaves it empty, and the child inherits this
    // process's directory.
    if (directory.empty()) {
        const size_t slash = program.find_last_of(L'\\');
        if (slash != std::wstring::npos) directory = program.substr(0, slash + 1);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Process p;
    // On failure the returned Process has no handle and tests false.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory.empty() ? nullptr : directory.c_str(), &si, &pi))
        return p;
    ::CloseHandle(pi.hThread);
    // Only the process handle is kept; the thread handle was closed above because nothing waits on
    // it.
    p.handle.reset(pi.hProcess);
    p.pid = pi.dwProcessId;
    return p;
}

bool WaitForExit(const Process& p, DWORD timeoutMs)
{
    // A failed or abandoned wait counts as not ended.
    return p && ::WaitForSingleObject(p.handle.get(), timeoutMs) == WAIT_OBJECT_0;
}

bool WaitForExitPumping(const Process& p, DWORD timeoutMs)
{
    if (!p) return false;
    const DWORD start = ::GetTickCount();
    for (;;) {
        // The remaining time is recomputed on each pass, so a stream of messages cannot stretch
        // the total wait; the unsigned subtraction stays correct when GetTickCount wraps.
        const DWORD spent = ::GetTickCount() - start;
        if (spent >= timeoutMs) return false;
        HANDLE h = p.handle.get();
        const DWORD r = ::MsgWaitForMultipleObjects(1, &h, FALSE, timeoutMs - spent, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) return true;
        // WAIT_OBJECT_0 + 1 means input is queued; a time-out or failure ends the wait with false.
        if (r != WAIT_OBJECT_0 + 1) return false;
        // The whole queue is emptied before waiting again, so this thread's windows can answer the
        // child while it runs.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

void KillIfRunning(const Process& p)
{
    // Only a process that is still running (the zero-time wait times out) is terminated with exit
    // code 1, then waited for up to 10 s.
    if (p && ::WaitForSingleObject(p.handle.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(p.handle.get(), 1);
        ::WaitForSingleObject(p.handle.get(), 10000);
    }
}

namespace {
struct WindowSearch {
    DWORD pid;                 // any process when 0
    const wchar_t* className;  // any class when null
    bool visibleOnly;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lp)
{
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    // Returning TRUE goes on to the next window; the FALSE below stops at the first match.
    if (s->pid != 0 && pid != s->pid) return TRUE;
    if (s->visibleOnly && !::IsWindowVisible(hwnd)) return TRUE;
    if (s->className) {
        wchar_t cls[256] = {};
        ::GetClassNameW(hwnd, cls, 256);
        // Window class names compare without case, as the system compares them.
        if (::lstrcmpiW(cls, s->className) != 0) return TRUE;
    }
    s->found = hwnd;
    return FALSE;
}
}  // namespace

HWND FindTopLevelWindow(DWORD pid, const wchar_t* className, bool visibleOnly)
{
    WindowSearch s{pid, className, visibleOnly, nullptr};
    ::EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND FindProcessWindow(const wchar_t* className, DWORD pid)
{
    return FindTopLevelWindow(pid, className, true);
}

HWND WaitForProcessWindow(const wchar_t* className, DWORD pid, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND h = FindProcessWindow(className, pid)) return h;
        // The check comes after a search, so timeoutMs 0 still makes one search.
        if (::GetTickCount() - start > timeoutMs) return nullptr;
        ::Sleep(50);
    }
}

std::wstring WindowProgram(HWND hwnd)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    wchar_t path[MAX_PATH * 2] = {};
    // On input this is the buffer's size; on return it is the count of characters written, so the
    // string takes exactly the path.
    DWORD size = MAX_PATH * 2;
    if (!::QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
    return std::wstring(path, size);
}

std::vector<ProbeStart> ReadProbeStarts(const std::wstring& probeProgramPath)
{
    std::vector<ProbeStart> starts;
    // The probe appends to "<program>.log" one "arguments|directory" line per start; lines without
    // '|' are skipped, and the split at the first '|' moves any later '|' into the directory.
    for (const auto& line : ReadUtf8Lines(probeProgramPath + L".log")) {
        const size_t bar = line.find(L'|');
        if (bar == std::wstring::npos) continue;
        starts.push_back({line.substr(0, bar), line.substr(bar + 1)});
    }
    return starts;
}

bool WaitForProbeStarts(const std::wstring& probeProgramPath, size_t count, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        // The whole log is reread on each 50 ms pass.
        if (ReadProbeStarts(probeProgramPath).size() >= count) return true;
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(50);
    }
}

}  // namespace velto::test
