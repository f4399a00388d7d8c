// The loopback source against a fake output endpoint and a fake clock: the silence it fills
// for gaps (no packets, time-stamp gaps, silent packets), the conversion of a 6-channel float
// mix to the presets' PCM (pitch and length of real MP3 and WAV files), the device leaving or
// changing, and the fall-back to the recording device when loopback cannot open.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "common/Text.h"
#include "recorder/recording/Mp3Recorder.h"
#include "recorder/recording/Presets.h"
#include "recorder/recording/WaveWriter.h"
#include "tests/loopback/FakeEndpoint.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Tone.h"

using namespace velto;
using namespace velto::test;

namespace {

// Milliseconds times 10,000 give the fake clock's 100-ns units, so each RunUntil step moves the
// clock by exactly one poll.
constexpr int64_t kStep = CLoopbackSource::kPollMs * 10'000;

class CollectingSink : public PcmSink {
public:
    // The sink accepts every byte, counts the calls and remembers the largest single write, which
    // the gap test compares with kMostBytesPerWrite.
    HRESULT Write(DWORD length, const BYTE* bytes, DWORD* written) override
    {
        data.insert(data.end(), bytes, bytes + length);
        *written = length;
        ++writes;
        largest = std::max<DWORD>(largest, length);
        return S_OK;
    }
    std::vector<int16_t> Samples() const
    {
        // The bytes are read as 16-bit samples; an odd trailing byte is dropped.
        std::vector<int16_t> s(data.size() / 2);
        std::memcpy(s.data(), data.data(), s.size() * 2);
        return s;
    }
    std::vector<BYTE> data;
    int writes = 0;
    DWORD largest = 0;
};

// The recording device in loopback's place.
class StandInSource : public CaptureSource {
public:
    // This is a manual-reset event that nothing sets; Deliver writes nothing, so this source only
    // counts opens and closes.
    StandInSource() : ready_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    HRESULT Open(const WAVEFORMATEX& wanted) override
    {
        ++opens;
        // Adopting the wanted format is why the fallback test can expect the source's format to
        // equal what it asked for.
        format_ = wanted;
        return S_OK;
    }
    const WAVEFORMATEX& format() const override { return format_; }
    HRESULT Start() override { return S_OK; }
    HANDLE DataReady() const override { return ready_.get(); }
    HRESULT Deliver(PcmSink&, CaptureCursor&) override { return kCopyContinue; }
    void Close() override { ++closes; }
    int opens = 0;
    int closes = 0;

private:
    WAVEFORMATEX format_{};
    UniqueHandle ready_;
};

// One source over a fake endpoint, driven by hand: every step moves the clock on by one poll.
struct Rig {
    // The defaults are a 48 kHz, 6-channel float mix. The source takes ownership of the
    // FakeDevices, and devices keeps a raw pointer that stays valid as long as source lives.
    explicit Rig(int rate = 48000, int channels = 6, bool withFallback = false)
        : speakers(clock, L"{speakers}", rate, channels)
    {
        auto fake = std::make_unique<FakeDevices>(clock);
        devices = fake.get();
        devices->current = &speakers;
        std::unique_ptr<CaptureSource> standIn;
        if (withFallback) {
            auto s = std::make_unique<StandInSource>();
            fallback = s.get();
            standIn = std::move(s);
        }
        source = std::make_unique<CLoopbackSource>(std::move(fake), std::move(standIn));
    }
    ~Rig() { source->Close(); }

    HRESULT OpenAndStart(const WAVEFORMATEX& out)
    {
        HRESULT hr = source->Open(out);
        if (FAILED(hr)) return hr;
        // The start is taken after Open, so At() measures times from the moment capture starts.
        start = clock.now;
        return source->Start();
    }
    int64_t At(double seconds) const { return start + static_cast<int64_t>(seconds * kUnits); }
    // Runs until `seconds` after the start; stops at the first failure and returns it.
    HRESULT RunUntil(double seconds, PcmSink& sink)
    {
        // The loop steps only while a whole step still fits before the target, then delivers once
        // per step. Any result other than kCopyContinue, even a success code, stops the run.
        while (clock.now + kStep <= At(seconds)) {
            clock.now += kStep;
            const HRESULT hr = source->Deliver(sink, cursor);
            if (hr != kCopyContinue) return hr;
        }
        return S_OK;
    }

