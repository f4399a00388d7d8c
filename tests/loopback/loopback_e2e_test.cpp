// What the speakers play, recorded through the real VeltoRecorder.exe with "what you hear" (the
// default) on a system without a stereo-mix line (Wine's mixer has none), with the default
// recording device pointed at a silent source: the file holds the tone only when the output
// device's loopback stream was recorded. Wine 10 offers loopback capture; Wine 8 refuses its
// capture service, and the recorder records the default recording device instead, says so, and
// after ten silent seconds says that too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Text.h"
#include "recorder/ui/SkinLayout.h"
#include "recorder/ui/StatusText.h"
#include "tests/support/Tone.h"
#include "tests/support/UiDriver.h"

using namespace velto::test;

namespace {

constexpr double kToneHz = 1000.0;
constexpr POINT kRecordButton{32, 115};

bool StartsWith(const std::wstring& s, const std::wstring& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}
bool EndsWith(const std::wstring& s, const std::wstring& suffix)
{
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Wine's major version (0 when not under Wine).
int WineMajor()
{
    using Version = const char*(__cdecl*)();
    auto get = reinterpret_cast<Version>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"));
    return get ? std::atoi(get()) : 0;
}

// The level meter's segments on the window: how many pixels are lit (ink or the hot red) and
// how many are its unlit ghosts.
struct MeterPixels {
    int lit = 0;
    int unlit = 0;
};
MeterPixels ReadMeter(HWND window)
{
    using namespace velto::skin;
    const auto pixels = CaptureClient(window, kFaceWidth, kFaceHeight);
    MeterPixels m;
    if (pixels.size() < size_t(kFaceWidth) * kFaceHeight) return m;
    for (int y = kMeterArea.y; y < kMeterArea.y + kMeterArea.h; ++y)
        for (int x = kMeterArea.x; x < kMeterArea.x + kMeterArea.w; ++x) {
            const COLORREF c = pixels[size_t(y) * kFaceWidth + x];
            if (c == kMeterLit || c == kMeterHot) ++m.lit;
            if (c == kMeterUnlit) ++m.unlit;
        }
    return m;
}

class LoopbackRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"velto-loopback-" +
                  std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        file_ = folder_ + L"Noname.mp3";
        DeleteRecorderSettings();
        SetRecorderString(L"SavePath", folder_);
        SetRecorderDword(L"RecordType", 1);
        SetRecorderDword(L"SelQuality", 3);
        SetRecorderDword(L"AutoStop", 1);
        // The default recording device hears nothing: only loopback can hear the speakers.
        ASSERT_TRUE(
            RunUnixShell("pactl load-module module-null-sink sink_name=velto_quiet "
                         "sink_properties=device.description=Quiet >/dev/null && "
                         "pactl set-default-source velto_quiet.monitor",
                         20000));
    }
    void TearDown() override
    {
        p_.Terminate();
        RunUnixShell(
            "pactl set-default-source speakers.monitor; pactl list short modules | "
            "grep velto_quiet | cut -f1 | xargs -r -n1 pactl unload-module",
            20000);
        DeleteRecorderSettings();
        ::DeleteFileW(file_.c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }

    // Starts the program and presses record; true once the status line tells the recording.
    bool StartRecording()
    {
        if (!p_.Start()) return false;
        if (!WaitUntil([&] { return PathBoxText(p_.window()) == file_; }, 10000)) return false;
        mouse::LeftClick(p_.ToScreen(kRecordButton));
        mouse::MoveTo({5, ::GetSystemMetrics(SM_CYSCREEN) - 5});
        return WaitUntil(
            [&] { return StartsWith(StatusText(p_.window()), L"MP3 DirectRecording"); }, 15000);
    }
    bool WaitForStatusEnding(const wchar_t* suffix, DWORD timeoutMs)
    {
        return WaitUntil([&] { return EndsWith(StatusText(p_.window()), suffix); }, timeoutMs);
    }
    bool WaitForCompletion(DWORD timeoutMs)
    {
        return WaitUntil(
            [&] { return StartsWith(StatusText(p_.window()), L"Recording Complete " + file_); },
            timeoutMs);
    }

    std::wstring folder_;
    std::wstring file_;
    RecorderProcess p_;
};

TEST_F(LoopbackRecording, WhatTheSpeakersPlayIsRecordedWithSilenceBeforeItAsLongAsTheClockRan)
{
    if (WineMajor() < 10) GTEST_SKIP() << "this Wine offers no loopback capture";
    constexpr int kSeconds = 6;
    SetRecorderDword(L"RecStopTime", kSeconds);
    ASSERT_TRUE(StartRecording()) << "status: " << velto::WideToUtf8(StatusText(p_.window()));
    const DWORD started = ::GetTickCount();
    EXPECT_TRUE(WaitForStatusEnding(velto::kSourceLoopbackText, 5000))
        << "status: " << velto::WideToUtf8(StatusText(p_.window()));
    // Nothing plays for the first two seconds: the loopback stream delivers nothing then.
    ::Sleep(2000);
    TonePlayer tone(kToneHz, 8000.0, 30.0);
    ASSERT_TRUE(tone.ok());
    // The meter shows the tone arriving.
    EXPECT_TRUE(WaitUntil([&] { return ReadMeter(p_.window()).lit > 0; }, 4000))
        << "the level meter shows nothing";
    ASSERT_TRUE(WaitForCompletion(30000))
        << "status: " << velto::WideToUtf8(StatusText(p_.window()));
    // The auto-stop counts what reached the file: silence filled by the clock keeps it on time.
    const DWORD took = ::GetTickCount() - started;
    EXPECT_LT(took, (kSeconds + 4) * 1000u);

    const auto samples = DecodeToMono44100(file_);
    ASSERT_GT(samples.size(), 44100u * (kSeconds - 1));
    EXPECT_NEAR(samples.size() / 44100.0, kSeconds, 0.2);
    const std::vector<int16_t> start(samples.begin(), samples.begin() + 44100);
    EXPECT_LT(MeanAbs(start), 50.0) << "the first second should be silence";
    const std::vector<int16_t> end(samples.end() - 44100 * 2, samples.end() - 44100 / 4);
    EXPECT_GT(MeanAbs(end), 1000.0) << "the tone is missing";
    EXPECT_NEAR(MedianPitch(end, 44100), kToneHz, 5.0);
}

TEST_F(LoopbackRecording, WithoutLoopbackTheRecordingDeviceRecordsAndTheStatusLineSaysSo)
{
    if (WineMajor() >= 10) GTEST_SKIP() << "this Wine offers loopback capture";
    constexpr int kSeconds = 13;
    SetRecorderDword(L"RecStopTime", kSeconds);
    TonePlayer tone(kToneHz, 8000.0, 40.0);
    ASSERT_TRUE(tone.ok());
    ASSERT_TRUE(StartRecording()) << "status: " << velto::WideToUtf8(StatusText(p_.window()));
    EXPECT_TRUE(WaitForStatusEnding(velto::kSourceFallbackText, 5000))
        << "status: " << velto::WideToUtf8(StatusText(p_.window()));
    // The meter is drawn, and lit nowhere.
    EXPECT_TRUE(WaitUntil([&] { return ReadMeter(p_.window()).unlit > 0; }, 3000));
    EXPECT_EQ(ReadMeter(p_.window()).lit, 0);
    // The quiet device gives digital silence: after ten seconds the status line says so, once.
    EXPECT_TRUE(WaitUntil(
        [&] { return StartsWith(StatusText(p_.window()), velto::kSilentStartText); }, 20000))
        << "status: " << velto::WideToUtf8(StatusText(p_.window()));
    ASSERT_TRUE(WaitForCompletion(30000))
        << "status: " << velto::WideToUtf8(StatusText(p_.window()));
    const auto samples = DecodeToMono44100(file_);
    EXPECT_NEAR(samples.size() / 44100.0, kSeconds, 0.2);
    EXPECT_LT(MeanAbs(samples), 50.0) << "the speakers were heard without loopback";
}

}  // namespace
