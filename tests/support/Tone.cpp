/*
 * Makes and measures 16-bit tones and moves them through the sound system under Wine. MakeSine and
 * WriteWavFile build a WAV that TonePlayer plays with paplay, SinkCapture records the sink's
 * monitor with parec into a raw file, and DecodeToMono44100 converts a recording with ffmpeg.
 * Linux commands run through /bin/sh started by Wine; because Wine cannot wait for them,
 * RunUnixShell and SinkCapture poll for marker files that the shell touches. The measuring
 * functions take one channel of samples, as Channel extracts it.
 */
#include "tests/support/Tone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/FileBytes.h"
#include "tests/support/UiDriver.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

namespace velto::test {

std::vector<int16_t> MakeSine(int sampleRate, int channels, double frequency, double amplitude,
                              double seconds)
{
    // The frame count is truncated: 0.5 s at 44100 Hz gives 22050 frames, or 44100 samples in
    // stereo.
    const size_t frames = static_cast<size_t>(seconds * sampleRate);
    std::vector<int16_t> out(frames * static_cast<size_t>(channels));
    // Phase advance per frame: 1000 Hz at 44100 Hz gives about 0.1425 rad.
    const double step = 2.0 * kPi * frequency / sampleRate;
    for (size_t i = 0; i < frames; ++i) {
        auto v =
            static_cast<int16_t>(std::lround(amplitude * std::sin(step * static_cast<double>(i))));
        for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

std::vector<int16_t> Channel(const std::vector<int16_t>& interleaved, int channels, int which)
{
    std::vector<int16_t> out;
    out.reserve(interleaved.size() / channels);
    // Starts at the channel's offset and steps by the channel count, so in stereo which = 1 takes
    // samples 1, 3, 5 and so on.
    for (size_t i = static_cast<size_t>(which); i < interleaved.size(); i += channels)
        out.push_back(interleaved[i]);
    return out;
}

double MeanAbs(const std::vector<int16_t>& samples)
{
    if (samples.empty()) return 0;
    double sum = 0;
    // Widening to int before abs lets -32768 count as 32768.
    for (int16_t s : samples) sum += std::abs(static_cast<int>(s));
    return sum / static_cast<double>(samples.size());
}

double EstimateFrequency(const std::vector<int16_t>& samples, int sampleRate)
{
    double first = -1, last = -1;
    long crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        const double a = samples[i - 1], b = samples[i];
        if (a < 0 && b >= 0) {
            // The crossing is placed by linear interpolation: a = -100 at index 9 and b = 300 give
            // t = 9 + 100/400 = 9.25.
            const double t = static_cast<double>(i - 1) + (-a) / (b - a);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2 || last <= first) return 0;
    // There are crossings - 1 whole periods between the first crossing and the last: 11 crossings
    // at 9.25 and 450.25 give 10 × 44100 / 441 = 1000 Hz.
    return (crossings - 1) * sampleRate / (last - first);
}

int CountDiscontinuities(const std::vector<int16_t>& samples, int sampleRate, double frequency,
                         double tolerance)
{
    if (samples.size() < 3) return 0;
    // A pure sine obeys x[n] = 2cos(ω)x[n-1] - x[n-2], so k times the last sample minus the one
    // before predicts the next sample exactly, and a dropped or repeated block breaks the
    // prediction.
    const double k = 2.0 * std::cos(2.0 * kPi * frequency / sampleRate);
    double peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::fabs(static_cast<double>(s)));
    // A peak below 100 counts as silence, and no jumps are reported.
    if (peak < 100) return 0;
    // With tolerance 0.05 and peak 10000, an error above 502 counts.
    const double limit = tolerance * peak + 2.0;
    int count = 0;
    bool inJump = false;
    for (size_t i = 2; i < samples.size(); ++i) {
        const double predicted = k * samples[i - 1] - samples[i - 2];
        const bool bad = std::fabs(predicted - samples[i]) > limit;
        // Only the first bad sample of a run is counted; each prediction spans two earlier
        // samples, so one jump usually spoils several predictions in a row.
        if (bad && !inJump) ++count;
        inJump = bad;
    }
    return count;
}

long FirstLoudSample(const std::vector<int16_t>& samples, int threshold)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(static_cast<int>(samples[i])) > threshold) return static_cast<long>(i);
    return -1;
}

