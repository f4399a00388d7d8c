/*
 * Holds the status line's scroll state. SetText decides whether a text scrolls, and Tick moves the
 * offset after the pause and wraps it. BeginDrag and DragTo let a drag set the offset and the
 * direction that Tick then follows.
 */
#include "recorder/ui/StatusLine.h"

#include "recorder/ui/SkinLayout.h"

namespace velto {

namespace {
constexpr int kTicksAfterDrag = 24;  // two ticks short of the pause
}

bool CStatusLine::SetText(const std::wstring& text, const Measure& measure)
{
    if (measure(text) < skin::kStatusScrollWidth) {
        drawn_ = text;
        offset_ = -1;
        return false;
    }
    drawn_ = text + L" *** ";
    // Measured before the second copy is added, so the width covers "text *** " only; an offset of
    // this width looks the same as 0.
    cycleWidth_ = measure(drawn_);
    drawn_ += text;
    ticks_ = 0;
    offset_ = 0;
    return true;
}

void CStatusLine::Tick()
{
    if (offset_ == -1) return;
    // The post-increment counts the pause: ticks 0 to 25 return early, and movement starts on the
    // 27th call.
    if (ticks_++ < kPauseTicks) return;
    if (direction_ == 1) {
        if (++offset_ > cycleWidth_) {
            offset_ = 0;
            ticks_ = 0;
        }
    } else {
        if (--offset_ < 0) {
            offset_ = cycleWidth_;
            ticks_ = 0;
        }
    }
}

int CStatusLine::BeginDrag()
{
    ticks_ = kTicksAfterDrag;
    return offset_;
}

int CStatusLine::WrapOffset(int value, int cycleWidth)
{
    if (cycleWidth <= 0) return 0;
    if (value > cycleWidth) return value % cycleWidth;
    // With a cycle of 100, -30 gives 70 and -100 gives 100, the same view as 0.
    if (value < 0) return cycleWidth + value % cycleWidth;
    return value;
}

bool CStatusLine::DragTo(int pressX, int rememberedOffset, int x)
{
    if (offset_ == -1) return false;
    int next = WrapOffset(pressX + rememberedOffset - x, cycleWidth_);
    if (next == offset_) return false;
    // Tick goes on in the direction of the last drag step.
    direction_ = next > offset_ ? 1 : 0;
    offset_ = next;
    return true;
}

}  // namespace velto
