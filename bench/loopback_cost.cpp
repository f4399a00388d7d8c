// What loopback recording adds: the CPU time of converting a minute of the output device's mix
// (48000 Hz 32-bit float, 6 and 2 channels) to the presets' PCM with the recorder's converter,
// beside the MP3 encoder's time for the same minute (lame_enc.dll, 128 kbit/s); and the level
// meter's cost for a minute of recording: the worker's tap over the PCM and the window's 1200
// meter ticks (50 ms each) with their drawing. Prints key=value lines; CPU seconds are medians.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <ks.h>
#include <ksmedia.h>

#include "bench/CpuTime.h"
#include "recorder/recording/InputLevel.h"
#include "recorder/recording/LameBinding.h"
#include "recorder/recording/MixConverter.h"
#include "recorder/recording/Presets.h"
#include "recorder/ui/InputMeter.h"
#include "recorder/ui/SkinLayout.h"

using namespace velto;

namespace {

constexpr int kSeconds = 60;
constexpr double kPi = 3.14159265358979323846;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds per run of `work`: the median of `rounds`, each timing `repeats` runs (Wine counts
// thread time in 10 ms steps, so one minute of light work alone would read 0 or 10 ms).
double Timed(int rounds, const std::function<void()>& work, int repeats = 10)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = bench::ThreadCpuSeconds();
        for (int r = 0; r < repeats; ++r) work();
        times.push_back((bench::ThreadCpuSeconds() - start) / repeats);
    }
    return Median(times);
}

WAVEFORMATEXTENSIBLE FloatMix(int rate, int channels)
{
    WAVEFORMATEXTENSIBLE x{};
    x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    x.Format.nChannels = static_cast<WORD>(channels);
    x.Format.nSamplesPerSec = static_cast<DWORD>(rate);
    x.Format.wBitsPerSample = 32;
    x.Format.nBlockAlign = static_cast<WORD>(channels * 4);
    x.Format.nAvgBytesPerSec = x.Format.nBlockAlign * x.Format.nSamplesPerSec;
    x.Format.cbSize = 22;
    x.Samples.wValidBitsPerSample = 32;
    x.dwChannelMask = channels == 6 ? KSAUDIO_SPEAKER_5POINT1 : KSAUDIO_SPEAKER_STEREO;
    x.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    return x;
}

// A minute of mix: a 1 kHz tone with a little of a second one, so no channel is trivial.
std::vector<float> MixMinute(int rate, int channels)
{
    std::vector<float> v(size_t(rate) * kSeconds * channels);
    for (size_t i = 0; i < v.size() / channels; ++i)
        for (int c = 0; c < channels; ++c)
            v[i * channels + c] =
                static_cast<float>(0.3 * std::sin(2 * kPi * 1000.0 * i / rate) +
                                   0.05 * std::sin(2 * kPi * 345.0 * (c + 1) * i / rate));
    return v;
}

// Converts the minute in 10 ms packets, as the device hands it over; returns the PCM bytes.
size_t ConvertMinute(const std::vector<float>& mix, const WAVEFORMATEXTENSIBLE& format,
                     const WAVEFORMATEX& out, bool silence)
{
    CMixConverter converter;
    if (!converter.Open(format.Format, out)) return 0;
    const uint32_t packet = format.Format.nSamplesPerSec / 100;
    const size_t frames = mix.size() / format.Format.nChannels;
    std::vector<BYTE> pcm;
    size_t total = 0;
    for (size_t at = 0; at < frames; at += packet) {
        pcm.clear();
        const auto* data = reinterpret_cast<const BYTE*>(mix.data() + at * format.Format.nChannels);
        converter.Convert(silence ? nullptr : data, packet, pcm);
        total += pcm.size();
    }
    return total;
}

std::vector<int16_t> PcmMinute(int rate)
{
    std::vector<int16_t> v(size_t(rate) * kSeconds * 2);
    for (size_t i = 0; i < v.size() / 2; ++i)
        v[2 * i] = v[2 * i + 1] =
            static_cast<int16_t>(9000 * std::sin(2 * kPi * 1000.0 * i / rate));
    return v;
}

