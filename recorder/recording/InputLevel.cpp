/*
 * Forwards each block to the step while raising per-channel peaks from 16-bit samples, posts one
 * notice when the opening stretch is all zeros, and turns taken peaks into a falling meter reading
 * with a hold mark.
 */
#include "recorder/recording/InputLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velto {

std::atomic<int> g_inputPeak[2] = {0, 0};

namespace {

void Raise(std::atomic<int>& peak, int value)
{
    int seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once a larger peak is already stored.
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

constexpr double kFloorDb = -60.0;

int ScaleOf(int peak)
{
    if (peak <= 0) return 0;
    // Example: peak 328 gives about -40 dB, so (20/60)*1000 + 0.5 rounds to 333; 32768 gives 1000.
    const double db = 20.0 * std::log10(std::min(peak, 32768) / 32768.0);
    if (db <= kFloorDb) return 0;
    return static_cast<int>((db - kFloorDb) / -kFloorDb * kMeterScale + 0.5);
}

}  // namespace

int TakeInputPeak(int channel)
{
    return g_inputPeak[channel & 1].exchange(0, std::memory_order_relaxed);
}

CLevelTap::CLevelTap(PcmSink& next, const WAVEFORMATEX& format, const CReporter& reporter)
    : next_(next),
      reporter_(reporter),
      channels_(format.nChannels == 2 ? 2 : 1),
      sixteenBit_(format.wBitsPerSample == 16),
      silentStartBytes_(uint64_t{format.nAvgBytesPerSec} * kSilentStartSeconds)
{
    g_inputPeak[0] = 0;
    g_inputPeak[1] = 0;
}

void CLevelTap::Measure(const BYTE* bytes, DWORD length)
{
    if (!sixteenBit_ || !bytes) return;
    int peaks[2] = {0, 0};
    const DWORD samples = length / 2;
    for (DWORD i = 0; i < samples; ++i) {
        int16_t s;
        std::memcpy(&s, bytes + i * 2, 2);
        // Widened first so -32768 becomes 32768 without overflowing int16_t.
        const int magnitude = s < 0 ? -int{s} : s;
        // Interleaved stereo: even samples are left, odd samples right.
        int& p = peaks[channels_ == 2 ? (i & 1) : 0];
        if (magnitude > p) p = magnitude;
    }
    if (channels_ == 1) peaks[1] = peaks[0];
    if (peaks[0] || peaks[1]) heard_ = true;
    Raise(g_inputPeak[0], peaks[0]);
    Raise(g_inputPeak[1], peaks[1]);
}

HRESULT CLevelTap::Write(DWORD length, const BYTE* bytes, DWORD* written)
{
    Measure(bytes, length);
    const HRESULT hr = next_.Write(length, bytes, written);
    // Counts what the step accepted, so the silence notice follows written bytes.
    bytesSeen_ += *written;
    // A zero byte rate disables the notice; once anything is heard, `told_` keeps it from ever
    // posting.
    if (!told_ && !heard_ && silentStartBytes_ && bytesSeen_ >= silentStartBytes_) {
        told_ = true;
        reporter_.Post(NOTIFY_SILENT_START);
    }
    if (heard_) told_ = true;
    return hr;
}

bool AdvanceMeter(MeterChannel& meter, int peak)
{
    const MeterChannel before = meter;
    const int now = ScaleOf(peak);
    meter.level = std::max(now, meter.level - kMeterFallPerTick);
    if (meter.level < 0) meter.level = 0;
    // A new top restarts 15 hold ticks; afterwards the mark falls 60 a tick but never below the
    // level.
    if (now >= meter.hold) {
        meter.hold = now;
        meter.holdTicks = kMeterHoldTicks;
    } else if (meter.holdTicks > 0) {
        --meter.holdTicks;
    } else {
        meter.hold = std::max(meter.level, meter.hold - kMeterFallPerTick);
    }
    return meter.level != before.level || meter.hold != before.hold;
}

}  // namespace velto