double MedianPitch(const std::vector<int16_t>& samples, int sampleRate)
{
    std::vector<double> periods;
    double last = -1;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double at = static_cast<double>(i - 1) +
                              static_cast<double>(-samples[i - 1]) / (samples[i] - samples[i - 1]);
            // Periods are measured between consecutive crossings, and size/2 picks the upper
            // median: sorted periods {44.1, 44.1, 88.2} give index 1, or 1000 Hz at 44100 Hz,
            // however long the one gap is.
            if (last >= 0) periods.push_back(at - last);
            last = at;
        }
    }
    if (periods.empty()) return 0;
    std::sort(periods.begin(), periods.end());
    return sampleRate / periods[periods.size() / 2];
}

SinkCapture::SinkCapture(const std::wstring& rawPath, int seconds)
    : raw_(rawPath), startedMarker_(rawPath + L".started"), done_(rawPath + L".done")
{
    ::DeleteFileW(startedMarker_.c_str());
    ::DeleteFileW(done_.c_str());
    const std::string raw = "'" + UnixPath(raw_) + "'";
    // The seconds count from the first samples on, not from the start of parec; a parec that
    // never delivers is ended after 20 s all the same.
    RunUnixShell(
        "(parec --device=speakers.monitor --format=s16le --rate=" + std::to_string(kSampleRate) +
            " --channels=1 --raw --latency-msec=50 > " + raw + " & p=$!; i=0; while [ ! -s " + raw +
            " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; touch '" +
            UnixPath(startedMarker_) + "'; sleep " + std::to_string(seconds) +
            "; kill $p; wait $p; touch '" + UnixPath(done_) + "') >/dev/null 2>&1 & :",
        10000);
    // The shell writes the started marker either at the first samples or after its 20 s limit, so
    // a true started_ alone does not prove samples arrived.
    started_ = WaitUntil(
        [&] { return ::GetFileAttributesW(startedMarker_.c_str()) != INVALID_FILE_ATTRIBUTES; },
        30000);
}

std::vector<int16_t> SinkCapture::Wait(DWORD timeoutMs)
{
    // On a time-out the vector is empty and both markers stay in place.
    if (!WaitUntil([&] { return ::GetFileAttributesW(done_.c_str()) != INVALID_FILE_ATTRIBUTES; },
                   timeoutMs))
        return {};
    const std::vector<uint8_t> bytes = ReadFileBytes(raw_);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    ::DeleteFileW(startedMarker_.c_str());
    ::DeleteFileW(done_.c_str());
    return samples;
}

bool WriteWavFile(const std::wstring& path, const std::vector<int16_t>& samples, int sampleRate,
                  int channels)
{
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts everything after its own 8-byte header: "WAVE", the 24-byte fmt chunk,
    // the 8-byte data header (36 in all) and the samples.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(sampleRate));
    // Byte rate and block align: 44100 Hz stereo gives 176400 bytes per second and 4 bytes per
    // frame.
    u32(static_cast<uint32_t>(sampleRate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    std::fwrite(samples.data(), 2, samples.size(), f);
    return std::fclose(f) == 0;
}

std::string UnixPath(const std::wstring& windowsPath)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    // Looked up at run time in kernel32, so this code links and runs where Wine's export is
    // absent; UnixPath then returns empty.
    auto toUnix = reinterpret_cast<ToUnix>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!toUnix) return {};
    char* p = toUnix(windowsPath.c_str());
    if (!p) return {};
    std::string out(p);
    ::HeapFree(::GetProcessHeap(), 0, p);
    return out;
}

