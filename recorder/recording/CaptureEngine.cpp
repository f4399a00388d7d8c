#include "recorder/recording/CaptureEngine.h"

#include <process.h>

#include "common/AppMessageBox.h"
#include "recorder/recording/InputLevel.h"

namespace velto {

namespace {

// Moves a running recording on to `to`; a recording that has already ended stays as it is.
void Advance(RecorderState from, RecorderState to)
{
    RecordingState.compare_exchange_strong(from, to);
}

}  // namespace

void CReporter::Post(WPARAM what, LPARAM value) const
{
    ::PostMessageW(window_, WM_RECORDER_NOTIFY, what, value);
}

void CReporter::PostError(const wchar_t* staticText) const
{
    Post(NOTIFY_ERROR, reinterpret_cast<LPARAM>(staticText));
}

void CReporter::Tell(std::wstring text, const wchar_t* caption, UINT type, WPARAM then,
                     LPARAM thenValue) const
{
    auto message = std::make_unique<RecorderMessage>();
    message->text = std::move(text);
    message->caption = caption;
    message->type = type;
    message->then = then;
    message->thenValue = thenValue;
    PostRecorderMessage(window_, std::move(message));
}

CCaptureEngine::CCaptureEngine(CaptureSetup setup, std::unique_ptr<CaptureSource> source,
                               std::unique_ptr<EncoderStep> step)
    : setup_(std::move(setup)), source_(std::move(source)), step_(std::move(step))
{
}

CCaptureEngine::~CCaptureEngine()
{
    Stop();
}

bool CCaptureEngine::Start()
{
    stopEvent_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent_ || !source_ || !step_) return false;
    stopRequested_ = false;
    end_ = CaptureEnd::Running;
    // Before the worker runs: a worker that fails at once moves it on for good.
    RecordingState = RecorderState::Starting;
    const uintptr_t handle =
        _beginthreadex(nullptr, 0, &CCaptureEngine::Entry, this, CREATE_SUSPENDED, nullptr);
    if (handle == 0) {
        stopRequested_ = true;
        RecordingState = RecorderState::Idle;
        return false;
    }
    worker_.reset(reinterpret_cast<HANDLE>(handle));
    ::SetThreadPriority(worker_.get(), setup_.priority);
    ::ResumeThread(worker_.get());
    return true;
}

void CCaptureEngine::RequestStop()
{
    stopRequested_ = true;
    if (stopEvent_) ::SetEvent(stopEvent_.get());
    Advance(RecorderState::Starting, RecorderState::Stopping);
    Advance(RecorderState::Recording, RecorderState::Stopping);
}

void CCaptureEngine::Stop()
{
    RequestStop();
    if (worker_) {
        ::WaitForSingleObject(worker_.get(), INFINITE);
        worker_.reset();
    }
    // The worker has made its last write: the output can be finished now, exactly once.
    if (!finished_ && step_) {
        finished_ = true;
        step_->Finish();
    }
    RecordingState = RecorderState::Idle;
}

bool CCaptureEngine::WaitForEnd(DWORD timeoutMs)
{
    return !worker_ || ::WaitForSingleObject(worker_.get(), timeoutMs) == WAIT_OBJECT_0;
}

unsigned __stdcall CCaptureEngine::Entry(void* self)
{
    auto* engine = static_cast<CCaptureEngine*>(self);
    CaptureEnd end = CaptureEnd::CaptureFailed;
    try {
        end = engine->Run();
    } catch (...) {
        // Nothing may leave the thread; the recording simply ends.
    }
    engine->EndWorker(end);
    return 0;
}

void CCaptureEngine::EndWorker(CaptureEnd end)
{
    stopRequested_ = true;
    end_ = end;
    const bool failed = end == CaptureEnd::DeviceFailed || end == CaptureEnd::BeginFailed ||
                        end == CaptureEnd::EncodeFailed || end == CaptureEnd::CaptureFailed;
    RecordingState = failed ? RecorderState::Failed : RecorderState::Idle;
}

CaptureEnd CCaptureEngine::Run()
{
    const CReporter reporter(setup_.notifyWindow);
    if (FAILED(source_->Open(setup_.wanted))) {
        source_->Close();
        if (const wchar_t* box = source_->OpenFailureBox()) {
            reporter.Tell(box, kAppName, MB_OK | MB_ICONEXCLAMATION, NOTIFY_ERROR,
                          reinterpret_cast<LPARAM>(setup_.deviceOpenError));
        } else {
            reporter.PostError(setup_.deviceOpenError);
        }
        return CaptureEnd::DeviceFailed;
    }
    if (!step_->Begin(setup_.outputPath, source_->format(), reporter)) {
        source_->Close();
        return CaptureEnd::BeginFailed;
    }
    Advance(RecorderState::Starting, RecorderState::Recording);
    if (source_->kind() != CaptureKind::RecordingDevice)
        reporter.Post(NOTIFY_SOURCE, static_cast<LPARAM>(source_->kind()));
    // A capture that does not start leaves the recording showing until the user stops it.
    if (FAILED(source_->Start())) reporter.Tell(kCaptureFailedError, L"Error", MB_OK);

    const CaptureEnd end = Loop(reporter);
    // Capture stops here, on the thread that holds the device; the output is finished after.
    source_->Close();
    step_->EndOfCapture(end == CaptureEnd::EncodeFailed, reporter);
    return end;
}

