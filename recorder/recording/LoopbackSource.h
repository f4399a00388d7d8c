// The capture engine's loopback source: what the default output device plays, taken from its
// shared-mode loopback stream and converted to the recording's 16-bit PCM.
//
// The loopback stream delivers nothing while nothing plays, so the source keeps its own
// timeline by the clock: a gap between packets (by their time stamps) and a stretch with no
// packets at all become silence, and a recording lasts as long as the wall clock says. When
// the default output device changes or goes away the source follows the new default; with no
// device left the recording ends (Deliver fails) and the engine finishes the file.
//
// When the loopback stream cannot be opened (no output device, a mix format the converter
// cannot take, a system without loopback capture) the source records through the fallback
// source it was given (the recording device) and says so through kind().
//
// Threads: everything runs on the capture worker.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <audioclient.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/win/Handles.h"
#include "recorder/recording/CaptureEngine.h"
#include "recorder/recording/MixConverter.h"

namespace velto {

// Where the loopback source finds its device and its time: the system's default output
// endpoint and the performance counter, or a test's fakes.
class LoopbackDevices {
public:
    virtual ~LoopbackDevices() = default;
    // An audio client on the current default output endpoint, and that endpoint's identity.
    virtual HRESULT ActivateDefault(IAudioClient** client, std::wstring* id) = 0;
    // The identity of the default output endpoint now (polled to notice a switch).
    virtual HRESULT DefaultId(std::wstring* id) = 0;
    // Now, on the clock of the packets' time stamps: 100-ns units.
    virtual int64_t Now() = 0;
    // Called at Open and at Close, on the worker: the system's devices set up COM and let it
    // go there, on the thread that uses it.
    virtual HRESULT Prepare() { return S_OK; }
    virtual void Shutdown() {}
};

// The system's: MMDevice enumerator and QueryPerformanceCounter.
std::unique_ptr<LoopbackDevices> MakeSystemLoopbackDevices();

class CLoopbackSource : public CaptureSource {
public:
    // How often the worker looks for packets (and fills silence), and how often it checks
    // which device is the default.
    static constexpr DWORD kPollMs = 20;
    static constexpr int64_t kDefaultCheck = 10'000'000;  // 1 s in 100 ns
    // Silence is filled only up to this long before now: packets that are on their way are
    // never overtaken by it.
    static constexpr int64_t kHoldBack = 1'000'000;  // 100 ms
    // A time-stamp gap shorter than this is the device's jitter, not missing sound.
    static constexpr int64_t kGapTolerance = 20'000;  // 2 ms
    // The most one delivery hands the step at once (an MP3 block: 8192 samples).
    static constexpr DWORD kMostBytesPerWrite = 16384;

    CLoopbackSource(std::unique_ptr<LoopbackDevices> devices,
                    std::unique_ptr<CaptureSource> fallback);
    ~CLoopbackSource() override;

    HRESULT Open(const WAVEFORMATEX& wanted) override;
    const wchar_t* OpenFailureBox() const override;
    const WAVEFORMATEX& format() const override;
    HRESULT Start() override;
    HANDLE DataReady() const override;
    HRESULT Deliver(PcmSink& sink, CaptureCursor& cursor) override;
    HRESULT DeliverRest(PcmSink& sink, CaptureCursor& cursor) override;
    void Close() override;
    CaptureKind kind() const override;
    const wchar_t* CaptureFailureText() const override;

    // Why the loopback stream could not be opened (S_OK when it is in use).
    HRESULT loopbackFailure() const { return loopbackFailure_; }
    // Mix frames placed on the timeline so far (sound and silence).
    uint64_t framesPlaced() const { return framesPlaced_; }

private:
    HRESULT OpenLoopback();
    void CloseLoopback();
    HRESULT Reopen();
    HRESULT Drain();
    HRESULT TakePacket(bool* more);
    bool Place(const BYTE* data, uint32_t frames);
    bool FillSilenceTo(int64_t time);
    int64_t TimelineEnd() const;
    HRESULT HandOver(PcmSink& sink, CaptureCursor& cursor);

    std::unique_ptr<LoopbackDevices> devices_;
    std::unique_ptr<CaptureSource> fallback_;
    bool usingFallback_ = false;
    HRESULT loopbackFailure_ = S_OK;

    WAVEFORMATEX out_{};
    std::vector<BYTE> mixFormat_;  // the device's WAVEFORMATEX(TENSIBLE), as it gave it
    uint32_t mixRate_ = 0;
    std::wstring endpointId_;
    ComPtr<IAudioClient> client_;
    ComPtr<IAudioCaptureClient> capture_;
    CMixConverter converter_;
    UniqueHandle tick_;  // periodic waitable timer: the worker's wake-up
    bool started_ = false;

    // The timeline: frame n of the mix rate lies at origin_ + n / mixRate_ seconds.
    int64_t origin_ = 0;
    uint64_t framesPlaced_ = 0;
    uint64_t lastDevicePosition_ = 0;  // where the last packet ended, in device frames
    bool contiguous_ = false;          // the next packet may follow the last one directly
    int64_t nextDefaultCheck_ = 0;

    std::vector<BYTE> pcm_;  // converted, not yet handed to the step
    bool lost_ = false;      // the device went and no other one could be opened
    const wchar_t* failureText_ = nullptr;
};

}  // namespace velto
