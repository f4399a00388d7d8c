// The fmt and data chunks of a WAV file read whole, wherever they lie: for the benchmarks that
// write a file's PCM straight to wave-out.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

struct PcmWav {
    WAVEFORMATEX format{};
    size_t data = 0;  // offset of the samples
    size_t dataBytes = 0;
};

// False unless the file is PCM with a data chunk.
inline bool FindPcm(const std::vector<char>& file, PcmWav* wav)
{
    *wav = PcmWav{};
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t length;
        std::memcpy(&length, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && at + 8 + 16 <= file.size())
            std::memcpy(&wav->format, file.data() + at + 8, 16);
        if (std::memcmp(file.data() + at, "data", 4) == 0) {
            wav->data = at + 8;
            wav->dataBytes = std::min<size_t>(length, file.size() - wav->data);
            break;
        }
        at += 8 + static_cast<size_t>(length) + (length & 1);
    }
    return wav->data != 0 && wav->format.wFormatTag == WAVE_FORMAT_PCM;
}
