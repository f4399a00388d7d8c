// The input level a recording receives, for the meter on the main window's display, and the
// notice that a recording has heard nothing but digital silence since it began.
//
// Threads: the capture worker raises the peaks as blocks pass; the user-interface thread takes
// them (and so resets them) on its meter timer. Each peak is one atomic.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <atomic>
#include <cstdint>

#include "recorder/recording/CaptureEngine.h"

namespace velto {

// Highest sample magnitude (0..32768) per channel since the window last took it. A mono
// recording raises both.
extern std::atomic<int> g_inputPeak[2];
// The peak of `channel` (0 left, 1 right) since the last call, which resets it.
int TakeInputPeak(int channel);

// A recording that hears only zeros this long is told so once.
inline constexpr int kSilentStartSeconds = 10;

// Passes every block on to the step unchanged, noting its peaks and whether any sample of
// the first kSilentStartSeconds was not zero.
class CLevelTap : public PcmSink {
public:
    CLevelTap(PcmSink& next, const WAVEFORMATEX& format, const CReporter& reporter);
    HRESULT Write(DWORD length, const BYTE* bytes, DWORD* written) override;

private:
    void Measure(const BYTE* bytes, DWORD length);

    PcmSink& next_;
    const CReporter& reporter_;
    int channels_;
    bool sixteenBit_;
    uint64_t silentStartBytes_;
    uint64_t bytesSeen_ = 0;
    bool heard_ = false;
    bool told_ = false;
};

// The meter's reading on the window: a peak that falls back slowly and a hold mark that stays
// on the highest peak for a moment. Plain arithmetic, driven by the window's timer.
struct MeterChannel {
    int level = 0;  // 0..kMeterScale
    int hold = 0;
    int holdTicks = 0;
};
inline constexpr int kMeterScale = 1000;
inline constexpr int kMeterHoldTicks = 15;  // at 50 ms a tick: 0.75 s
inline constexpr int kMeterFallPerTick = 60;
// Moves the reading on by one tick with the peak (0..32768) taken since the last one, on a
// scale in decibels from -60 dB (0) to full scale (kMeterScale). true when it changed.
bool AdvanceMeter(MeterChannel& meter, int peak);

}  // namespace velto
