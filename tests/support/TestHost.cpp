/*
 * Implements the test host around a message-only window. The recorder posts WM_RECORDER_NOTIFY
 * there; Drain takes those posts out of the queue, shows any box inline and appends every
 * notification to received, and WaitFor calls Drain until the wanted one appears.
 */
#include "tests/support/TestHost.h"

#include "common/AppMessageBox.h"

namespace velto::test {

TestHost::TestHost()
{
    // HWND_MESSAGE makes a window that is never shown and only receives messages; STATIC needs no
    // class registration.
    window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
}

TestHost::~TestHost()
{
    if (window_) ::DestroyWindow(window_);
}

int TestHost::ChooseSaveFile(int)
{
    ++saveAsCalls;
    if (saveAsChoice.empty()) {
        ::PostMessageW(window_, WM_RECORDER_NOTIFY, NOTIFY_STOP, 0);
        return 0;
    }
    outputPath = saveAsChoice;
    return 1;
}

int TestHost::Ask(const std::wstring& text, UINT type)
{
    return AppMessageBox(window_, text.c_str(), type);
}

std::vector<Notification> TestHost::Drain()
{
    std::vector<Notification> out;
    MSG msg;
    while (::PeekMessageW(&msg, window_, WM_RECORDER_NOTIFY, WM_RECORDER_NOTIFY, PM_REMOVE)) {
        if (msg.wParam != NOTIFY_MESSAGE) {
            out.push_back({msg.wParam, msg.lParam});
            continue;
        }
        // For NOTIFY_MESSAGE the lParam is handed to TakeRecorderMessage, which returns the
        // message as an owned object.
        const std::unique_ptr<RecorderMessage> message = TakeRecorderMessage(msg.lParam);
        messages.push_back(message->caption + L"|" + message->text);
        ::MessageBoxW(nullptr, message->text.c_str(), message->caption.c_str(), message->type);
        if (message->then != RecorderMessage::kNoFollowUp)
            out.push_back({message->then, message->thenValue});
    }
    received.insert(received.end(), out.begin(), out.end());
    return out;
}

bool TestHost::WaitFor(WPARAM what, DWORD timeoutMs)
{
    // Notifications from earlier drains count, so one that already arrived returns true at once.
    for (const auto& n : received)
        if (n.what == what) return true;
    const DWORD start = ::GetTickCount();
    for (;;) {
        for (const auto& n : Drain())
            if (n.what == what) return true;
        if (::GetTickCount() - start > timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
    }
}

}  // namespace velto::test
