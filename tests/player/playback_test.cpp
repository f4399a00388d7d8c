// End to end with the real components: tone files made by Linux's sox and ffmpeg, played
// through the recorder's binding, Ravelplay.dll, our input plug-ins and out_wave.dll into the
// null sink, recorded from its monitor with parec, and measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ProgramFolder.h"
#include "recorder/bindings/PlayerLibrary.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/Tone.h"

using namespace velto;
using namespace velto::test;

namespace {

constexpr int kRate = 44100;
constexpr int kVolume = 100;  // what the recorder plays with
// sox's amplitude 0.5, then the output plug-in's volume; a sine's mean is 2/pi of its peak.
constexpr double kExpectedLevel = 0.5 * 32767.0 * kVolume / 255.0 * 2.0 / 3.14159265358979;

struct PlaybackCase {
    const char* name;
    const wchar_t* fileName;  // as the recorder would name it
    const char* encode;       // ffmpeg arguments from the tone WAV, or null to play it as is
    double tone;
    int seconds;
    int bitrate;  // kbit/s reported by the input plug-in
    int seekTo;   // ms, -1 for none; asked one second into the play
};

std::string Quote(const std::string& unixPath)
{
    return "'" + unixPath + "'";
}

std::wstring Widen(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<int16_t> ReadRaw(const std::wstring& path)
{
    std::vector<int16_t> samples;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return samples;
    int16_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 2, 4096, f)) > 0)
        samples.insert(samples.end(), buffer, buffer + n);
    std::fclose(f);
    return samples;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long LastLoudSample(const std::vector<int16_t>& samples, int threshold)
{
    for (size_t i = samples.size(); i-- > 0;)
        if (std::abs(static_cast<int>(samples[i])) > threshold) return static_cast<long>(i);
    return -1;
}

// Records the sink's monitor into a raw file until stopped (or for a minute at most).
class MonitorRecording {
public:
    explicit MonitorRecording(const std::wstring& path) : path_(path)
    {
        unixPath_ = UnixPath(path);
        // A short latency, and the play waits until the capture delivers: with parec's
        // defaults the monitor hands over its first samples late and in large pieces, and a
        // varying part of the start (up to a second) never reaches the file.
        const std::string command =
            "exec /usr/bin/timeout 60 /usr/bin/parec --latency-msec=20 "
            "--device=speakers.monitor --rate=44100 --channels=2 "
            "--format=s16le --raw > " +
            Quote(unixPath_);
        started_ =
            !unixPath_.empty() && StartUnixProgram(L"/bin/sh -c \"" + Widen(command) + L"\"");
        for (int i = 0; started_ && i < 100 && FileSize(path) == 0; ++i) ::Sleep(50);
        ::Sleep(300);
    }
    ~MonitorRecording() { Stop(); }
    bool ok() const { return started_; }
    std::vector<int16_t> Stop()
    {
        if (started_) {
            ::Sleep(300);  // the last sound reaches the monitor
            RunUnixShell("pkill -f '[p]arec --device=speakers.monitor' ; sleep 0.2", 5000);
            started_ = false;
        }
        return ReadRaw(path_);
    }

private:
    std::wstring path_;
    std::string unixPath_;
    bool started_ = false;
};

class Playback : public ::testing::TestWithParam<PlaybackCase> {};

