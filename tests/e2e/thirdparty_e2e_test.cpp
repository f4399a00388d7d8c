// A third-party input plug-in in the recorder's Plugins folder (tests/README.md, "Third-party
// plug-ins"): a file of its format, made the current file through the save-as dialog, plays
// through the window's play button; the tone comes out of the sound card, the time display
// advances, and at the end it returns to 00:00:00.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ProgramFolder.h"
#include "common/Text.h"
#include "recorder/ui/OutputFiles.h"
#include "tests/hardening/Installation.h"
#include "tests/support/DialogWatcher.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Tone.h"
#include "tests/support/UiDriver.h"

using namespace velto;
using namespace velto::test;

namespace {

constexpr double kTone = 660.0;
constexpr POINT kPathButton{283, 105};

BOOL CALLBACK CollectEdits(HWND hwnd, LPARAM lp)
{
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    if (::lstrcmpiW(cls, L"Edit") == 0) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

// The save-as dialog's file name box: the edit in the file name combo box (cmb13), or the
// plain edit (edt1) of older layouts. Null in the dialog's own questions.
HWND FileNameEdit(HWND dialog)
{
    std::vector<HWND> edits;
    ::EnumChildWindows(dialog, &CollectEdits, reinterpret_cast<LPARAM>(&edits));
    for (HWND edit : edits) {
        HWND parent = ::GetParent(edit);
        if (::GetDlgCtrlID(edit) == 0x480 || (parent != dialog && ::GetDlgCtrlID(parent) == 0x47c))
            return edit;
    }
    return nullptr;
}

TEST(ThirdPartyPlugin, PlaysItsFileThroughThePlayButton)
{
    const std::wstring plugin = ProgramFolder() + L"fixtures\\thirdparty\\in_wv.dll";
    if (!FileExists(plugin))
        GTEST_SKIP() << "in_wv.dll is not in the third-party plug-in cache (it is built from its "
                        "public source; tests/README.md says how)";
    InstalledCopy copy;
    ASSERT_TRUE(copy.ok());
    ASSERT_TRUE(
        ::CopyFileW(plugin.c_str(), (copy.folder() + L"Plugins\\in_wv.dll").c_str(), FALSE));

    TempFolder folder(L"velto-thirdparty");
    const std::wstring tone = folder.File(L"tone.wav");
    const std::wstring file = folder.File(L"tone.wv");
    ASSERT_TRUE(RunUnixShell(
        "sox -n -r 44100 -c 2 -b 16 '" + UnixPath(tone) + "' synth 4 sine 660 vol 0.5", 30000));
    ASSERT_TRUE(RunUnixShell("ffmpeg -loglevel error -y -i '" + UnixPath(tone) +
                                 "' -c:a wavpack '" + UnixPath(file) + "'",
                             60000));
    ASSERT_TRUE(FileExists(file));

    DeleteRecorderSettings();
    SetRecorderString(L"SavePath", folder.path());
    RecorderProcess p;
    ASSERT_TRUE(p.Start(L"/run", 30000, copy.Program()));
    // The file is chosen in the save-as dialog, and replacing it is agreed to.
    DialogWatcher boxes(p.pid(), [&](const SeenDialog& d) {
        HWND edit = d.caption == COutputFiles::kSaveDialogTitle ? FileNameEdit(d.hwnd) : nullptr;
        if (!edit) return DialogWatcher::DefaultAnswer(d);
        // As a user would, answer once the dialog has shown its folder and settled: Wine's
        // file dialog, pressed while it is still filling its folder view, faults on closing
        // (FILEDLG95_Clean releases a folder object that is gone; both builds, seen in every
        // run that pressed at once, in none that waited).
        WaitUntil(
            [&] {
                return ::FindWindowExW(d.hwnd, nullptr, L"SHELLDLL_DefView", nullptr) != nullptr;
            },
            10000);
        ::Sleep(2000);
        ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
        return IDOK;
    });
    mouse::LeftClick(p.ToScreen(kPathButton));
    ASSERT_TRUE(WaitUntil([&] { return PathBoxText(p.window()) == file; }, 15000))
        << "path box: " << WideToUtf8(PathBoxText(p.window()));
    ASSERT_TRUE(FileExists(file)) << "the dialog's choice replaced the file";

    TimeDisplayReader time;
    SinkCapture heard(folder.File(L"heard.raw"), 3);
    ASSERT_TRUE(heard.started());
    mouse::LeftClick(p.ToScreen(face::kPlayButton));
    ASSERT_TRUE(WaitUntil([&] { return time.ReadSeconds(p.window()) == 1; }, 10000))
        << "the time display does not advance";
    const std::vector<int16_t> samples = heard.Wait(15000);
    ASSERT_GT(samples.size(), 44100u);
    const std::vector<int16_t> loud(samples.begin() + samples.size() / 3, samples.end());
    EXPECT_GT(MeanAbs(loud), 500.0);
    EXPECT_NEAR(MedianPitch(loud, 44100), kTone, 5.0);
    // The end is noticed: the display returns to 00:00:00.
    EXPECT_TRUE(WaitUntil([&] { return time.ReadSeconds(p.window()) == 0; }, 10000));
    for (const SeenDialog& d : boxes.Seen())
        EXPECT_EQ(d.caption, COutputFiles::kSaveDialogTitle) << WideToUtf8(d.text);
    DeleteRecorderSettings();
}

}  // namespace
