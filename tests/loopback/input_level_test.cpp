// The level tap between a recording's source and its step: the peaks the meter takes, the
// once-only notice of a silent start, and the meter's fall and hold.
#include <gtest/gtest.h>

#include <vector>

#include "recorder/recording/InputLevel.h"
#include "recorder/recording/Presets.h"

using namespace velto;

namespace {

class NullSink : public PcmSink {
public:
    HRESULT Write(DWORD length, const BYTE*, DWORD* written) override
    {
        *written = length;
        total += length;
        return S_OK;
    }
    uint64_t total = 0;
};

// Notifications the tap posted to this thread (its reporter has no window).
int CountSilentStartNotices()
{
    int n = 0;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_RECORDER_NOTIFY, WM_RECORDER_NOTIFY, PM_REMOVE))
        if (msg.wParam == NOTIFY_SILENT_START) ++n;
    return n;
}

// Feeds `seconds` of stereo 8000 Hz blocks whose every sample is `value`, except that the
// block at `loudBlock` (if any) holds one sample of 1.
void Feed(CLevelTap& tap, double seconds, int16_t value, int loudBlock = -1)
{
    const WAVEFORMATEX f = MakePcmFormat(2, 8000);
    std::vector<int16_t> block(1600, value);  // 0.1 s
    const int blocks = static_cast<int>(seconds * 10);
    for (int i = 0; i < blocks; ++i) {
        std::vector<int16_t> b = block;
        if (i == loudBlock) b[7] = 1;
        DWORD written = 0;
        tap.Write(static_cast<DWORD>(b.size() * 2), reinterpret_cast<const BYTE*>(b.data()),
                  &written);
        (void)f;
    }
}

TEST(CLevelTap, TellsOnceAfterTenSecondsOfDigitalSilenceAndNotWhenAnythingWasHeard)
{
    CountSilentStartNotices();
    const CReporter reporter(nullptr);
    const WAVEFORMATEX format = MakePcmFormat(2, 8000);
    struct Case {
        const char* name;
        double seconds;
        int loudBlock;
        int notices;
    };
    for (const Case& c : {Case{"silent 9.9 s", 9.9, -1, 0}, Case{"silent 30 s", 30.0, -1, 1},
                          Case{"one sample of 1 at 9.5 s", 30.0, 95, 0},
                          Case{"sound after 10 s does not undo it", 30.0, 150, 1}}) {
        SCOPED_TRACE(c.name);
        NullSink sink;
        CLevelTap tap(sink, format, reporter);
        Feed(tap, c.seconds, 0, c.loudBlock);
        EXPECT_EQ(sink.total, static_cast<uint64_t>(c.seconds * 10 + 0.5) * 3200);
        EXPECT_EQ(CountSilentStartNotices(), c.notices);
    }
}

TEST(CLevelTap, KeepsTheHighestPeakOfEachChannelUntilTaken)
{
    NullSink sink;
    const CReporter reporter(nullptr);
    CLevelTap tap(sink, MakePcmFormat(2, 8000), reporter);
    const int16_t samples[] = {100, -2000, -32768, 5, 300, 0};
    DWORD written = 0;
    tap.Write(sizeof samples, reinterpret_cast<const BYTE*>(samples), &written);
    EXPECT_EQ(TakeInputPeak(0), 32768);
    EXPECT_EQ(TakeInputPeak(1), 2000);
    EXPECT_EQ(TakeInputPeak(0), 0);

    CLevelTap mono(sink, MakePcmFormat(1, 8000), reporter);
    const int16_t one[] = {-7, 12};
    mono.Write(sizeof one, reinterpret_cast<const BYTE*>(one), &written);
    EXPECT_EQ(TakeInputPeak(0), 12);
    EXPECT_EQ(TakeInputPeak(1), 12);
    CountSilentStartNotices();
}

TEST(Meter, HoldsThePeakForAMomentThenFallsWithTheLevel)
{
    MeterChannel m;
    EXPECT_TRUE(AdvanceMeter(m, 32768));
    EXPECT_EQ(m.level, kMeterScale);
    EXPECT_EQ(m.hold, kMeterScale);
    // -20 dB is two thirds up a 60 dB scale.
    MeterChannel quiet;
    AdvanceMeter(quiet, 3277);
    EXPECT_NEAR(quiet.level, kMeterScale * 2 / 3, 2);

    for (int i = 0; i < kMeterHoldTicks; ++i) {
        AdvanceMeter(m, 0);
        EXPECT_EQ(m.hold, kMeterScale) << "tick " << i;
    }
    EXPECT_EQ(m.level, 0 > kMeterScale - kMeterHoldTicks * kMeterFallPerTick
                           ? 0
                           : kMeterScale - kMeterHoldTicks * kMeterFallPerTick);
    for (int i = 0; i < 100; ++i) AdvanceMeter(m, 0);
    EXPECT_EQ(m.level, 0);
    EXPECT_EQ(m.hold, 0);
    EXPECT_FALSE(AdvanceMeter(m, 0));
}

}  // namespace