    // The clock is declared before speakers, so it already exists when speakers' constructor takes
    // it by reference.
    FakeClock clock;
    FakeEndpoint speakers;
    FakeDevices* devices = nullptr;
    StandInSource* fallback = nullptr;
    std::unique_ptr<CLoopbackSource> source;
    CaptureCursor cursor;
    int64_t start = 0;
};

std::vector<int16_t> Slice(const std::vector<int16_t>& mono, int rate, double from, double to)
{
    // Both ends are clamped to the vector, so a range past the end yields a shorter or empty
    // slice.
    const size_t a = std::min(mono.size(), static_cast<size_t>(from * rate));
    const size_t b = std::min(mono.size(), static_cast<size_t>(to * rate));
    return std::vector<int16_t>(mono.begin() + a, mono.begin() + b);
}

double Seconds(const std::vector<int16_t>& interleaved, int rate, int channels)
{
    // Whole frames are divided by the rate; for example, 529200 stereo samples at 44100 Hz make
    // 6.0 s.
    return static_cast<double>(interleaved.size() / channels) / rate;
}

std::string ReadAll(const std::wstring& path)
{
    // A missing file reads as an empty string.
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The samples of a WAV file's data chunk.
std::vector<int16_t> WavSamples(const std::wstring& path)
{
    const std::string file = ReadAll(path);
    // The first "data" anywhere in the file is taken. Its length is capped by the bytes that
    // follow it, so a truncated file yields what is there.
    const size_t at = file.find("data");
    if (at == std::string::npos || at + 8 > file.size()) return {};
    uint32_t length = 0;
    std::memcpy(&length, file.data() + at + 4, 4);
    length = std::min<uint32_t>(length, static_cast<uint32_t>(file.size() - at - 8));
    std::vector<int16_t> s(length / 2);
    std::memcpy(s.data(), file.data() + at + 8, s.size() * 2);
    return s;
}

// A file decoded by the Linux side's ffmpeg to 16-bit PCM.
std::vector<int16_t> Decoded(const std::wstring& path, const std::wstring& raw)
{
    // If ffmpeg fails, the result is empty. The raw output keeps the decoded channel count,
    // interleaved.
    if (!RunUnixShell("ffmpeg -v error -y -i '" + UnixPath(path) +
                          "' -f s16le -acodec pcm_s16le '" + UnixPath(raw) + "'",
                      60000))
        return {};
    const std::string bytes = ReadAll(raw);
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// What the recordings below hold: 1 s of nothing playing, 3 s of a 1 kHz tone, then nothing
// again until 6 s on the clock.
void CheckToneRecording(const std::vector<int16_t>& pcm, int rate, int channels, double slack,
                        int silenceCeiling)
{
    // The recording lasts what the clock says (less the hold-back for packets on their way).
    EXPECT_NEAR(Seconds(pcm, rate, channels), 6.0 - CLoopbackSource::kHoldBack / double(kUnits),
                slack);
    const auto left = Channel(pcm, channels, 0);
    // The slice from 1.2 to 3.8 s stays clear of the tone's edges at 1 s and 4 s.
    const auto tone = Slice(left, rate, 1.2, 3.8);
    EXPECT_NEAR(EstimateFrequency(tone, rate), 1000.0, 10.0);
    EXPECT_GT(MeanAbs(tone), 1000.0);
    EXPECT_EQ(CountDiscontinuities(tone, rate, 1000.0, 0.1), 0);
    // The tone begins where the clock put it, after a second of filled silence.
    EXPECT_NEAR(FirstLoudSample(left, 1000) / double(rate), 1.0, slack);
    // The silence checks also leave 0.1 to 0.2 s clear of each edge.
    EXPECT_LE(MeanAbs(Slice(left, rate, 0.1, 0.9)), silenceCeiling);
    EXPECT_LE(MeanAbs(Slice(left, rate, 4.2, 5.8)), silenceCeiling);
}

TEST(LoopbackSourceConversion, SixChannelFloatMixBecomesA22050HzMonoWavFileOfTheRightPitchAndLength)
{
    TempFolder folder(L"loopback_wav");
    const std::wstring path = folder.File(L"tone.wav");
    Rig rig;
    const WAVEFORMATEX out = MakePcmFormat(1, 22050);
    ASSERT_EQ(rig.OpenAndStart(out), S_OK);
    EXPECT_EQ(rig.source->kind(), CaptureKind::Loopback);
    // Initialize keeps the stream flags, so this shows the source asked the endpoint for a
    // loopback stream.
    EXPECT_TRUE(rig.speakers.streamFlags & AUDCLNT_STREAMFLAGS_LOOPBACK);
    CWaveWriter writer;
    ASSERT_EQ(writer.Create(path, rig.source->format()), S_OK);
    rig.speakers.Play(rig.At(1.0), 3.0, 1000.0, 0.25);
    ASSERT_EQ(rig.RunUntil(6.0, writer), S_OK);
    writer.Finish(0);
    // The WAV holds the converted PCM unchanged, so the silence ceiling is exactly zero and the
    // slack is tight.
    CheckToneRecording(WavSamples(path), 22050, 1, 0.02, 0);
}

TEST(LoopbackSourceConversion,
     SixChannelFloatMixBecomesA44100HzStereoMp3FileOfTheRightPitchAndLength)
{
    TempFolder folder(L"loopback_mp3");
    const std::wstring path = folder.File(L"tone.mp3");
    Rig rig;
    ASSERT_EQ(rig.OpenAndStart(MakePcmFormat(2, 44100)), S_OK);
    lame::EntryPoints lame;
    CMp3Step step(lame, L"", 128);
    const CReporter reporter(nullptr);
    ASSERT_TRUE(step.Begin(path, rig.source->format(), reporter));
    rig.speakers.Play(rig.At(1.0), 3.0, 1000.0, 0.25);
    ASSERT_EQ(rig.RunUntil(6.0, step), S_OK);
    // The end of capture is signalled before Finish, and the file is decoded only after both.
    step.EndOfCapture(false, reporter);
    step.Finish();
    const auto pcm = Decoded(path, folder.File(L"tone.raw"));
    ASSERT_FALSE(pcm.empty()) << "ffmpeg could not decode the file";
    // One MP3 frame (1152 samples) either way, and the encoder's look-ahead.
    CheckToneRecording(pcm, 44100, 2, 0.05, 30);
}

TEST(LoopbackSourceGaps, SilentPacketsAndTimeStampGapsBecomeSilenceInTheirPlace)
{
    Rig rig;
    ASSERT_EQ(rig.OpenAndStart(MakePcmFormat(2, 48000)), S_OK);
    // The timeline is: tone from 0.5 to 1.5 s, silent-flagged packets to 1.7, tone to 2.7, then a
    // device-position jump and tone from 3.0 to 4.0.
    rig.speakers.Play(rig.At(0.5), 1.0, 1000.0, 0.25);
    // Full-scale data in packets marked silent: it must not be heard.
    rig.speakers.Play(rig.At(1.5), 0.2, 1000.0, 1.0, 10, AUDCLNT_BUFFERFLAGS_SILENT);
    rig.speakers.Play(rig.At(1.7), 1.0, 1000.0, 0.25);
    // The device lost 0.3 s and says so.
    rig.speakers.Play(rig.At(3.0), 1.0, 1000.0, 0.25, 10, AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY,
                      48000 * 3 / 10);
    CollectingSink sink;
    ASSERT_EQ(rig.RunUntil(5.0, sink), S_OK);
    // Never more than one MP3 block at once.
    EXPECT_LE(sink.largest, CLoopbackSource::kMostBytesPerWrite);

    const auto pcm = sink.Samples();
    // A 5 s run gives 4.9 s, the same 0.1 s shortfall as the 12 s run below.
    EXPECT_NEAR(Seconds(pcm, 48000, 2), 4.9, 0.01);
    const auto left = Channel(pcm, 2, 0);
    struct Stretch {
        double from, to;
        bool tone;
    };
    // Each stretch keeps 20 to 50 ms away from a boundary in the timeline above.
    for (const Stretch s : {Stretch{0.02, 0.48, false},
                            {0.55, 1.45, true},
                            {1.52, 1.68, false},
                            {1.75, 2.65, true},
                            {2.72, 2.98, false},
                            {3.05, 3.95, true},
                            {4.02, 4.88, false}}) {
        SCOPED_TRACE(FormatW(L"%.2f..%.2f s", s.from, s.to).c_str());
        const auto part = Slice(left, 48000, s.from, s.to);
        if (s.tone) {
            EXPECT_NEAR(EstimateFrequency(part, 48000), 1000.0, 10.0);
            EXPECT_GT(MeanAbs(part), 1000.0);
        } else {
            // Filled silence and silent-flagged packets must both come out as exact zeros, even
            // though the flagged packets held full-scale data.
            EXPECT_EQ(MeanAbs(part), 0.0);
        }
    }
}

TEST(LoopbackSourceGaps, NothingPlayingStillRecordsAsLongAsTheClockRuns)
{
    // The mix is already 44.1 kHz stereo, and no packet is ever queued.
    Rig rig(44100, 2);
    ASSERT_EQ(rig.OpenAndStart(MakePcmFormat(2, 44100)), S_OK);
    CollectingSink sink;
    ASSERT_EQ(rig.RunUntil(12.0, sink), S_OK);
    const auto pcm = sink.Samples();
    EXPECT_NEAR(Seconds(pcm, 44100, 2), 11.9, 0.01);
    EXPECT_EQ(MeanAbs(pcm), 0.0);
}

TEST(LoopbackSourceDevice, ARemovedDeviceWithNoOtherEndsTheRecordingWithItsSoundKept)
{
    Rig rig;
    ASSERT_EQ(rig.OpenAndStart(MakePcmFormat(2, 44100)), S_OK);
    rig.speakers.Play(rig.At(0.0), 1.0, 1000.0, 0.25);
    CollectingSink sink;
    ASSERT_EQ(rig.RunUntil(1.5, sink), S_OK);
    rig.speakers.lost = true;
    // With no default left, re-activation fails with ERROR_NOT_FOUND, so the source cannot
    // recover.
    rig.devices->current = nullptr;
    const HRESULT hr = rig.RunUntil(3.0, sink);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_NE(rig.source->CaptureFailureText(), nullptr);
    // Everything up to the loss reached the sink, and nothing after it does.
    const double kept = Seconds(sink.Samples(), 44100, 2);
    // The bounds leave room around the 1.5 s run's length.
    EXPECT_GT(kept, 1.3);
    EXPECT_LT(kept, 1.6);
    // The failure sticks: delivering again still fails.
    EXPECT_TRUE(FAILED(rig.source->Deliver(sink, rig.cursor)));
}

TEST(LoopbackSourceDevice, AStreamThatDoesNotStartEndsTheRecordingAtTheFirstDelivery)
{
    Rig rig;
    // Open still succeeds; the refused Start only shows at the first delivery.
    rig.speakers.startResult = AUDCLNT_E_DEVICE_IN_USE;
    ASSERT_EQ(rig.OpenAndStart(MakePcmFormat(2, 44100)), S_OK);
    CollectingSink sink;
    EXPECT_TRUE(FAILED(rig.RunUntil(1.0, sink)));
    EXPECT_NE(rig.source->CaptureFailureText(), nullptr);
    EXPECT_TRUE(sink.data.empty());
}

TEST(LoopbackSourceDevice, FollowsTheNewDefaultWhenTheDeviceGoesOrTheDefaultChanges)
{
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "device removed" : "default switched");
        Rig rig;
        // The new device has a different mix (44.1 kHz stereo) from the speakers (48 kHz, 6
        // channels).
        FakeEndpoint headphones(rig.clock, L"{headphones}", 44100, 2);
        ASSERT_EQ(rig.OpenAndStart(MakePcmFormat(2, 44100)), S_OK);
        rig.speakers.Play(rig.At(0.0), 1.0, 1000.0, 0.25);
        CollectingSink sink;
        ASSERT_EQ(rig.RunUntil(1.2, sink), S_OK);
        // If removed is false, the old device keeps working and only the default moves.
        rig.speakers.lost = removed;
        rig.devices->current = &headphones;
        headphones.Play(rig.At(2.5), 1.0, 1000.0, 0.25);
        ASSERT_EQ(rig.RunUntil(4.0, sink), S_OK);
        // There are two activations: the one at Open and one after the change.
        EXPECT_EQ(rig.devices->activations, 2);
        EXPECT_TRUE(headphones.started);

        const auto pcm = sink.Samples();
        EXPECT_NEAR(Seconds(pcm, 44100, 2), 3.9, 0.02);
        const auto left = Channel(pcm, 2, 0);
        EXPECT_NEAR(EstimateFrequency(Slice(left, 44100, 2.6, 3.4), 44100), 1000.0, 10.0);
        // Between the switch and the headphones' tone, the source fills exact silence.
        EXPECT_EQ(MeanAbs(Slice(left, 44100, 2.3, 2.45)), 0.0);
    }
}

TEST(LoopbackSourceFallback, RecordsTheRecordingDeviceWhenLoopbackCannotOpen)
{
    struct Case {
        const char* name;
        HRESULT service;
        HRESULT initialize;
        int bits;  // of the mix format
        bool device;
    };
    const HRESULT kWrongEndpoint = static_cast<HRESULT>(0x88890003);
    // Each case makes loopback fail at a different step: GetService, Initialize, the mix format,
    // or finding a default.
    for (const Case& c : {Case{"capture service refused (Wine 8)", kWrongEndpoint, S_OK, 32, true},
                          Case{"initialize fails", S_OK, E_INVALIDARG, 32, true},
                          Case{"mix format the converter cannot take", S_OK, S_OK, 20, true},
                          Case{"no output device", S_OK, S_OK, 32, false}}) {
        SCOPED_TRACE(c.name);
        Rig rig(48000, 2, true);
        rig.speakers.serviceResult = c.service;
        rig.speakers.initializeResult = c.initialize;
        if (c.bits != 32)
            rig.speakers.mix = FakeEndpoint(rig.clock, L"{odd}", 48000, 2, false, c.bits).mix;
        if (!c.device) rig.devices->current = nullptr;
        const WAVEFORMATEX wanted = MakePcmFormat(2, 44100);
        ASSERT_EQ(rig.source->Open(wanted), S_OK);
        EXPECT_EQ(rig.fallback->opens, 1);
        EXPECT_EQ(rig.source->kind(), CaptureKind::RecordingDeviceInstead);
        EXPECT_TRUE(FAILED(rig.source->loopbackFailure()));
        // Only the refused-service case checks the exact code; the others check only that it
        // failed.
        if (c.service != S_OK) {
            EXPECT_EQ(rig.source->loopbackFailure(), kWrongEndpoint);
        }
        EXPECT_EQ(rig.source->DataReady(), rig.fallback->DataReady());
        EXPECT_EQ(std::memcmp(&rig.source->format(), &wanted, sizeof wanted), 0);
        EXPECT_FALSE(rig.speakers.started);
        rig.source->Close();
        EXPECT_EQ(rig.fallback->closes, 1);
    }
}

TEST(LoopbackSourceFallback, WithoutARecordingDeviceToFallBackOnOpenFails)
{
    Rig rig;
    rig.speakers.serviceResult = static_cast<HRESULT>(0x88890003);
    EXPECT_TRUE(FAILED(rig.source->Open(MakePcmFormat(2, 44100))));
}

}  // namespace
