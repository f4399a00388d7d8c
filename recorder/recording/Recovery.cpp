/*
 * Finishes a WAV, MP3 or WMA recording left unfinished on disk, choosing the handler by the file's
 * extension. RecoverInterruptedRecording opens the file with only read sharing and passes the
 * handle to RecoverWav, RecoverMp3 or RecoverWma. Each handler first checks for its own unfinished
 * marker and returns false without writing when the marker is absent. The WAV and MP3 handlers
 * patch header bytes in place and report the length those bytes now describe. RecoveryMessage
 * formats that length for the user.
 */
#include "recorder/recording/Recovery.h"

#include <cstring>
#include <cwctype>
#include <vector>

#include "common/FileAt.h"
#include "common/Text.h"
#include "common/win/Handles.h"
#include "outside/wmaudsdk/AsfRepair.h"

namespace velto {

namespace {

// The fact value a recording carries until it is finished; RecoverWav treats only a file holding
// it as interrupted.
constexpr uint32_t kUnfinishedFact = 0xFFFFFFFF;
// A WAV file the mmio functions can write ends before 2 GiB; a larger one is not ours.
constexpr uint64_t kLargestWav = 0x7FFFFFFF;

// Little-endian, as in RIFF headers: bytes 01 02 03 04 give 0x04030201.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

void PutBe32(uint8_t* p, uint32_t v)
{
    for (int i = 3; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

// A size that cannot be read counts as 0, which makes the WAV and MP3 size checks fail.
uint64_t FileSize(HANDLE file)
{
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

std::wstring LowerExtension(const std::wstring& path)
{
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    // Only a dot after the last separator counts, so "C:\rec.d\take" has no extension; "TAKE.WAV"
    // gives ".wav".
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
    std::wstring ext = path.substr(dot);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
    return ext;
}

// ---- MPEG audio layer III frames ----

struct MpegFrame {
    uint32_t bytes = 0;
    uint32_t samples = 0;
    uint32_t sampleRate = 0;
    uint32_t bitRate = 0;    // kbit/s
    uint32_t tagOffset = 0;  // where an Info/Xing tag begins inside the frame
};

// Decodes a four-byte layer III header; a bad sync, reserved version, free or bad bit rate, or
// reserved rate index gives false, which ends a scan.
bool ParseFrame(const uint8_t* h, MpegFrame& frame)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int version = (h[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (h[1] >> 1) & 3;    // 1: layer III
    if (version == 1 || layer != 1) return false;
    const int bitIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (bitIndex == 0 || bitIndex == 15 || rateIndex == 3) return false;
    static const uint16_t kV1Rates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                        112, 128, 160, 192, 224, 256, 320};
    static const uint16_t kV2Rates[] = {0,  8,  16, 24,  32,  40,  48, 56,
                                        64, 80, 96, 112, 128, 144, 160};
    static const uint32_t kSampleRates[] = {44100, 48000, 32000};
    const bool v1 = version == 3;
    frame.bitRate = v1 ? kV1Rates[bitIndex] : kV2Rates[bitIndex];
    // MPEG 2 halves the base rate and 2.5 quarters it: index 0 gives 44100, 22050 or 11025 Hz.
    frame.sampleRate = kSampleRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const uint32_t padding = (h[2] >> 1) & 1;
    frame.samples = v1 ? 1152 : 576;
    // Example: MPEG 1 at 128 kbit/s and 44100 Hz gives 144000 * 128 / 44100 = 417 bytes, or 418
    // with padding.
    frame.bytes = (v1 ? 144000 : 72000) * frame.bitRate / frame.sampleRate + padding;
    const bool mono = (h[3] >> 6) == 3;
    const uint32_t sideInfo = v1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const uint32_t crc = (h[1] & 1) ? 0 : 2;
    // Example: MPEG 1 stereo without CRC puts the tag at 4 + 0 + 32 = 36.
    frame.tagOffset = 4 + crc + sideInfo;
    // The tag needs 16 bytes after its offset: name, flags, frame count and byte count.
    return frame.bytes > frame.tagOffset + 16;
}

}  // namespace

// Accepts only a RIFF/WAVE file under 2 GiB whose fact chunk still holds the unfinished value. The
// bytes after the data chunk's header, trimmed to whole frames, become the new lengths.
bool RecoverWav(HANDLE file, uint64_t* milliseconds)
{
    const uint64_t size = FileSize(file);
    uint8_t riff[12];
    if (size > kLargestWav || !ReadAt(file, 0, riff, sizeof riff) ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    // The chunks before the samples: "fmt ", then "fact" still saying "unfinished", then "data".
    uint64_t at = 12;
    uint32_t bytesPerSecond = 0, frameBytes = 0;
    bool unfinished = false;
    uint64_t factAt = 0;
    for (;;) {
        uint8_t chunk[8];
        if (at + 8 > size || !ReadAt(file, at, chunk, sizeof chunk)) return false;
        const uint32_t length = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) break;
        if (length > 4096) return false;  // not a header chunk we write
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
            uint8_t format[16];
            if (!ReadAt(file, at + 8, format, sizeof format)) return false;
            bytesPerSecond = Le32(format + 8);
            frameBytes = uint32_t{format[12]} | uint32_t{format[13]} << 8;
        } else if (std::memcmp(chunk, "fact", 4) == 0 && length == 4) {
            uint8_t fact[4];
            if (!ReadAt(file, at + 8, fact, sizeof fact)) return false;
            unfinished = Le32(fact) == kUnfinishedFact;
            factAt = at + 8;
        }
        // A chunk of odd length is followed by one pad byte: a 17-byte chunk advances 8 + 17 + 1 =
        // 26.
        at += 8 + length + (length & 1);
    }
    // Without the fact marker the file was already finished; without the fmt values neither the
    // trim nor the duration can be computed.
    if (!unfinished || bytesPerSecond == 0 || frameBytes == 0) return false;
    const uint64_t dataStart = at + 8;
    if (frameBytes % 2) frameBytes *= 2;  // an even length needs no pad byte
    uint64_t data = size > dataStart ? size - dataStart : 0;
    // Example: 16-bit stereo has 4-byte frames, so 1,000,003 bytes on disk keep 1,000,000; a
    // 3-byte frame is trimmed in steps of 6.
    data -= data % frameBytes;

    uint8_t riffLength[4], dataLength[4], fact[4];
    PutLe32(riffLength, static_cast<uint32_t>(dataStart - 8 + data));
    PutLe32(dataLength, static_cast<uint32_t>(data));
    PutLe32(fact, 0);
    // Lengths first: should the fact value not be written, the file still plays.
    if (!WriteAt(file, 4, riffLength, 4) || !WriteAt(file, at + 4, dataLength, 4) ||
        !WriteAt(file, factAt, fact, 4))
        return false;
    *milliseconds = data * 1000 / bytesPerSecond;
    return true;
}

// Requires a first frame that is all zero after its header, as the tag frame is before it is
// filled. Counts the whole frames that follow and writes their totals into that frame's tag.
bool RecoverMp3(HANDLE file, uint64_t* milliseconds)
{
    const uint64_t size = FileSize(file);
    uint8_t first[4];
    MpegFrame tagFrame;
    if (!ReadAt(file, 0, first, sizeof first) || !ParseFrame(first, tagFrame) ||
        tagFrame.bytes > size)
        return false;
    // LAME's first frame holds nothing but its header until the tag is written at the end.
    std::vector<uint8_t> tag(tagFrame.bytes);
    if (!ReadAt(file, 0, tag.data(), static_cast<DWORD>(tag.size()))) return false;
    for (size_t i = 4; i < tag.size(); ++i)
        if (tag[i] != 0) return false;

    uint64_t at = tagFrame.bytes;
    uint32_t frames = 0;
    uint64_t samples = 0;
    bool constantRate = true;
    uint32_t rate = 0;
    for (;;) {
        uint8_t h[4];
        MpegFrame frame;
        // Scanning stops at the first frame that fails to parse, changes sample rate or runs past
        // the end; nothing after it is counted or removed.
        if (at + 4 > size || !ReadAt(file, at, h, sizeof h) || !ParseFrame(h, frame) ||
            frame.sampleRate != tagFrame.sampleRate || at + frame.bytes > size)
            break;  // the end, or a frame the program did not finish
        // A bit rate differing from the previous frame's marks the stream variable, which picks
        // "Xing" over "Info".
        if (rate && frame.bitRate != rate) constantRate = false;
        rate = frame.bitRate;
        ++frames;
        samples += frame.samples;
        at += frame.bytes;
    }
    // Example of the duration below: 1000 MPEG 1 frames at 44100 Hz are 1,152,000 samples,
    // reported as 26122 ms.
    if (frames == 0) return false;
    // The tag that LAME itself would write, without its own extension: the frame and byte
    // counts tell players the exact length.
    uint8_t* t = tag.data() + tagFrame.tagOffset;
    std::memcpy(t, constantRate ? "Info" : "Xing", 4);
    PutBe32(t + 4, 0x00000003);  // frames and bytes
    PutBe32(t + 8, frames);
    // The byte count is the end of the last whole frame, tag frame included; a partial frame after
    // it stays in the file.
    PutBe32(t + 12, static_cast<uint32_t>(at));
    if (!WriteAt(file, 0, tag.data(), static_cast<DWORD>(tag.size()))) return false;
    *milliseconds = samples * 1000 / tagFrame.sampleRate;
    return true;
}

bool RecoverWma(HANDLE file, uint64_t* milliseconds)
{
    if (!wmaudsdk::IsUnfinishedAsf(file)) return false;
    if (FAILED(wmaudsdk::FinishCutShortAsf(file))) return false;
    *milliseconds = wmaudsdk::AsfPlayMilliseconds(file);
    return true;
}

RecoveredFile RecoverInterruptedRecording(const std::wstring& path)
{
    RecoveredFile result;
    if (path.empty()) return result;
    const std::wstring ext = LowerExtension(path);
    // Any other extension, or none, leaves the file untouched and returns recovered as false.
    bool (*recover)(HANDLE, uint64_t*) = nullptr;
    if (ext == L".wav")
        recover = &RecoverWav;
    else if (ext == L".mp3")
        recover = &RecoverMp3;
    else if (ext == L".wma")
        recover = &RecoverWma;
    if (!recover) return result;
    // Nobody else may write it meanwhile; a file another program holds is left alone.
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return result;
    // Each handler writes the length only on success, so a failure leaves it at 0.
    result.recovered = recover(file.get(), &result.milliseconds);
    return result;
}

std::wstring RecoveryMessage(const std::wstring& path, uint64_t milliseconds)
{
    // Example: 3,725,000 ms is 3725 s, shown as 01:02:05; hours do not wrap, so 100 hours show as
    // 100.
    const uint64_t seconds = milliseconds / 1000;
    return FormatW(
        L"지난번 녹음이 끝나지 않은 채 프로그램이 종료되어 녹음 파일을 "
        L"복구하였습니다.\r\n\r\n%s\r\n\r\n녹음 길이 : %02u:%02u:%02u",
        path.c_str(), static_cast<unsigned>(seconds / 3600),
        static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
}

}  // namespace velto
