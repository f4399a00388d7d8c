// Turns what a sound device mixes (any sample format the audio engine uses, 1 to 8 channels,
// any rate) into the 16-bit PCM a recording asks for, with FFmpeg's resampler. Silence goes
// through the resampler too, so a gap never breaks its filter state.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <vector>

struct SwrContext;

namespace velto {

class CMixConverter {
public:
    CMixConverter() = default;
    ~CMixConverter();
    CMixConverter(const CMixConverter&) = delete;
    CMixConverter& operator=(const CMixConverter&) = delete;

    // `mix` may be WAVEFORMATEX or WAVEFORMATEXTENSIBLE (its cbSize says which); `out` is
    // 16-bit PCM. false when the mix format is one the resampler cannot take.
    bool Open(const WAVEFORMATEX& mix, const WAVEFORMATEX& out);
    void Close();
    bool isOpen() const { return swr_ != nullptr; }

    // Converts `frames` frames of `data` (null: that many frames of silence) and appends the
    // result to `out`. false on a resampler failure.
    bool Convert(const BYTE* data, uint32_t frames, std::vector<BYTE>& out);

    uint32_t inputFrameBytes() const { return inFrameBytes_; }

private:
    bool ConvertChunk(const BYTE* data, uint32_t frames, std::vector<BYTE>& out);

    SwrContext* swr_ = nullptr;
    uint32_t inFrameBytes_ = 0;
    uint32_t outFrameBytes_ = 0;
    bool packed24_ = false;      // 24-bit samples in 3 bytes: widened to 32 bits first
    std::vector<BYTE> widened_;  // scratch for packed 24-bit input
    std::vector<BYTE> silence_;  // one chunk of zero input frames
};

}  // namespace velto
