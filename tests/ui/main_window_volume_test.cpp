// The main window in this process, reading a mixer of the test's making: REC refuses to record
// while the recording line's volume is too low to show on the volume bar (949 of 65535 is
// less than one of its 69 pixels), says so and opens the options; at 950 it records.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "recorder/app/RecorderApp.h"
#include "recorder/recording/Recorder.h"
#include "recorder/ui/MainWnd.h"
#include "tests/mixer/Topologies.h"
#include "tests/support/DialogWatcher.h"
#include "tests/support/FileBytes.h"
#include "tests/support/UiDriver.h"

using namespace velto;
using namespace velto::test;

namespace {

constexpr wchar_t kVolumeTooLow[] =
    L"녹음의 볼륨이 아주 작습니다.\r\n\r\n녹음의 볼륨을 조절하신후 녹음해주세요.";
constexpr LPARAM kRecordButton = MAKELPARAM(32, 115);

// Runs this thread's messages for `ms` milliseconds, or until `done` holds.
template <typename Predicate>
bool PumpUntil(Predicate done, DWORD ms)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        if (done()) return true;
        if (::GetTickCount() - start >= ms) return false;
        ::Sleep(10);
    }
}

TEST(MainWindowVolume, RecRefusesAVolumeBelowOnePixelAndRecordsFromOne)
{
    CRecorderApp app(::GetModuleHandleW(nullptr), L"");
    ASSERT_TRUE(app.InitApplication());
    TempFolder folder(L"velto-volume");
    struct Case {
        DWORD volume;
        bool refused;
    } const cases[] = {{949, true}, {950, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        DeleteRecorderSettings();
        SetRecorderString(L"SavePath", folder.File(L""));
        SetRecorderDword(L"AutoStop", 1);
        SetRecorderDword(L"RecStopTime", 2);
        // The recording line the bar finds, with the volume under test.
        FakeMixer mixer;
        mixer.destinations = {Speakers({WaveOut(0x50, L"Wave", c.volume, 0)}), WaveIn({})};
        DialogWatcher boxes;  // "확인" for the box, OK for the options it opens
        auto window = std::make_unique<CMainWnd>(mixer);
        HWND hwnd = window->CreateMain(::GetModuleHandleW(nullptr));
        ASSERT_NE(hwnd, nullptr);
        ::ShowWindow(hwnd, SW_SHOW);
        PumpUntil([] { return false; }, 2000);  // the rest of the start

        ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, kRecordButton);
        ::SendMessageW(hwnd, WM_LBUTTONUP, 0, kRecordButton);
        bool warned = false;
        for (const SeenDialog& d : boxes.Seen())
            if (d.text == kVolumeTooLow) warned = d.caption == L"VeltoRecorder";
        EXPECT_EQ(warned, c.refused);
        if (c.refused) {
            EXPECT_FALSE(IsRecording());
            // The options followed the box, for the volume to be raised.
            bool options = false;
            for (const SeenDialog& d : boxes.Seen()) options |= d.caption == L"옵션 및 정보";
            EXPECT_TRUE(options);
        } else {
            EXPECT_TRUE(IsRecording());
            // The two seconds of the auto-stop, then the file is finished.
            EXPECT_TRUE(PumpUntil([] { return !IsRecording(); }, 20000));
            PumpUntil([] { return false; }, 500);
            EXPECT_GT(ReadFileBytes(folder.File(L"Noname.mp3")).size(), 10000u);
        }
        ::DestroyWindow(hwnd);
        PumpUntil([] { return false; }, 200);
        window.reset();
    }
    DeleteRecorderSettings();
}

}  // namespace
