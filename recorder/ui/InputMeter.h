// The input level meter's face: two rows of LCD segments on the display glass (left above
// right), lit up to each channel's level, its hold mark lit, the rest drawn as the glass's
// ghost segments. The main window draws it while recording; the benchmark draws it too.
#pragma once

#include <windows.h>

#include "recorder/recording/InputLevel.h"

namespace velto {

// Segments lit for a meter value (0..kMeterScale).
int MeterSegments(int value);
// Draws both rows into `dc` at the skin's meter position.
void DrawInputMeter(HDC dc, const MeterChannel (&meters)[2]);
// Moves both channels on by one tick with the peaks taken since the last; true when a
// segment changed (then the meter needs drawing).
bool AdvanceInputMeter(MeterChannel (&meters)[2], const int (&peaks)[2]);

}  // namespace velto
