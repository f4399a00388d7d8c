// The main window's face: the full paint into the back buffer and onto the window, and the
// partial redraws that patch one area of the back buffer from the skin and copy it out.
#include "recorder/ui/MainWnd.h"

#include "common/Text.h"
#include "recorder/recording/Presets.h"
#include "recorder/ui/InputMeter.h"

namespace velto {

namespace {

// Indexed by the recording state, with index 1 for a running recording; ComposeStateLabel tells
// that entry apart by comparing pointers, not text.
constexpr const wchar_t* kStateNames[] = {L"정지", L"녹음중", L"일시정지"};
constexpr wchar_t kPlayingName[] = L"재생중";

}  // namespace

// Builds the whole face in the back buffer and only then copies it to the window in one blit, so
// the window never shows a half-built face; the seek thumb is drawn straight onto the window
// afterwards.
void CMainWnd::Paint(HDC dc)
{
    // The title is composed on its own; the body copy below covers only the rows from kFaceBodyTop
    // down.
    ComposeTitle();
    ::BitBlt(back_.dc(), 0, skin::kFaceBodyTop, skin::kFaceWidth,
             skin::kFaceHeight - skin::kFaceBodyTop, skin_.dc(), 0, skin::kFaceBodyTop, SRCCOPY);
    // The display area and both labels go over the freshly copied body; drawing them before that
    // copy would lose them.
    ComposeDisplayArea();
    ComposeTypeLabel();
    ComposeQualityLabel();
    ::BitBlt(dc, 0, 0, skin::kFaceWidth, skin::kFaceHeight, back_.dc(), 0, 0, SRCCOPY);
    // The back buffer never holds the thumb: put it back where the state says.
    if (!recording() && PlayerState() <= kPlayStateIdle) DrawSeekThumb(skin::kSeekLeft);
    // Runs after the face blit, so whatever it puts on the window is not covered by the face copy.
    UpdateSeekBar();
}

// Restores the area from the skin, lets the compose method draw over it, then copies the same
// rectangle out. Anything the compose method draws outside the area changes the back buffer but
// reaches the window only with a later copy.
void CMainWnd::RedrawArea(const skin::RedrawArea& area, Compose compose)
{
    // Nothing is drawn before the surfaces exist or while the window is minimized.
    if (!back_ || ::IsIconic(hwnd())) return;
    ::BitBlt(back_.dc(), area.x, area.y, area.w, area.h, skin_.dc(), area.x, area.y, SRCCOPY);
    (this->*compose)();
    CopyToWindow(area.x, area.y, area.w, area.h);
}

// windowDc_ is the class's own DC, so there is no GetDC and ReleaseDC per copy; while it is unset
// only the back buffer changes.
void CMainWnd::CopyToWindow(int x, int y, int w, int h)
{
    if (windowDc_) ::BitBlt(windowDc_, x, y, w, h, back_.dc(), x, y, SRCCOPY);
}

// For example, with the application active but another of its windows the last one activated, the
// title is drawn faded.
bool CMainWnd::TitleLooksActive() const
{
    return appActive_ && lastActive_ == hwnd();
}

void CMainWnd::ComposeTitle()
{
    const auto& a = skin::kTitleArea;
    ::BitBlt(back_.dc(), a.x, a.y, a.w, a.h, skin_.dc(), a.x, a.y, SRCCOPY);
    // The faded title is a separate skin sprite laid over the freshly restored title area.
    if (!TitleLooksActive())
        ::BitBlt(back_.dc(), skin::kFadedTitleAt.x, skin::kFadedTitleAt.y, skin::kFadedTitleW,
                 skin::kFadedTitleH, skin_.dc(), skin::kFadedTitle.x, skin::kFadedTitle.y, SRCCOPY);
}

// ComposeTitle already restores its own area, so this skips RedrawArea and only copies the title
// out.
void CMainWnd::RedrawTitle()
{
    if (!back_ || ::IsIconic(hwnd())) return;
    ComposeTitle();
    const auto& a = skin::kTitleArea;
    CopyToWindow(a.x, a.y, a.w, a.h);
}

void CMainWnd::ComposeDisplayArea()
{
    const auto& a = skin::kDisplayArea;
    ::BitBlt(back_.dc(), a.x, a.y, a.w, a.h, skin_.dc(), a.x, a.y, SRCCOPY);
    // Each piece draws over the skin restored just above; the status line comes last.
    ComposeStateLabel();
    ComposeTimeDigits();
    ComposeFreeSpace();
    ComposeMeter();
    ComposeAutoStopTime();
    ComposeColons();
    ComposeStatusLine();
}

void CMainWnd::RedrawDisplayArea()
{
    RedrawArea(skin::kDisplayArea, &CMainWnd::ComposeDisplayArea);
}

// Also sets the record button's sprite to match the state and repaints the seek bar straight on
// the window. It leaves the back buffer's DC in the label color, which ComposeTypeLabel and
// ComposeQualityLabel draw with, since they set no color.
void CMainWnd::ComposeStateLabel()
{
    HDC dc = back_.dc();
    ScopedSelectObject labelFont(dc, fontA_.get());
    auto& record = slots_[skin::kSlotRecord];
    // Only 0 or 1 comes out here.
    const int state = IsRecording() ? 1 : 0;
    if (state == 1) {
        ::SetTextColor(dc, blinkOn_ ? skin::kRedText : lightText_);
        record.spriteX = skin::kRecordSpriteRecording.x;
        record.spriteY = skin::kRecordSpriteRecording.y;
    } else {
        ::SetTextColor(dc, darkText_);
        record.spriteX = skin::kRecordSpriteIdle.x;
        record.spriteY = skin::kRecordSpriteIdle.y;
    }
    // The rectangle and the 40 by 43 sprite size are reset on every compose, and any highlight is
    // cleared.
    record.rect = skin::kRecordRect;
    record.spriteW = 40;
    record.spriteH = 43;
    record.highlighted = 0;

    // A playing player wins over the recording state when choosing the label.
    const bool playing = PlayerState() == kPlayStatePlaying;
    const wchar_t* text =
        playing ? kPlayingName : kStateNames[state >= 0 && state <= 2 ? state : 0];
    ::TextOutW(dc, skin::kStateLabelAt.x, skin::kStateLabelAt.y, text,
               static_cast<int>(wcslen(text)));

    // The thumb hides while recording and rests at the start when nothing plays.
    if (windowDc_) {
        const auto& bar = skin::kSeekBar;
        // True only when nothing plays and a recording runs.
        const bool recordingLabel = text == kStateNames[1];
        // Whenever nothing plays, the bar is wiped from the back buffer, which never holds the
        // thumb.
        if (recordingLabel || !playing)
            ::BitBlt(windowDc_, bar.left, bar.top, bar.right - bar.left + 1, bar.bottom - bar.top,
                     dc, bar.left, bar.top, SRCCOPY);
        // Idle and not recording: the thumb rests at the bar's left end. While playing, the bar is
        // left to the seek-bar updates.
        if (!recordingLabel && !playing)
            ::BitBlt(windowDc_, bar.left, bar.top, skin::kThumbW, skin::kThumbH, skin_.dc(),
                     skin::kThumbSprite.x, skin::kThumbSprite.y, SRCCOPY);
    }
    ::SetTextColor(dc, skin::kLabelText);
}

void CMainWnd::RedrawStateLabel()
{
    RedrawArea(skin::kStateLabelArea, &CMainWnd::ComposeStateLabel);
}

void CMainWnd::ComposeTimeDigits()
{
    const int s = elapsed_;
    // For example, 3725 seconds gives the digits 0 1 0 2 0 5; 360000 seconds shows hours as 00.
    const int hours = (s / 3600) % 100;  // a hundred hours and more wrap on two digits
    const int digits[6] = {hours / 10,           hours % 10,  (s % 3600) / 60 / 10,
                           (s % 3600) / 60 % 10, s % 60 / 10, s % 60 % 10};
    // Each digit's sprite sits 12 pixels further right on the large-digit row; the key color lets
    // the display background show through.
    for (int i = 0; i < 6; ++i)
        TransparentCopy(back_.dc(), skin::kTimeDigitX[i], skin::kTimeY, skin::kLargeDigitW,
                        skin::kLargeDigitH, skin_.dc(), 12 * digits[i], skin::kLargeDigitY,
                        skin::kSpriteKey);
}

void CMainWnd::RedrawTimeDigits()
{
    RedrawArea(skin::kTimeDigitsArea, &CMainWnd::ComposeTimeDigits);
}

// Nothing at all while no recording runs, so the idle face is as it always was.
void CMainWnd::ComposeMeter()
{
    if (recording()) DrawInputMeter(back_.dc(), meters_);
}

void CMainWnd::AdvanceMeters()
{
    // A recording that ended by itself leaves the glass as the skin has it.
    if (!recording()) {
        ::KillTimer(hwnd(), kMeterTimer);
        meters_[0] = meters_[1] = MeterChannel{};
        RedrawArea(skin::kMeterArea, &CMainWnd::ComposeMeter);
        return;
    }
    // Runs on each kMeterTimer tick and takes one peak for each of the two channels.
    const int peaks[2] = {TakeInputPeak(0), TakeInputPeak(1)};
    // The glass is redrawn only when AdvanceInputMeter reports a change.
    if (AdvanceInputMeter(meters_, peaks)) RedrawArea(skin::kMeterArea, &CMainWnd::ComposeMeter);
}

void CMainWnd::ComposeFreeSpace()
{
    HDC dc = back_.dc();
    ::SetTextColor(dc, skin::kLabelText);
    const std::wstring& folder = files_.saveFolder();
    // For example, the folder "D:\Rec" with 1234 megabytes shown gives "D:1234", right-aligned; an
    // empty folder shows '?' as its drive.
    const wchar_t drive = folder.empty() ? L'?' : folder[0];
    const std::wstring text = FormatW(L"%c:%d", drive, files_.freeMegabytesShown());
    RECT r = skin::kFreeSpaceText;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_RIGHT);
}

