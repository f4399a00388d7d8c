/*
 * Copies captured PCM into a sink, cut at the auto-stop limit and at what the file can hold, and
 * turns each copy's result into what the main window is told. CopyCaptured and CopyRest measure
 * the stretch from the cursor to the ring's read position, lock it, and pass each locked region
 * through CopyRegion and CopyCut, which advance the cursor. Outcome then ranks a failure above
 * either cut. AfterBlockCopied maps that result and the byte count to a BlockOutcome.
 */
#include "recorder/recording/CaptureCopy.h"

#include "recorder/recording/Recorder.h"

namespace velto {

HRESULT CDirectSoundCaptureRing::GetReadPosition(DWORD* readPosition)
{
    // The capture position is asked for only because the call fills both; just the read position
    // is returned.
    DWORD capturePosition = 0;
    return buffer_->GetCurrentPosition(&capturePosition, readPosition);
}

HRESULT CDirectSoundCaptureRing::Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes,
                                      void** second, DWORD* secondBytes)
{
    return buffer_->Lock(offset, bytes, first, firstBytes, second, secondBytes, 0);
}

HRESULT CDirectSoundCaptureRing::Unlock(void* first, DWORD firstBytes, void* second,
                                        DWORD secondBytes)
{
    return buffer_->Unlock(first, firstBytes, second, secondBytes);
}

namespace {

struct Cut {
    bool limitReached = false;
    bool fileFull = false;
};

// Hands one stretch to the sink, cut at whichever limit it reaches first.
HRESULT CopyCut(const void* region, DWORD length, PcmSink& sink, CaptureCursor& cursor, Cut& cut)
{
    uint64_t count = length;
    // Example: limit 1000, bytesWritten 900, length 200 gives count 100 and limitReached; landing
    // exactly on the limit also counts as reached.
    if (cursor.limit != kNoByteLimit && cursor.bytesWritten + count >= cursor.limit) {
        count = cursor.limit > cursor.bytesWritten ? cursor.limit - cursor.bytesWritten : 0;
        cut.limitReached = true;
    }
    // Works on the count already cut above, so both flags can be set at once; Outcome then reports
    // the limit.
    if (cursor.maxDataBytes != kNoByteLimit && cursor.bytesWritten + count >= cursor.maxDataBytes) {
        count = cursor.maxDataBytes > cursor.bytesWritten
                    ? cursor.maxDataBytes - cursor.bytesWritten
                    : 0;
        cut.fileFull = true;
    }
    DWORD written = 0;
    const HRESULT hr =
        sink.Write(static_cast<DWORD>(count), static_cast<const BYTE*>(region), &written);
    // Only the bytes the sink reports taken are counted, so a refused write leaves bytesWritten
    // short of the cut.
    cursor.bytesWritten += written;
    return FAILED(hr) ? kCopyWriteFailed : S_OK;
}

// One locked region of a looping buffer: the cursor moves past all of it, cut or not.
HRESULT CopyRegion(const void* region, DWORD length, PcmSink& sink, CaptureCursor& cursor, Cut& cut)
{
    const HRESULT hr = CopyCut(region, length, sink, cursor, cut);
    // The offset moves past the whole region even when cut. Example: bufferSize 8000, nextOffset
    // 7000, length 1000 wraps to 0.
    cursor.nextOffset = (cursor.nextOffset + length) % cursor.bufferSize;
    return hr;
}

HRESULT Outcome(HRESULT hr, const Cut& cut)
{
    if (FAILED(hr)) return hr;
    if (cut.limitReached) return kCopyLimitReached;
    if (cut.fileFull) return kCopyFileFull;
    return kCopyContinue;
}

LPARAM Text(const wchar_t* text)
{
    return reinterpret_cast<LPARAM>(text);
}

}  // namespace

HRESULT CopyBlock(const BYTE* data, DWORD length, PcmSink& sink, CaptureCursor& cursor)
{
    Cut cut;
    return Outcome(CopyCut(data, length, sink, cursor, cut), cut);
}

