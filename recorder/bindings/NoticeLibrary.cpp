/*
 * Loads the notice library from a folder and calls its Bivnote entry with the owner window, empty
 * text and a picture path. The path is first tried in the ANSI code page as it is, then in its
 * short form, and only then taken in its lossy spelling.
 */
#include "recorder/bindings/NoticeLibrary.h"

#include <vector>

#include "common/ProgramFolder.h"

namespace velto {

namespace {

using BivnoteEntry = int(WINAPI*)(HWND window, const char* text, const char* picturePath);

// The path in the ANSI code page; false when some character had no spelling there.
bool ToAnsiExactly(const std::wstring& path, std::string* out)
{
    out->clear();
    if (path.empty()) return true;
    BOOL lossy = FALSE;
    // This first call only measures. WC_NO_BEST_FIT_CHARS marks any character without an exact
    // spelling as lossy instead of swapping in a look-alike.
    int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(),
                                  static_cast<int>(path.size()), nullptr, 0, nullptr, &lossy);
    if (n <= 0) return false;
    out->resize(static_cast<size_t>(n));
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), static_cast<int>(path.size()),
                          out->data(), n, nullptr, &lossy);
    return !lossy;
}

std::wstring ShortPath(const std::wstring& path)
{
    DWORD n = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::vector<wchar_t> buf(n);
    DWORD got = ::GetShortPathNameW(path.c_str(), buf.data(), n);
    // A result of n or more means the short name grew between the two calls. Giving up returns
    // empty, and the caller keeps the long path.
    if (got == 0 || got >= n) return {};
    return std::wstring(buf.data(), got);
}

}  // namespace

std::string NoticePicturePath(const std::wstring& path)
{
    std::string ansi;
    if (ToAnsiExactly(path, &ansi)) return ansi;
    std::string shortAnsi;
    std::wstring shortPath = ShortPath(path);
    if (!shortPath.empty() && ToAnsiExactly(shortPath, &shortAnsi)) return shortAnsi;
    return ansi;
}

bool CNoticeLibrary::Show(HWND owner, const std::wstring& folder)
{
    module_.reset();
    module_.reset(LoadLibraryFromFolder(folder, L"Bivnote.dll"));
    if (!module_) return false;
    auto entry = reinterpret_cast<BivnoteEntry>(::GetProcAddress(module_.get(), "Bivnote"));
    // An empty folder skips the call, but the library stays loaded and Show still reports success.
    if (entry && !folder.empty()) {
        std::string picture = NoticePicturePath(folder + L"aboutvelto.bmp");
        entry(owner, "", picture.c_str());
    }
    return true;
}

}  // namespace velto
