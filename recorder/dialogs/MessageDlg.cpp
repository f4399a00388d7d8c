/*
 * Builds the program's modal question box from a dialog template and turns its answer into kYes or
 * kNo. When the templated dialog cannot be run, a system message box with matching buttons asks
 * instead, so the question always reaches the user.
 */
#include "recorder/dialogs/MessageDlg.h"

#include "common/AppMessageBox.h"
#include "recorder/res/resource.h"

namespace velto {

CMessageDlg::CMessageDlg(const wchar_t* text, const wchar_t* caption, HWND parent)
    : Dialog(::GetModuleHandleW(nullptr), IDD_MESSAGE),
      caption_(caption ? caption : kAppName),
      text_(text ? text : L""),
      parent_(parent)
{
}

int CMessageDlg::Run()
{
    const INT_PTR result = DoModal(parent_);
    if (result == IDOK) return kYes;
    // A result other than IDOK, -1 or 0 (for example IDCANCEL from the close box) counts as kNo. A
    // result of -1 or 0 falls through to the system box below.
    if (result != -1 && result != 0) return kNo;
    // The template could not be loaded: the question must still reach the user.
    const UINT type =
        buttons_ == Buttons::YesNo ? (MB_YESNO | MB_ICONQUESTION) : (MB_OK | MB_ICONEXCLAMATION);
    const int answer = ::MessageBoxW(parent_, text_.c_str(), caption_.c_str(), type);
    return (answer == IDYES || answer == IDOK) ? kYes : kNo;
}

int CMessageDlg::Show(const wchar_t* text, const wchar_t* caption, Buttons buttons, HWND parent)
{
    CMessageDlg dlg(text, caption, parent);
    dlg.SetButtons(buttons);
    return dlg.Run();
}

BOOL CMessageDlg::OnInitDialog()
{
    ::SetWindowTextW(hwnd(), caption_.c_str());
    ::SetDlgItemTextW(hwnd(), IDC_MESSAGE_TEXT, text_.c_str());
    // YesNo uses the template's two buttons as they are; Confirm hides Cancel and moves and
    // relabels OK.
    if (buttons_ == Buttons::Confirm) ShowSingleButton();
    return TRUE;
}

void CMessageDlg::ShowSingleButton()
{
    ::ShowWindow(::GetDlgItem(hwnd(), IDCANCEL), SW_HIDE);
    HWND ok = ::GetDlgItem(hwnd(), IDOK);
    ::MoveWindow(ok, 95, 80, 70, 25, TRUE);
    ::SetWindowTextW(ok, L"확인");
}

}  // namespace velto