void CMainWnd::ComposeAutoStopTime()
{
    HDC dc = back_.dc();
    // Both values are atomics shared with the recording side and read once per compose.
    const bool on = g_autoStop.enabled.load() == 1;
    const int t = on ? g_autoStop.seconds.load() : 0;
    // When auto-stop is off, the label is not drawn, and the digits show zeros on the dim row.
    if (on)
        ::BitBlt(dc, skin::kAutoStopLabelAt.x, skin::kAutoStopLabelAt.y, skin::kAutoStopLabelW,
                 skin::kAutoStopLabelH, skin_.dc(), skin::kAutoStopLabel.x, skin::kAutoStopLabel.y,
                 SRCCOPY);
    const int row = on ? skin::kSmallBrightY : skin::kSmallDimY;
    for (int x : skin::kAutoColonX)
        ::BitBlt(dc, x, skin::kAutoY, skin::kSmallColonW, skin::kSmallDigitH, skin_.dc(),
                 skin::kSmallColonX, row, SRCCOPY);
    const int hours = (t / 3600) % 100;
    // For example, 5400 seconds gives 01:30:00; each small digit sits 8 pixels further right from
    // kSmallDigitX.
    const int digits[6] = {hours / 10,           hours % 10,  (t % 3600) / 60 / 10,
                           (t % 3600) / 60 % 10, t % 60 / 10, t % 60 % 10};
    for (int i = 0; i < 6; ++i)
        ::BitBlt(dc, skin::kAutoDigitX[i], skin::kAutoY, skin::kSmallDigitW, skin::kSmallDigitH,
                 skin_.dc(), skin::kSmallDigitX + 8 * digits[i], row, SRCCOPY);
}

