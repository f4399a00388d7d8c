// DebugView.exe: a developer's window for the programs' trace lines (DebugTrace). It bears the
// agreed class and title, shows every line it receives with the time it came, and prints
// them on request. Not part of what users install.
#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "common/DebugTrace.h"
#include "common/ProgramFolder.h"
#include "common/Text.h"
#include "common/win/Handles.h"
#include "common/win/Window.h"

namespace {

// Menu command ids. kPrint is also the id the Ctrl+P accelerator sends.
enum Command : UINT { kPrint = 100, kClear = 101, kExit = 102 };

// Our senders send UTF-8; anything that is not valid UTF-8 is read in the ANSI code page.
std::wstring DecodeTrace(const COPYDATASTRUCT& data)
{
    // An empty payload gives an empty string, which Append still shows as a stamped, empty line.
    if (!data.lpData || data.cbData == 0) return {};
    std::string bytes(static_cast<const char*>(data.lpData), data.cbData);
    // Text after the first NUL is dropped, so a sender that counts the terminator in cbData adds
    // no stray character.
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    if (bytes.empty()) return {};
    // A length probe: with MB_ERR_INVALID_CHARS it returns 0 for any invalid UTF-8, which then
    // falls to the ANSI decode.
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                              static_cast<int>(bytes.size()), nullptr, 0) > 0)
        return velto::Utf8ToWide(bytes);
    return velto::AnsiToWide(bytes);
}

// Every line break becomes CR LF (what an edit control shows), with one at the end.
std::wstring AsEditLines(const std::wstring& text)
{
    // Lone CRs are dropped and each LF becomes CR LF. For example, "a\r\nb" becomes "a\r\nb\r\n",
    // "a\n" becomes "a\r\n", and "" becomes "\r\n".
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') continue;
        if (c == L'\n')
            out += L"\r\n";
        else
            out += c;
    }
    if (out.size() < 2 || out.compare(out.size() - 2, 2, L"\r\n") != 0) out += L"\r\n";
    return out;
}