namespace {

// Copies what lies between the cursor and the read position, in whole units of `unit` bytes.
HRESULT CopyUpToReadPosition(CaptureRing& ring, PcmSink& sink, CaptureCursor& cursor, DWORD unit)
{
    // Both guards keep the modulo operations below from dividing by zero.
    if (cursor.bufferSize == 0 || unit == 0) return E_UNEXPECTED;
    DWORD readPosition = 0;
    HRESULT hr = ring.GetReadPosition(&readPosition);
    if (FAILED(hr)) return hr;
    if (readPosition >= cursor.bufferSize) return E_UNEXPECTED;

    // Wrapped case: bufferSize 8000, nextOffset 6000, readPosition 1000 gives 3000 bytes.
    DWORD amount = readPosition >= cursor.nextOffset
                       ? readPosition - cursor.nextOffset
                       : readPosition + cursor.bufferSize - cursor.nextOffset;
    // Rounded down to whole units; the remainder stays unread because nextOffset moves only by
    // what is locked.
    amount -= amount % unit;
    if (amount == 0) return kCopyContinue;

    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    hr = ring.Lock(cursor.nextOffset, amount, &first, &firstBytes, &second, &secondBytes);
    if (FAILED(hr)) return hr;

    Cut cut;
    hr = S_OK;
    // The second region is copied only if the first succeeded, so data stays in order.
    if (first && firstBytes) hr = CopyRegion(first, firstBytes, sink, cursor, cut);
    if (SUCCEEDED(hr) && second && secondBytes)
        hr = CopyRegion(second, secondBytes, sink, cursor, cut);
    // Unlocked whatever copying returned, so a failed write does not leave the buffer locked.
    ring.Unlock(first, firstBytes, second, secondBytes);
    return Outcome(hr, cut);
}

}  // namespace

HRESULT CopyCaptured(CaptureRing& ring, PcmSink& sink, CaptureCursor& cursor)
{
    // A notification that arrives a little early finds less than a block: the rest comes
    // with the next one.
    if (cursor.blockSize == 0) return E_UNEXPECTED;
    return CopyUpToReadPosition(ring, sink, cursor, cursor.blockSize);
}

HRESULT CopyRest(CaptureRing& ring, PcmSink& sink, CaptureCursor& cursor, DWORD frameBytes)
{
    // Zero frameBytes falls back to single bytes.
    return CopyUpToReadPosition(ring, sink, cursor, frameBytes ? frameBytes : 1);
}

uint64_t AutoStopLimitBytes(uint64_t bytesPerSecond)
{
    // Example: auto-stop at 10 usable seconds and 22050 bytes per second gives a limit of 220500
    // bytes.
    if (!g_autoStop.enabled.load()) return kNoByteLimit;
    const int seconds = UsableStopSeconds(g_autoStop.seconds.load());
    return static_cast<uint64_t>(seconds) * bytesPerSecond;
}

BlockOutcome AfterBlockCopied(HRESULT copyResult, uint64_t bytesWritten, uint64_t bytesPerSecond,
                              int autoStopSeconds, int64_t& lastSecond)
{
    BlockOutcome outcome;
    // A zero rate yields second 0 instead of dividing by zero.
    const int64_t seconds =
        bytesPerSecond ? static_cast<int64_t>(bytesWritten / bytesPerSecond) : 0;
    if (copyResult == kCopyContinue) {
        // Posts only when the whole second changes; the engine starts lastSecond at -1, so second
        // 0 is reported too.
        if (seconds != lastSecond) {
            outcome.notify = true;
            outcome.what = NOTIFY_ELAPSED;
            outcome.value = static_cast<LPARAM>(seconds);
            lastSecond = seconds;
        }
        return outcome;
    }
    outcome.ends = true;
    outcome.notify = true;
    if (copyResult == kCopyFileFull) {
        outcome.what = NOTIFY_ERROR;
        outcome.value = Text(kFileFullError);
    } else if (copyResult == kCopyWriteFailed) {
        outcome.what = NOTIFY_ERROR;
        outcome.value = Text(kFileWriteError);
    } else if (FAILED(copyResult)) {
        outcome.what = NOTIFY_ERROR;
        outcome.value = Text(kCaptureFailedError);
    } else if (seconds == autoStopSeconds) {
        outcome.what = NOTIFY_LIMIT;
    } else {
        outcome.what = NOTIFY_ELAPSED;
        outcome.value = static_cast<LPARAM>(seconds);
    }
    return outcome;
}

}  // namespace velto
