// How much of the start of a play is heard, for bench/play-start. The file holds three
// one-second tones (440, 660 and 880 Hz); the script records the sink while this program
// plays it, then asks it how long the first tone was heard.
//   play_start_bench.exe play FILE        through Ravelplay.dll and our plug-ins (the recorder's
//                                         binding, from the program's folder), to the end; with
//                                         VELTO_PLAY_TRACE set, the output's times meanwhile
//   play_start_bench.exe bare FILE.wav    the same PCM straight to wave-out in 100 ms blocks,
//                                         all queued at once, waited for, closed
//   play_start_bench.exe heard RAW        of a 44.1 kHz stereo s16 capture: "first=" the
//                                         seconds the 440 Hz tone was heard, "second=" the
//                                         660 Hz one's (the middle of the play, for scale)
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/PcmWav.h"
#include "recorder/bindings/PlayerLibrary.h"

using namespace velto;

namespace {

std::vector<char> ReadFile(const wchar_t* path)
{
    std::vector<char> bytes;
    FILE* f = _wfopen(path, L"rb");
    if (!f) return bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

int Play(const wchar_t* file)
{
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    CPlayerLibrary player;
    if (!window || !player.Open(window)) return 1;
    if (!player.Play(file, 255, 0) || player.GetCurrentState() != 2) return 1;
    const DWORD start = ::GetTickCount();
    // VELTO_PLAY_TRACE set: the output's heard and written times every 20 ms of the first two
    // seconds, on standard error, to see where a start is lost.
    if (::GetEnvironmentVariableW(L"VELTO_PLAY_TRACE", nullptr, 0) > 0) {
        using IntFn = int(__cdecl*)();
        auto written = reinterpret_cast<IntFn>(::GetProcAddress(player.module(), "GetWrittenTime"));
        while (::GetTickCount() - start < 2000) {
            std::fprintf(stderr, "%5lu ms: output %5d written %5d\n", ::GetTickCount() - start,
                         player.GetOutputTime(), written ? written() : -1);
            ::Sleep(20);
        }
    }
    for (;;) {
        MSG m;
        if (::PeekMessageW(&m, window, WM_RAVELPLAY_END, WM_RAVELPLAY_END, PM_REMOVE)) break;
        if (::GetTickCount() - start > 20000) return 1;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    player.Unload();
    ::DestroyWindow(window);
    return 0;
}

int Bare(const wchar_t* path)
{
    std::vector<char> file = ReadFile(path);
    PcmWav wav;
    if (!FindPcm(file, &wav)) return 1;
    WAVEFORMATEX format = wav.format;
    const size_t data = wav.data, dataBytes = wav.dataBytes;
    HWAVEOUT device = nullptr;
    if (::waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return 1;
    const size_t block = format.nAvgBytesPerSec / 10;
    std::vector<WAVEHDR> headers((dataBytes + block - 1) / block);
    for (size_t i = 0; i < headers.size(); ++i) {
        headers[i].lpData = file.data() + data + i * block;
        headers[i].dwBufferLength = static_cast<DWORD>(std::min(block, dataBytes - i * block));
        ::waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
        ::waveOutWrite(device, &headers[i], sizeof(WAVEHDR));
    }
    while (!(headers.back().dwFlags & WHDR_DONE)) ::Sleep(20);
    ::Sleep(200);  // the sound system's last moments
    for (WAVEHDR& h : headers) ::waveOutUnprepareHeader(device, &h, sizeof(WAVEHDR));
    ::waveOutClose(device);
    return 0;
}

// Frequency of a stretch from its rising zero crossings; 0 when it is too quiet to tell.
double Frequency(const int16_t* left, size_t frames, int rate)
{
    double energy = 0;
    for (size_t i = 0; i < frames; ++i) energy += std::fabs(static_cast<double>(left[i]));
    if (energy / frames < 500) return 0;
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < frames; ++i) {
        if (left[i - 1] < 0 && left[i] >= 0) {
            const double at = (i - 1) + static_cast<double>(-left[i - 1]) / (left[i] - left[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings >= 2 ? (crossings - 1) * rate / (last - first) : 0;
}

int Heard(const wchar_t* path)
{
    const std::vector<char> bytes = ReadFile(path);
    const size_t frames = bytes.size() / 4;
    std::vector<int16_t> left(frames);
    for (size_t i = 0; i < frames; ++i) std::memcpy(&left[i], bytes.data() + i * 4, 2);
    // 20 ms windows: 8.8 periods of the lowest tone, so a window is one tone or a boundary.
    const int rate = 44100;
    const size_t window = rate / 50;
    int first = 0, second = 0;
    for (size_t at = 0; at + window <= frames; at += window) {
        const double f = Frequency(left.data() + at, window, rate);
        if (std::fabs(f - 440) < 15) ++first;
        if (std::fabs(f - 660) < 15) ++second;
    }
    std::printf("first=%.2f\nsecond=%.2f\n", first * 0.02, second * 0.02);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) return 2;
    const std::wstring mode = argv[1];
    if (mode == L"play") return Play(argv[2]);
    if (mode == L"bare") return Bare(argv[2]);
    if (mode == L"heard") return Heard(argv[2]);
    return 2;
}