void CMainWnd::RedrawAutoStopTime()
{
    if (!back_ || ::IsIconic(hwnd())) return;
    // The area restored differs from the one copied out, and the label is copied separately below.
    const auto& restore = skin::kAutoStopRestore;
    ::BitBlt(back_.dc(), restore.x, restore.y, restore.w, restore.h, skin_.dc(), restore.x,
             restore.y, SRCCOPY);
    ComposeAutoStopTime();
    const auto& copy = skin::kAutoStopCopy;
    CopyToWindow(copy.x, copy.y, copy.w, copy.h);
    // The label above the digits comes and goes with the setting.
    CopyToWindow(skin::kAutoStopLabelAt.x, skin::kAutoStopLabelAt.y, skin::kAutoStopLabelW,
                 skin::kAutoStopLabelH);
}

void CMainWnd::ComposeColons()
{
    // Drawing nothing leaves the colons as the skin has them, since RedrawArea restored them
    // first.
    if (!blinkOn_) return;
    for (int x : skin::kColonX)
        TransparentCopy(back_.dc(), x, skin::kTimeY, skin::kLargeColonW, skin::kLargeDigitH,
                        skin_.dc(), skin::kLargeColon.x, skin::kLargeColon.y, skin::kSpriteKey);
}

void CMainWnd::RedrawColons()
{
    // Each colon area is redrawn on its own, so the digits between them are not recomposed.
    for (const auto& area : skin::kColonAreas) RedrawArea(area, &CMainWnd::ComposeColons);
}

