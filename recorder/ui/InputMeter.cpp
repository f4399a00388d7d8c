#include "recorder/ui/InputMeter.h"

#include "recorder/ui/SkinLayout.h"

namespace velto {

int MeterSegments(int value)
{
    return (value * skin::kMeterSegments + kMeterScale / 2) / kMeterScale;
}

void DrawInputMeter(HDC dc, const MeterChannel (&meters)[2])
{
    const COLORREF previous = ::GetBkColor(dc);
    for (int channel = 0; channel < 2; ++channel) {
        const int lit = MeterSegments(meters[channel].level);
        const int hold = MeterSegments(meters[channel].hold);
        for (int i = 0; i < skin::kMeterSegments; ++i) {
            const bool on = i < lit || (hold > 0 && i == hold - 1);
            const bool hot = i >= skin::kMeterSegments - skin::kMeterHotSegments;
            const COLORREF colour = !on   ? skin::kMeterUnlit
                                    : hot ? skin::kMeterHot
                                          : skin::kMeterLit;
            const int x = skin::kMeterArea.x + i * skin::kMeterSegmentPitch;
            const RECT r{x, skin::kMeterRowY[channel], x + skin::kMeterSegmentW,
                         skin::kMeterRowY[channel] + skin::kMeterRowH};
            // An opaque empty text fills a rectangle without a brush to make and free.
            ::SetBkColor(dc, colour);
            ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        }
    }
    ::SetBkColor(dc, previous);
}

bool AdvanceInputMeter(MeterChannel (&meters)[2], const int (&peaks)[2])
{
    // Both channels move on every tick (the fall and the hold run on time), but the glass
    // needs drawing only when a segment changes.
    bool changed = false;
    for (int channel = 0; channel < 2; ++channel) {
        MeterChannel& m = meters[channel];
        const int lit = MeterSegments(m.level), hold = MeterSegments(m.hold);
        AdvanceMeter(m, peaks[channel]);
        changed |= MeterSegments(m.level) != lit || MeterSegments(m.hold) != hold;
    }
    return changed;
}

}  // namespace velto