double LameMinute(const std::vector<int16_t>& pcm, int rounds)
{
    HMODULE module = ::LoadLibraryW(L"lame_enc.dll");
    lame::EntryPoints lame;
    if (!module || !lame.Load(module)) return -1;
    const double t = Timed(
        rounds,
        [&] {
            lame::Config config = lame::MakeConfig(44100, 128);
            DWORD samples = 0, bytes = 0;
            lame::HBE_STREAM stream{};
            if (lame.beInitStream(&config, &samples, &bytes, &stream) != 0) return;
            std::vector<BYTE> out(16384);
            for (size_t at = 0; at + 8192 <= pcm.size(); at += 8192) {
                DWORD made = 0;
                lame.beEncodeChunk(stream, 8192, const_cast<SHORT*>(pcm.data() + at), out.data(),
                                   &made);
            }
            DWORD made = 0;
            lame.beDeinitStream(stream, out.data(), &made);
            lame.beCloseStream(stream);
        },
        3);
    ::FreeLibrary(module);
    return t;
}

class NullSink : public PcmSink {
public:
    HRESULT Write(DWORD length, const BYTE*, DWORD* written) override
    {
        *written = length;
        return S_OK;
    }
};

// The window's side of a minute: 1200 ticks, each taking the peaks, moving the meter on and,
// when a segment changed, drawing it into a back buffer and copying it to a shown window.
double MeterWindowMinute(int rounds, int* redraws)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VeltoMeterBench";
    ::RegisterClassW(&wc);
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"meter", WS_POPUP | WS_VISIBLE, 0, 0,
                                    skin::kFaceWidth, skin::kFaceHeight, nullptr, nullptr,
                                    wc.hInstance, nullptr);
    HDC windowDc = ::GetDC(window);
    HDC back = ::CreateCompatibleDC(windowDc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(windowDc, skin::kFaceWidth, skin::kFaceHeight);
    HGDIOBJ old = ::SelectObject(back, bitmap);
    const auto& a = skin::kMeterArea;
    const double t = Timed(rounds, [&] {
        MeterChannel meters[2];
        *redraws = 0;
        for (int tick = 0; tick < kSeconds * 20; ++tick) {
            // Speech-like: loud and quiet stretches of a few ticks each.
            const int peak = (tick / 7) % 3 == 0 ? 2000 : 14000 + (tick % 5) * 3000;
            g_inputPeak[0] = peak;
            g_inputPeak[1] = peak / 2;
            const int peaks[2] = {TakeInputPeak(0), TakeInputPeak(1)};
            if (!AdvanceInputMeter(meters, peaks)) continue;
            ++*redraws;
            DrawInputMeter(back, meters);
            ::BitBlt(windowDc, a.x, a.y, a.w, a.h, back, a.x, a.y, SRCCOPY);
        }
        ::GdiFlush();
    });
    ::SelectObject(back, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(back);
    ::ReleaseDC(window, windowDc);
    ::DestroyWindow(window);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto six = FloatMix(48000, 6);
    const auto two = FloatMix(48000, 2);
    const auto mix6 = MixMinute(48000, 6);
    const auto mix2 = MixMinute(48000, 2);
    const WAVEFORMATEX mp3 = MakePcmFormat(2, 44100);
    const WAVEFORMATEX wav = MakePcmFormat(1, 22050);
    size_t bytes = 0;
    const double sixToMp3 = Timed(rounds, [&] { bytes = ConvertMinute(mix6, six, mp3, false); });
    const double twoToMp3 = Timed(rounds, [&] { ConvertMinute(mix2, two, mp3, false); });
    const double sixToWav = Timed(rounds, [&] { ConvertMinute(mix6, six, wav, false); });
    const double silence = Timed(rounds, [&] { ConvertMinute(mix6, six, mp3, true); });
    const double twoSame =
        Timed(rounds, [&] { ConvertMinute(mix2, two, MakePcmFormat(2, 48000), false); });

    const auto pcm = PcmMinute(44100);
    const double lame = LameMinute(pcm, rounds);
    const CReporter reporter(nullptr);
    NullSink sink;
    const double tap = Timed(rounds, [&] {
        CLevelTap t(sink, mp3, reporter);
        DWORD written = 0;
        for (size_t at = 0; at + 8192 <= pcm.size(); at += 8192)
            t.Write(16384, reinterpret_cast<const BYTE*>(pcm.data() + at), &written);
    });
    int redraws = 0;
    const double window = MeterWindowMinute(rounds, &redraws);

    std::printf("rounds=%d\nconverted_bytes=%zu\n", rounds, bytes);
    std::printf(
        "six_to_mp3=%.5f\ntwo_to_mp3=%.5f\nsix_to_wav=%.5f\nsilence=%.5f\ntwo_same_rate=%.5f\n",
        sixToMp3, twoToMp3, sixToWav, silence, twoSame);
    std::printf("lame=%.5f\ntap=%.5f\nmeter_window=%.5f\nmeter_redraws=%d\n", lame, tap, window,
                redraws);
    return 0;
}