void CMainWnd::ComposeStatusLine()
{
    // The text is drawn into the strip surface first, so it is clipped to the strip's width before
    // it reaches the back buffer.
    HDC strip = strip_.dc();
    ::BitBlt(strip, 0, 0, skin::kStatusW, skin::kStatusH, skin_.dc(), skin::kStatusAt.x,
             skin::kStatusAt.y, SRCCOPY);
    const std::wstring& text = status_.drawnText();
    // A negative left edge scrolls the text: an offset of 30 starts it 30 pixels left of the
    // strip.
    RECT r{status_.scrolling() ? -status_.offset() : 0, 0, skin::kStatusW, skin::kStatusH};
    ::DrawTextW(strip, text.c_str(), static_cast<int>(text.size()), &r, 0);
    ::BitBlt(back_.dc(), skin::kStatusAt.x, skin::kStatusAt.y, skin::kStatusW, skin::kStatusH,
             strip, 0, 0, SRCCOPY);
}

void CMainWnd::RedrawStatusLine()
{
    if (!back_ || ::IsIconic(hwnd())) return;
    ComposeStatusLine();
    CopyToWindow(skin::kStatusAt.x, skin::kStatusAt.y, skin::kStatusW, skin::kStatusH);
}

// Measures with the strip's DC, the one the status text is drawn with, so the width matches; it
// returns 0 before the strip exists.
int CMainWnd::MeasureStatusText(const std::wstring& text)
{
    SIZE size{};
    if (strip_)
        ::GetTextExtentPoint32W(strip_.dc(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void CMainWnd::ComposeTypeLabel()
{
    // At most three characters of the extension are drawn.
    const std::wstring name = FileExtension(recordType_);
    ::TextOutW(back_.dc(), skin::kTypeLabelAt.x, skin::kTypeLabelAt.y, name.c_str(),
               static_cast<int>(std::min<size_t>(name.size(), 3)));
}

void CMainWnd::ComposeQualityLabel()
{
    const std::wstring label = QualityLabel(recordType_, quality_);
    ::TextOutW(back_.dc(), skin::kQualityLabelAt.x, skin::kQualityLabelAt.y, label.c_str(),
               static_cast<int>(label.size()));
}

void CMainWnd::RedrawTypeAndQuality()
{
    RedrawArea(skin::kTypeArea, &CMainWnd::ComposeTypeLabel);
    RedrawArea(skin::kQualityArea, &CMainWnd::ComposeQualityLabel);
}

void CMainWnd::DrawSlotSprite(int slot)
{
    const auto& s = slots_[slot];
    // A slot with no sprite width has nothing to draw.
    if (!back_ || s.spriteW <= 0) return;
    ::BitBlt(back_.dc(), s.rect.left, s.rect.top, s.spriteW, s.spriteH, skin_.dc(), s.spriteX,
             s.spriteY, SRCCOPY);
    CopyToWindow(s.rect.left, s.rect.top, s.spriteW, s.spriteH);
}

void CMainWnd::InvalidateSlot(int slot)
{
    const RECT& r = slots_[slot].rect;
    // Empty rectangles are skipped; the background is not erased because Paint redraws the whole
    // face.
    if (r.right > r.left && r.bottom > r.top) ::InvalidateRect(hwnd(), &r, FALSE);
}

void CMainWnd::DrawSeekThumb(int x)
{
    // No thumb while recording. x is clamped, the bar is wiped from the back buffer, and the thumb
    // is drawn centered on x.
    if (IsRecording() || !windowDc_) return;
    x = ClampThumbX(x);
    const auto& bar = skin::kSeekBar;
    ::BitBlt(windowDc_, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, back_.dc(),
             bar.left, bar.top, SRCCOPY);
    ::BitBlt(windowDc_, x - skin::kThumbHalf, bar.top, skin::kThumbW, skin::kThumbH, skin_.dc(),
             skin::kThumbSprite.x, skin::kThumbSprite.y, SRCCOPY);
}

}  // namespace velto
