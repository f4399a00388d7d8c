// The program's own question box: a caption, a centred read-only text and either "예" and
// "아니오" or a single "확인". Modal on the user-interface thread.
#pragma once

#include <windows.h>

#include <string>

#include "common/win/Window.h"

namespace velto {

class CMessageDlg : public Dialog {
public:
    static constexpr int kYes = 1;  // "예" or "확인"
    static constexpr int kNo = 2;   // "아니오", or the box closed

    // A null caption shows the application name; a null parent makes an owner-less box.
    CMessageDlg(const wchar_t* text, const wchar_t* caption = nullptr, HWND parent = nullptr);

    enum class Buttons { YesNo, Confirm };  // "예" and "아니오", or the single "확인"
    void SetButtons(Buttons buttons) noexcept { buttons_ = buttons; }
    // Runs the box modally; kYes or kNo.
    int Run();

    static int Show(const wchar_t* text, const wchar_t* caption = nullptr,
                    Buttons buttons = Buttons::YesNo, HWND parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    void ShowSingleButton();

    std::wstring caption_;
    std::wstring text_;
    Buttons buttons_ = Buttons::YesNo;
    HWND parent_;
};

}  // namespace velto