TEST_P(Playback, PlaysTheToneAndReportsTheEnd)
{
    const PlaybackCase& c = GetParam();
    PluginFolder work;
    const std::wstring tone = work.path() + L"\\tone.wav";
    const std::string unixTone = UnixPath(tone);
    ASSERT_FALSE(unixTone.empty());
    char synth[200];
    std::snprintf(synth, sizeof synth, " synth %d sine %g vol 0.5", c.seconds, c.tone);
    ASSERT_TRUE(RunUnixShell("sox -n -r 44100 -c 2 -b 16 " + Quote(unixTone) + synth, 30000));
    const std::wstring file = work.path() + L"\\" + c.fileName;
    if (c.encode) {
        ASSERT_TRUE(RunUnixShell("ffmpeg -loglevel error -y -i " + Quote(unixTone) + " " +
                                     c.encode + " " + Quote(UnixPath(file)),
                                 60000));
    } else {
        ASSERT_TRUE(::MoveFileW(tone.c_str(), file.c_str()));  // a name only UTF-16 carries
    }
    ASSERT_TRUE(FileExists(file));

    MessageWindow window;
    CPlayerLibrary player;
    ASSERT_TRUE(player.Open(window.hwnd()));
    using SpectrumFn = int(__cdecl*)(int, SampleBlock*);
    using IntFn = int(__cdecl*)();
    auto spectrum =
        reinterpret_cast<SpectrumFn>(::GetProcAddress(player.module(), "SetSpectrumData"));
    auto bitrate = reinterpret_cast<IntFn>(::GetProcAddress(player.module(), "GetBitrate"));
    auto sampleRate = reinterpret_cast<IntFn>(::GetProcAddress(player.module(), "GetSampleRate"));
    auto channels = reinterpret_cast<IntFn>(::GetProcAddress(player.module(), "GetStereo"));
    auto pause = reinterpret_cast<IntFn>(::GetProcAddress(player.module(), "Pause"));
    ASSERT_TRUE(spectrum && bitrate && sampleRate && channels && pause);

    MonitorRecording recording(work.path() + L"\\monitor.raw");
    ASSERT_TRUE(recording.ok());
    ASSERT_TRUE(player.Play(file, kVolume, 0));
    const DWORD start = ::GetTickCount();
    ASSERT_EQ(player.GetCurrentState(), 2);  // Playing
    EXPECT_NEAR(player.GetCurrentTotalTime(), c.seconds * 1000, 60);

    const int expectedEnd = c.seconds * 1000;
    int timeAtOne = -1, timeAtTwo = -1;
    DWORD seekAt = 0, seekHeardAt = 0, endHeardAt = 0;
    bool spectrumSeen = false;
    DWORD pausedFor = 0;
    int mostHeard = -1;
    MSG end{};
    bool ended = false;
    while (!ended && ::GetTickCount() - start < static_cast<DWORD>(expectedEnd + 15000)) {
        ended = window.WaitFor(WM_RAVELPLAY_END, 20, &end);
        const DWORD now = ::GetTickCount() - start;
        const int heard = player.GetOutputTime();
        mostHeard = std::max(mostHeard, heard);
        if (timeAtOne < 0 && now >= 1000) timeAtOne = heard;
        if (timeAtTwo < 0 && now >= 2000) timeAtTwo = heard;
        if (!spectrumSeen && heard > 500) {
            SampleBlock block{};
            spectrum(heard, &block);
            spectrumSeen = block.length == 575;
        }
        if (c.seekTo >= 0 && seekAt == 0 && heard >= 1000) {
            player.SeekToPosition(c.seekTo);
            seekAt = now;
        }
        if (seekAt && !seekHeardAt && heard >= c.seekTo && heard < c.seekTo + 1000)
            seekHeardAt = now;
        if (seekHeardAt && !pausedFor && heard >= c.seekTo + 300) {
            // Pause through the whole chain: the heard time stands still, then goes on.
            const DWORD pausedAt = ::GetTickCount();
            pause();
            EXPECT_EQ(player.GetCurrentState(), 3);
            ::Sleep(200);
            const int still = player.GetOutputTime();
            ::Sleep(400);
            EXPECT_EQ(player.GetOutputTime(), still);
            pause();
            EXPECT_EQ(player.GetCurrentState(), 2);
            pausedFor = ::GetTickCount() - pausedAt;
        }
        if (!endHeardAt && heard >= expectedEnd - 100) endHeardAt = now;
    }
    const DWORD endAt = ::GetTickCount() - start;
    const std::vector<int16_t> samples = recording.Stop();

    ASSERT_TRUE(ended) << "no end-of-play message";
    EXPECT_EQ(end.wParam, 1u);
    EXPECT_EQ(player.GetCurrentState(), 1);  // Stopped
    ASSERT_NE(endHeardAt, 0u) << "the output time never reached the end: it reached " << mostHeard
                              << " ms of " << expectedEnd;
    EXPECT_LE(endAt - endHeardAt, 2500u) << "the end was noticed late";
    // The output time moves with the sound.
    EXPECT_GT(timeAtOne, 0);
    EXPECT_GT(timeAtTwo, timeAtOne + 300);
    if (c.seekTo >= 0) {
        ASSERT_NE(seekHeardAt, 0u) << "the output time never showed the new position";
        EXPECT_LE(seekHeardAt - seekAt, 2000u);
        EXPECT_NE(pausedFor, 0u) << "the pause was never tried";
    }
    EXPECT_TRUE(spectrumSeen) << "no visualisation data reached the host";
    EXPECT_EQ(bitrate(), c.bitrate);
    EXPECT_EQ(sampleRate(), 44);
    EXPECT_EQ(channels(), 2);

    // What the sink heard: the tone, at its pitch and level, and all of it but a glitch or two
    // on the way (a busy machine), so the tone is measured window by window.
    const std::vector<int16_t> left = Channel(samples, 2, 0);
    const long first = FirstLoudSample(left, 1000);
    const long last = LastLoudSample(left, 1000);
    ASSERT_GE(first, 0) << "nothing was heard";
    const double heardSeconds = static_cast<double>(last - first) / kRate;
    // With a seek: the second before it, then the rest from the new position.
    const double expectedSeconds =
        (c.seekTo < 0 ? c.seconds : 1.0 + c.seconds - c.seekTo / 1000.0) + pausedFor / 1000.0;
    EXPECT_GE(heardSeconds, expectedSeconds - 0.6);
    EXPECT_LE(heardSeconds, expectedSeconds + 0.5);
    std::vector<double> pitches, levels;
    for (long at = first; at + kRate / 10 <= last; at += kRate / 10) {
        const std::vector<int16_t> window(left.begin() + at, left.begin() + at + kRate / 10);
        pitches.push_back(EstimateFrequency(window, kRate));
        levels.push_back(MeanAbs(window));
    }
    EXPECT_NEAR(Median(pitches), c.tone, c.tone * 0.01);
    EXPECT_NEAR(Median(levels), kExpectedLevel, kExpectedLevel * 0.15);
    EXPECT_EQ(player.Unload(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Player, Playback,
    ::testing::Values(
        PlaybackCase{"WavWithAKoreanName", L"\uB179\uC74C 1.wav", nullptr, 440.0, 4, 1411, -1},
        PlaybackCase{"Mp3", L"recording.mp3", "-c:a libmp3lame -b:a 128k", 660.0, 4, 128, -1},
        PlaybackCase{"Wma", L"recording.wma", "-c:a wmav2 -b:a 128k", 550.0, 4, 128, -1},
        PlaybackCase{"Mp3SeekAndPause", L"LONGER.MP3", "-c:a libmp3lame -b:a 128k", 880.0, 8, 128,
                     5000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
