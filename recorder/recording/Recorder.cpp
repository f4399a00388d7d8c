/*
 * Holds the process-wide recording state and auto-stop settings, hands owned messages to the
 * window, and runs the steps shared by every record type. Start makes the space check, reads the
 * type, quality and window from the host on the user-interface thread, settles the overwrite
 * question, and then builds a capture engine from the subclass's source and step. When the host
 * wants loopback, the subclass's source becomes the loopback source's fallback. Stop and
 * destruction both end the recording through the engine.
 */
#include "recorder/recording/Recorder.h"

#include "common/ProgramFolder.h"
#include "recorder/recording/CaptureEngine.h"
#include "recorder/recording/LoopbackSource.h"

namespace velto {

std::atomic<RecorderState> RecordingState{RecorderState::Idle};
AutoStopSettings g_autoStop;

namespace {
constexpr int kMinimumFreeMegabytes = 50;
}

bool IsRecording()
{
    // One load, so all three comparisons test the same value.
    const RecorderState state = RecordingState.load();
    return state == RecorderState::Starting || state == RecorderState::Recording ||
           state == RecorderState::Stopping;
}

void PostRecorderMessage(HWND window, std::unique_ptr<RecorderMessage> message)
{
    // Ownership passes only when the post succeeds; otherwise the unique_ptr still frees the
    // message here.
    if (::PostMessageW(window, WM_RECORDER_NOTIFY, NOTIFY_MESSAGE,
                       reinterpret_cast<LPARAM>(message.get())))
        message.release();  // the receiver owns it now
}

CRecorder::CRecorder(RecorderHost& host) : host_(host)
{
    // Making a recorder resets the shared state to Idle.
    RecordingState = RecorderState::Idle;
}

CRecorder::~CRecorder()
{
    EndRecording();
}

void CRecorder::EndRecording()
{
    engine_.reset();
}

bool CRecorder::stopRequested() const
{
    // With no engine, a stop counts as asked.
    return !engine_ || engine_->stopRequested();
}

uint64_t CRecorder::bytesCaptured() const
{
    return engine_ ? engine_->bytesCaptured() : 0;
}

int CRecorder::CheckReady()
{
    // The path is read before the space check, so outputPath_ is set even when the check refuses.
    outputPath_ = host_.GetOutputPath();
    if (host_.GetFreeMegabytes() < kMinimumFreeMegabytes) {
        host_.Ask(L"Drive의 용량이 부족합니다.", MB_OK);
        return 0;
    }
    return 1;
}

int CRecorder::ConfirmOutputPath()
{
    if (!FileExists(outputPath_)) return 1;
    std::wstring question = outputPath_ + L"\r\n\r\n파일이 존재합니다. \r\n\r\n덮어 쓰겠습니까 ? ";
    switch (host_.Ask(question, MB_YESNOCANCEL | MB_ICONINFORMATION)) {
        case IDYES: return 1;
        case IDNO:
            // No opens the save dialog; cancelling it abandons the start, and a chosen file is
            // read back from the host.
            if (!host_.ChooseSaveFile(1)) return 0;
            outputPath_ = host_.GetOutputPath();
            return 1;
        default: return 0;
    }
}

int CRecorder::Start()
{
    if (!CheckReady()) return 0;
    recordType_ = host_.CurrentRecordType();
    quality_ = host_.CurrentQuality();
    notifyWindow_ = host_.NotifyWindow();
    if (!ConfirmOutputPath()) return 0;

    CaptureSetup setup;
    setup.notifyWindow = notifyWindow_;
    setup.outputPath = outputPath_;
    setup.wanted = WantedFormat();
    setup.priority = WorkerPriority();
    setup.deviceOpenError = DeviceOpenError();
    setup.maxDataBytes = MaxDataBytes();
    // Any earlier engine ends before the new source and step are made.
    EndRecording();
    std::unique_ptr<CaptureSource> source = CreateSource();
    if (host_.WantsLoopback())
        source = std::make_unique<CLoopbackSource>(MakeSystemLoopbackDevices(), std::move(source));
    engine_ = std::make_unique<CCaptureEngine>(std::move(setup), std::move(source), CreateStep());
    // The engine is kept even when it fails to start, so stopRequested and bytesCaptured still
    // read from it.
    return engine_->Start() ? 1 : 0;
}

const wchar_t* CRecorder::DeviceOpenError() const
{
    return kDeviceOpenError;
}

int CRecorder::Stop()
{
    if (engine_) engine_->Stop();
    // The state becomes Idle only after the engine's Stop has returned.
    RecordingState = RecorderState::Idle;
    return 1;
}

}  // namespace velto