bool StartUnixProgram(const std::wstring& commandLine)
{
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = commandLine;
    // With no application name, the first token of the line (such as /bin/sh) names the program;
    // both handles are closed at once because nothing waits on them.
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi))
        return false;
    if (pi.hThread) ::CloseHandle(pi.hThread);
    if (pi.hProcess) ::CloseHandle(pi.hProcess);
    return true;
}

bool RunUnixShell(const std::string& command, DWORD timeoutMs)
{
    // Wine cannot wait for a Linux process, so the command leaves a marker file when done.
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    static LONG counter = 0;
    // The process id and counter make each marker name distinct, so runs that overlap do not
    // finish each other's wait.
    std::wstring marker = std::wstring(temp) + L"velto-done-" +
                          std::to_wstring(::GetCurrentProcessId()) + L"-" +
                          std::to_wstring(::InterlockedIncrement(&counter));
    ::DeleteFileW(marker.c_str());
    // The marker's folder exists; its Linux path is the folder's plus the name.
    std::string folder = UnixPath(temp);
    if (folder.empty()) return false;
    if (folder.back() != '/') folder += '/';
    std::string unixMarker = folder + "velto-done-" + std::to_string(::GetCurrentProcessId()) +
                             "-" + std::to_string(counter);
    std::string script = command + "; touch '" + unixMarker + "'";
    std::wstring line = L"/bin/sh -c \"";
    for (char c : script) {
        // Double quotes and backslashes are escaped inside the double-quoted -c argument: echo "a"
        // becomes \"a\". Each byte is widened unchanged.
        if (c == '"' || c == '\\') line += L'\\';
        line += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    line += L"\"";
    if (!StartUnixProgram(line)) return false;
    const DWORD start = ::GetTickCount();
    // Polls every 20 ms; on a time-out the command may still be running, and its marker is left to
    // appear later.
    while (::GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(20);
    }
    ::DeleteFileW(marker.c_str());
    return true;
}

TonePlayer::TonePlayer(double frequency, double amplitude, double seconds, int sampleRate,
                       int channels)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    static LONG counter = 0;
    wavPath_ = std::wstring(temp) + L"velto-tone-" + std::to_wstring(::GetCurrentProcessId()) +
               L"-" + std::to_wstring(::InterlockedIncrement(&counter)) + L".wav";
    // When the file cannot be written, started_ stays false and ok() reports it.
    if (!WriteWavFile(wavPath_, MakeSine(sampleRate, channels, frequency, amplitude, seconds),
                      sampleRate, channels))
        return;
    unixPath_ = UnixPath(wavPath_);
    if (unixPath_.empty()) return;
    std::wstring cmd = L"/usr/bin/paplay --device=speakers \"";
    for (char c : unixPath_) cmd += static_cast<wchar_t>(static_cast<unsigned char>(c));
    cmd += L"\"";
    started_ = StartUnixProgram(cmd);
    if (started_) ::Sleep(150);  // the stream reaches the sink
}

TonePlayer::~TonePlayer()
{
    // "[p]aplay" matches paplay but not the shell running this line.
    if (started_)
        RunUnixShell("pkill -f '[p]aplay --device=speakers " + unixPath_ + "' ; sleep 0.1", 5000);
    // The WAV is removed whether or not playback started.
    if (!wavPath_.empty()) ::DeleteFileW(wavPath_.c_str());
}

std::vector<int16_t> DecodeToMono44100(const std::wstring& file)
{
    const std::wstring raw = file + L".raw";
    ::DeleteFileW(raw.c_str());
    // -y overwrites the output, and the result of RunUnixShell is not checked: a failure shows up
    // only as an empty vector.
    RunUnixShell("ffmpeg -v error -y -i '" + UnixPath(file) + "' -f s16le -ac 1 -ar 44100 '" +
                     UnixPath(raw) + "'",
                 60000);
    const std::vector<uint8_t> bytes = ReadFileBytes(raw);
    ::DeleteFileW(raw.c_str());
    std::vector<int16_t> samples(bytes.size() / 2);
    // The bytes are copied unchanged, which matches s16le on the little-endian x86 hosts that Wine
    // runs on.
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

}  // namespace velto::test
