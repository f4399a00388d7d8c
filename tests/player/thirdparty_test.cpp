// Real third-party Winamp 2 input plug-ins, built from their public source into a cache outside
// the repository (tests/README.md), played through Ravelplay.dll and out_wave.dll into the null
// sink: the tone is heard, the length and the output time are right, a seek lands, and the end
// of the play is noticed. Formats our own plug-ins do not play, made by Debian's ffmpeg.
// Where the cache lacks a plug-in (a fresh machine cannot reach its source) its case skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ProgramFolder.h"
#include "common/Text.h"
#include "player/PluginRecord.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/Tone.h"

using namespace velto;
using namespace velto::test;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 4;
constexpr double kTone = 660.0;
constexpr int kSeekTo = 2500;  // ms, asked once a second has been heard

struct ThirdPartyCase {
    const char* name;
    const wchar_t* plugin;  // in the cache and in bin\fixtures\thirdparty
    const wchar_t* file;    // the test file's name
    const char* encode;     // ffmpeg's arguments from the tone WAV
};

// The library's exports this test uses, found by name as the recorder's binding finds them.
struct Library {
    HMODULE module = nullptr;
    int(__cdecl* initInputs)(intptr_t, const char*) = nullptr;
    int(__cdecl* initOutputs)(intptr_t, const char*) = nullptr;
    int(__cdecl* setOutput)(const char*) = nullptr;
    char(__cdecl* play)(const char*, int, int) = nullptr;
    char(__cdecl* stop)() = nullptr;
    int(__cdecl* seek)(int) = nullptr;
    int(__cdecl* totalTime)() = nullptr;
    int(__cdecl* outputTime)() = nullptr;
    int(__cdecl* state)() = nullptr;
    int(__cdecl* sampleRate)() = nullptr;
    int(__cdecl* stereo)() = nullptr;
    int(__cdecl* releaseInputs)() = nullptr;
    int(__cdecl* releaseOutputs)() = nullptr;

    template <typename F>
    void Find(F& f, const char* name)
    {
        f = reinterpret_cast<F>(::GetProcAddress(module, name));
    }
    bool Load()
    {
        module = ::LoadLibraryW((ProgramFolder() + L"Ravelplay.dll").c_str());
        if (!module) return false;
        Find(initInputs, "InitInputPlugins");
        Find(initOutputs, "InitOutputPlugins");
        Find(setOutput, "SetCurrentOutPlugin");
        Find(play, "Play");
        Find(stop, "Stop");
        Find(seek, "SeekToPosition");
        Find(totalTime, "GetCurrentTotalTime");
        Find(outputTime, "GetOutputTime");
        Find(state, "GetCurrentState");
        Find(sampleRate, "GetSampleRate");
        Find(stereo, "GetStereo");
        Find(releaseInputs, "ReleaseInputPlugins");
        Find(releaseOutputs, "ReleaseOutputPlugins");
        return initInputs && initOutputs && setOutput && play && stop && seek && totalTime &&
               outputTime && state && sampleRate && stereo && releaseInputs && releaseOutputs;
    }
    ~Library()
    {
        if (!module) return;
        if (releaseOutputs) releaseOutputs();
        if (releaseInputs) releaseInputs();
        ::FreeLibrary(module);
    }
};

std::string Quote(const std::string& unixPath)
{
    return "'" + unixPath + "'";
}

class ThirdParty : public ::testing::TestWithParam<ThirdPartyCase> {};