class DebugViewer : public velto::Window {
protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override
    {
        switch (msg) {
            case WM_CREATE: return OnCreate();
            // The edit control always fills the whole client area.
            case WM_SIZE: ::MoveWindow(edit_, 0, 0, LOWORD(lp), HIWORD(lp), TRUE); return 0;
            case WM_SETFOCUS: ::SetFocus(edit_); return 0;
            case WM_COPYDATA:
                // The COPYDATASTRUCT is only valid while this message is handled, so DecodeTrace
                // copies its bytes at once. Returning TRUE tells the sender the data was taken.
                Append(DecodeTrace(*reinterpret_cast<const COPYDATASTRUCT*>(lp)));
                return TRUE;
            case WM_COMMAND: OnCommand(LOWORD(wp)); return 0;
            case WM_DESTROY: ::PostQuitMessage(0); return 0;
            default: return Window::HandleMessage(msg, wp, lp);
        }
    }

private:
    LRESULT OnCreate()
    {
        HMENU bar = ::CreateMenu();
        HMENU file = ::CreatePopupMenu();
        ::AppendMenuW(file, MF_STRING, kPrint, L"인쇄(&P)...\tCtrl+P");
        ::AppendMenuW(file, MF_STRING, kClear, L"지우기(&C)");
        ::AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(file, MF_STRING, kExit, L"끝내기(&X)");
        ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"파일(&F)");
        ::SetMenu(hwnd(), bar);
        // A read-only multi-line edit that scrolls to the newest text. The lines that follow give
        // it the font and lift its text limit (0 means the largest).
        edit_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                      ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                  0, 0, 0, 0, hwnd(), nullptr, nullptr, nullptr);
        // font_ owns the edit's font and lives as long as the viewer, so the edit never draws with
        // a deleted font.
        font_.reset(::CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  FIXED_PITCH | FF_MODERN, L"굴림체"));
        ::SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        ::SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
        // Returning -1 makes window creation fail, so Create reports the failure to wWinMain.
        return edit_ ? 0 : -1;
    }

    // Each message gets a stamp such as "[09:05:03.007] ". The stamped text is kept in lines_ for
    // printing and appended to the edit.
    void Append(const std::wstring& text)
    {
        SYSTEMTIME t;
        ::GetLocalTime(&t);
        const std::wstring stamped = velto::FormatW(L"[%02u:%02u:%02u.%03u] ", t.wHour, t.wMinute,
                                                    t.wSecond, t.wMilliseconds) +
                                     AsEditLines(text);
        lines_.push_back(stamped);
        // Putting the caret at the end makes EM_REPLACESEL append the text rather than replace
        // whatever the user had selected.
        const int end = ::GetWindowTextLengthW(edit_);
        ::SendMessageW(edit_, EM_SETSEL, end, end);
        ::SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(stamped.c_str()));
    }

    void OnCommand(UINT id)
    {
        switch (id) {
            case kPrint: Print(); break;
            case kClear:
                // The stored lines and the edit are cleared together, so a later print matches
                // what is shown.
                lines_.clear();
                ::SetWindowTextW(edit_, L"");
                break;
            // Destroying the window leads to WM_DESTROY, which posts the quit that ends the
            // message loop.
            case kExit: ::DestroyWindow(hwnd()); break;
            default: break;
        }
    }

    void Print()
    {
        PRINTDLGW pd{};
        pd.lStructSize = sizeof pd;
        pd.hwndOwner = hwnd();
        pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
        if (!::PrintDlgW(&pd) || !pd.hDC) return;
        // Only the DC is kept. The device-mode and device-name memory the dialog allocated is
        // freed at once.
        velto::UniqueMemoryDc printer(pd.hDC);  // DeleteDC is the right release for it
        if (pd.hDevMode) ::GlobalFree(pd.hDevMode);
        if (pd.hDevNames) ::GlobalFree(pd.hDevNames);
        PrintLines(printer.get());
    }

    void PrintLines(HDC dc)
    {
        DOCINFOW doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = L"Debug output";
        if (::StartDocW(dc, &doc) <= 0) return;
        const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
        // A 9-point font at the printer's resolution: at 600 dpi, MulDiv(9, 600, 72) = 75 pixels.
        velto::UniqueFont font(::CreateFontW(-::MulDiv(9, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE,
                                             FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                             FIXED_PITCH | FF_MODERN, L"굴림체"));
        const int margin = dpi / 2;
        const int pageHeight = ::GetDeviceCaps(dc, VERTRES);
        int y = pageHeight;  // forces the first page
        bool pageOpen = false;
        for (const auto& stamped : lines_) {
            const std::wstring line = stamped.substr(0, stamped.size() - 2);  // without CR LF
            // A new page starts when the next line would cross the half-inch bottom margin. At 600
            // dpi the margin is 300 and the check step is 100, so y must stay at or below VERTRES
            // - 400.
            if (y + dpi / 6 > pageHeight - margin) {
                if (pageOpen) ::EndPage(dc);
                ::StartPage(dc);
                pageOpen = true;
                y = margin;
            }
            // The font is selected for each line and put back at the end of the iteration. The
            // text metrics are read while it is still selected.
            velto::ScopedSelectObject select(dc, font.get());
            ::TextOutW(dc, margin, y, line.c_str(), static_cast<int>(line.size()));
            TEXTMETRICW tm{};
            ::GetTextMetricsW(dc, &tm);
            y += tm.tmHeight + tm.tmExternalLeading;
        }
        // Only a page that was started is ended. With no lines, the document has no pages.
        if (pageOpen) ::EndPage(dc);
        ::EndDoc(dc);
    }

    HWND edit_ = nullptr;
    velto::UniqueFont font_;
    std::vector<std::wstring> lines_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    velto::HardenDllSearchOrder();
    WNDCLASSEXW wc{};
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = velto::kDebugViewerClass;
    if (!velto::Window::RegisterClass(wc)) return 1;
    DebugViewer viewer;
    if (!viewer.Create(0, velto::kDebugViewerClass, velto::kDebugViewerTitle, WS_OVERLAPPEDWINDOW,
                       CW_USEDEFAULT, CW_USEDEFAULT, 720, 420, nullptr, nullptr, instance))
        return 1;
    ::ShowWindow(viewer.hwnd(), show);
    // Ctrl+P sends WM_COMMAND with kPrint, the same as the menu item.
    ACCEL accel{FVIRTKEY | FCONTROL, 'P', kPrint};
    HACCEL table = ::CreateAcceleratorTableW(&accel, 1);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The accelerator is tried before TranslateMessage, so a handled Ctrl+P is not also
        // dispatched as a key.
        if (table && ::TranslateAcceleratorW(viewer.hwnd(), table, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (table) ::DestroyAcceleratorTable(table);
    return static_cast<int>(msg.wParam);
}