CaptureEnd CCaptureEngine::Loop(const CReporter& reporter)
{
    const WAVEFORMATEX& format = source_->format();
    const uint64_t bytesPerSecond = format.nAvgBytesPerSec;
    CaptureCursor cursor;
    cursor.limit = AutoStopLimitBytes(bytesPerSecond);
    cursor.maxDataBytes = setup_.maxDataBytes ? setup_.maxDataBytes : step_->MaxDataBytes(format);
    const int autoStopSeconds = UsableStopSeconds(g_autoStop.seconds.load());
    int64_t lastSecond = -1;

    // The level meter and the silent-start notice see everything on its way to the step.
    CLevelTap tap(*step_, format, reporter);
    // Data first: a stop asked while a block is ready still lets that block in, as it would
    // had the stop come a moment later.
    const HANDLE waits[2] = {source_->DataReady(), stopEvent_.get()};
    const DWORD count = waits[0] ? 2 : 1;
    const HANDLE* handles = waits[0] ? waits : waits + 1;
    // The wait wakes now and then so that a capture that stopped delivering is noticed.
    const DWORD stallMs = setup_.stallMs ? setup_.stallMs : CaptureSetup::kDefaultStallMs;
    const DWORD checkMs = stallMs < 4 * kStallCheckMs ? stallMs / 4 + 1 : kStallCheckMs;
    ULONGLONG lastProgress = ::GetTickCount64();
    uint64_t lastBytes = 0;
    for (;;) {
        const DWORD woke = ::WaitForMultipleObjects(count, handles, FALSE, checkMs);
        if (woke == WAIT_TIMEOUT || (count == 2 && woke == WAIT_OBJECT_0)) {
            if (cursor.bytesWritten != lastBytes) {
                lastBytes = cursor.bytesWritten;
                lastProgress = ::GetTickCount64();
            } else if (::GetTickCount64() - lastProgress >= stallMs) {
                reporter.PostError(kCaptureStalledError);
                return CaptureEnd::CaptureFailed;
            }
            if (woke == WAIT_TIMEOUT) continue;
        }
        if (count == 2 && woke == WAIT_OBJECT_0) {
            const HRESULT copied = source_->Deliver(tap, cursor);
            bytesCaptured_ = cursor.bytesWritten;
            BlockOutcome outcome = AfterBlockCopied(copied, cursor.bytesWritten, bytesPerSecond,
                                                    autoStopSeconds, lastSecond);
            if (copied == kCopyWriteFailed) {
                const wchar_t* text = step_->WriteFailureText();
                outcome.notify = text != nullptr;
                outcome.value = reinterpret_cast<LPARAM>(text);
            } else if (FAILED(copied) && outcome.what == NOTIFY_ERROR) {
                if (const wchar_t* text = source_->CaptureFailureText())
                    outcome.value = reinterpret_cast<LPARAM>(text);
            }
            if (outcome.notify) reporter.Post(outcome.what, outcome.value);
            if (outcome.ends) {
                if (copied == kCopyWriteFailed) return CaptureEnd::EncodeFailed;
                if (copied == kCopyLimitReached) return CaptureEnd::LimitReached;
                return CaptureEnd::CaptureFailed;
            }
            if (stopRequested_.load()) return DeliverRest(reporter, cursor);
        } else if (woke == WAIT_OBJECT_0 + count - 1) {
            return DeliverRest(reporter, cursor);
        } else {
            reporter.PostError(kCaptureFailedError);
            return CaptureEnd::CaptureFailed;
        }
    }
}

// A stop: what the source captured before it and has not delivered yet goes in too.
CaptureEnd CCaptureEngine::DeliverRest(const CReporter& reporter, CaptureCursor& cursor)
{
    const HRESULT copied = source_->DeliverRest(*step_, cursor);
    bytesCaptured_ = cursor.bytesWritten;
    if (copied == kCopyWriteFailed) {
        if (const wchar_t* text = step_->WriteFailureText()) reporter.PostError(text);
        return CaptureEnd::EncodeFailed;
    }
    return CaptureEnd::Stopped;
}

}  // namespace velto