TEST_P(ThirdParty, PlaysSeeksAndEndsThroughTheLibrary)
{
    const ThirdPartyCase& c = GetParam();
    const std::wstring built = ProgramFolder() + L"fixtures\\thirdparty\\" + c.plugin;
    if (!FileExists(built))
        GTEST_SKIP() << WideToUtf8(c.plugin)
                     << " is not in the third-party plug-in cache " VELTO_THIRDPARTY_CACHE
                        " (it is built from its public source; tests/README.md says how)";

    PluginFolder work;
    const std::wstring tone = work.path() + L"\\tone.wav";
    const std::wstring file = work.path() + L"\\" + c.file;
    char synth[120];
    std::snprintf(synth, sizeof synth, " synth %d sine %g vol 0.5", kSeconds, kTone);
    ASSERT_TRUE(RunUnixShell("sox -n -r 44100 -c 2 -b 16 " + Quote(UnixPath(tone)) + synth, 30000));
    ASSERT_TRUE(RunUnixShell("ffmpeg -loglevel error -y -i " + Quote(UnixPath(tone)) + " " +
                                 c.encode + " " + Quote(UnixPath(file)),
                             60000));
    ASSERT_TRUE(FileExists(file));
    // The plug-in and our output, alone in a folder of their own.
    ASSERT_TRUE(::CopyFileW(built.c_str(), (work.path() + L"\\" + c.plugin).c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW((ProgramFolder() + L"Plugins\\out_wave.dll").c_str(),
                            (work.path() + L"\\out_wave.dll").c_str(), FALSE));

    MessageWindow window;
    Library lib;
    ASSERT_TRUE(lib.Load());
    const auto hwnd = reinterpret_cast<intptr_t>(window.hwnd());
    ASSERT_EQ(lib.initInputs(hwnd, work.ansi().c_str()), 1);
    ASSERT_EQ(lib.initOutputs(hwnd, work.ansi().c_str()), 1);
    lib.setOutput("out_wave.dll");

    SinkCapture heard(work.path() + L"\\heard.raw", kSeconds + 2);
    ASSERT_TRUE(heard.started());
    ASSERT_EQ(lib.play(WideToAnsi(file).c_str(), 255, 0), 1);
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(lib.state(), 2);  // Playing
    EXPECT_NEAR(lib.totalTime(), kSeconds * 1000, 60);

    DWORD seekAt = 0, seekShownAt = 0, endShownAt = 0;
    int mostHeard = -1, beforeSeek = -1;
    MSG end{};
    bool ended = false;
    while (!ended && ::GetTickCount() - start < kSeconds * 1000 + 15000) {
        ended = window.WaitFor(WM_RAVELPLAY_END, 20, &end);
        const DWORD now = ::GetTickCount() - start;
        const int ms = lib.outputTime();
        mostHeard = std::max(mostHeard, ms);
        if (!seekAt && ms >= 1000) {
            beforeSeek = ms;
            lib.seek(kSeekTo);
            seekAt = now;
        }
        if (seekAt && !seekShownAt && ms >= kSeekTo && ms < kSeekTo + 1000) seekShownAt = now;
        if (!endShownAt && ms >= kSeconds * 1000 - 100) endShownAt = now;
    }
    const DWORD endAt = ::GetTickCount() - start;
    const std::vector<int16_t> samples = heard.Wait(20000);

    ASSERT_TRUE(ended) << "no end-of-play message; the output time reached " << mostHeard;
    EXPECT_EQ(end.wParam, 1u);
    EXPECT_EQ(lib.state(), 1);  // Stopped
    ASSERT_NE(seekAt, 0u) << "the output time never reached a second";
    EXPECT_LT(beforeSeek, 1500);
    ASSERT_NE(seekShownAt, 0u) << "the output time never showed the new position";
    EXPECT_LE(seekShownAt - seekAt, 2000u);
    ASSERT_NE(endShownAt, 0u) << "the output time never reached the end: " << mostHeard;
    EXPECT_LE(endAt - endShownAt, 2500u) << "the end was noticed late";
    EXPECT_EQ(lib.sampleRate(), 44);
    EXPECT_EQ(lib.stereo(), 2);

    // The tone at its pitch (the capture is mono); about a second before the seek and 1.5 s
    // after it.
    const std::vector<int16_t>& left = samples;
    const long first = FirstLoudSample(left, 1000);
    ASSERT_GE(first, 0) << "nothing was heard";
    long last = first;
    for (size_t i = left.size(); i-- > static_cast<size_t>(first);)
        if (std::abs(static_cast<int>(left[i])) > 1000) {
            last = static_cast<long>(i);
            break;
        }
    const std::vector<int16_t> loud(left.begin() + first, left.begin() + last);
    EXPECT_NEAR(MedianPitch(loud, kRate), kTone, kTone * 0.01);
    const double seconds = static_cast<double>(last - first) / kRate;
    EXPECT_GE(seconds, 1.2);
    EXPECT_LE(seconds, 1.0 + (kSeconds * 1000 - kSeekTo) / 1000.0 + 0.7);
}

INSTANTIATE_TEST_SUITE_P(Player, ThirdParty,
                         ::testing::Values(
                             // WavPack's own Winamp plug-in (github.com/dbry/WavPack, winamp/).
                             ThirdPartyCase{"WavPack", L"in_wv.dll", L"tone.wv", "-c:a wavpack"},
                             // vgmstream's Winamp plug-in (github.com/vgmstream/vgmstream,
                             // winamp/): game formats, here CRI ADX.
                             ThirdPartyCase{"VgmstreamAdx", L"in_vgmstream.dll", L"tone.adx",
                                            "-c:a adpcm_adx"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
