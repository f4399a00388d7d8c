#include "recorder/recording/LoopbackSource.h"

#include <objbase.h>
#include <mmdeviceapi.h>

#include <algorithm>

namespace velto {

namespace {

constexpr int64_t kUnitsPerSecond = 10'000'000;
// The loopback stream's buffer: long enough that a worker held up under load loses nothing.
constexpr REFERENCE_TIME kBufferDuration = 2 * kUnitsPerSecond;

constexpr wchar_t kDeviceGoneText[] = L"소리가 나가는 장치가 없어져 녹음을 마쳤습니다.";
constexpr wchar_t kStartFailedText[] = L"스피커 소리를 녹음할 수 없습니다.";

class CSystemLoopbackDevices : public LoopbackDevices {
public:
    ~CSystemLoopbackDevices() override { Shutdown(); }

    void Shutdown() override
    {
        enumerator_.reset();
        if (comInitialized_) ::CoUninitialize();
        comInitialized_ = false;
    }

    HRESULT Prepare() override
    {
        // The same apartment as the DirectSound fallback asks for, so both can run here.
        HRESULT hr = ::CoInitialize(nullptr);
        if (FAILED(hr)) return hr;
        comInitialized_ = true;
        LARGE_INTEGER f{};
        ::QueryPerformanceFrequency(&f);
        frequency_ = f.QuadPart > 0 ? f.QuadPart : 1;
        return ::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                  __uuidof(IMMDeviceEnumerator),
                                  reinterpret_cast<void**>(enumerator_.put()));
    }

    HRESULT ActivateDefault(IAudioClient** client, std::wstring* id) override
    {
        ComPtr<IMMDevice> device;
        HRESULT hr = DefaultDevice(device, id);
        if (FAILED(hr)) return hr;
        return device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(client));
    }

    HRESULT DefaultId(std::wstring* id) override
    {
        ComPtr<IMMDevice> device;
        return DefaultDevice(device, id);
    }

    int64_t Now() override
    {
        LARGE_INTEGER c{};
        ::QueryPerformanceCounter(&c);
        // Split so that the product cannot overflow however long the machine has run.
        return c.QuadPart / frequency_ * kUnitsPerSecond +
               c.QuadPart % frequency_ * kUnitsPerSecond / frequency_;
    }

private:
    HRESULT DefaultDevice(ComPtr<IMMDevice>& device, std::wstring* id)
    {
        if (!enumerator_) return E_UNEXPECTED;
        HRESULT hr = enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, device.put());
        if (FAILED(hr)) return hr;
        LPWSTR text = nullptr;
        hr = device->GetId(&text);
        if (FAILED(hr)) return hr;
        *id = text ? text : L"";
        ::CoTaskMemFree(text);
        return S_OK;
    }

    bool comInitialized_ = false;
    int64_t frequency_ = 1;
    ComPtr<IMMDeviceEnumerator> enumerator_;
};

}  // namespace

std::unique_ptr<LoopbackDevices> MakeSystemLoopbackDevices()
{
    return std::make_unique<CSystemLoopbackDevices>();
}

CLoopbackSource::CLoopbackSource(std::unique_ptr<LoopbackDevices> devices,
                                 std::unique_ptr<CaptureSource> fallback)
    : devices_(std::move(devices)), fallback_(std::move(fallback))
{
}

CLoopbackSource::~CLoopbackSource()
{
    Close();
}

HRESULT CLoopbackSource::Open(const WAVEFORMATEX& wanted)
{
    out_ = wanted;
    HRESULT hr = devices_ ? devices_->Prepare() : E_POINTER;
    if (SUCCEEDED(hr)) hr = OpenLoopback();
    if (SUCCEEDED(hr)) {
        tick_.reset(::CreateWaitableTimerW(nullptr, FALSE, nullptr));
        if (!tick_) hr = HRESULT_FROM_WIN32(::GetLastError());
    }
    if (SUCCEEDED(hr)) return hr;
    // Before the recording starts nothing is lost by taking the recording device instead.
    loopbackFailure_ = hr;
    CloseLoopback();
    tick_.reset();
    if (!fallback_) return hr;
    usingFallback_ = true;
    return fallback_->Open(wanted);
}

HRESULT CLoopbackSource::OpenLoopback()
{
    HRESULT hr = devices_->ActivateDefault(client_.put(), &endpointId_);
    if (FAILED(hr)) return hr;
    if (!client_) return E_POINTER;
    WAVEFORMATEX* mix = nullptr;
    hr = client_->GetMixFormat(&mix);
    if (FAILED(hr)) return hr;
    if (!mix) return E_POINTER;
    const size_t size = sizeof(WAVEFORMATEX) + mix->cbSize;
    mixFormat_.assign(reinterpret_cast<const BYTE*>(mix),
                      reinterpret_cast<const BYTE*>(mix) + size);
    ::CoTaskMemFree(mix);
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(mixFormat_.data());
    if (!converter_.Open(*format, out_)) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    mixRate_ = format->nSamplesPerSec;

    hr = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK,
                             kBufferDuration, 0, format, nullptr);
    if (FAILED(hr)) return hr;
    hr = client_->GetService(__uuidof(IAudioCaptureClient),
                             reinterpret_cast<void**>(capture_.put()));
    if (FAILED(hr)) return hr;
    if (!capture_) return E_POINTER;
    contiguous_ = false;
    return S_OK;
}

void CLoopbackSource::CloseLoopback()
{
    if (client_ && started_) client_->Stop();
    capture_.reset();
    client_.reset();
    converter_.Close();
}

const wchar_t* CLoopbackSource::OpenFailureBox() const
{
    return usingFallback_ ? fallback_->OpenFailureBox() : nullptr;
}

const WAVEFORMATEX& CLoopbackSource::format() const
{
    return usingFallback_ ? fallback_->format() : out_;
}

CaptureKind CLoopbackSource::kind() const
{
    return usingFallback_ ? CaptureKind::RecordingDeviceInstead : CaptureKind::Loopback;
}

const wchar_t* CLoopbackSource::CaptureFailureText() const
{
    if (usingFallback_) return fallback_->CaptureFailureText();
    return lost_ ? failureText_ : nullptr;
}

HRESULT CLoopbackSource::Start()
{
    if (usingFallback_) return fallback_->Start();
    if (!client_) return E_UNEXPECTED;
    // The file is made by now, in this source's format: a stream that does not start (nor
    // starts again on the current default) ends the recording at the first delivery, with a
    // message and the finished file, rather than leaving one that never moves.
    HRESULT hr = client_->Start();
    if (SUCCEEDED(hr)) {
        started_ = true;
    } else if (FAILED(Reopen())) {
        lost_ = true;
        failureText_ = kStartFailedText;
    }
    origin_ = devices_->Now();
    framesPlaced_ = 0;
    nextDefaultCheck_ = origin_ + kDefaultCheck;
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(kPollMs) * 10'000;
    if (!::SetWaitableTimer(tick_.get(), &due, kPollMs, nullptr, nullptr, FALSE))
        return HRESULT_FROM_WIN32(::GetLastError());
    return S_OK;
}

HANDLE CLoopbackSource::DataReady() const
{
    return usingFallback_ ? fallback_->DataReady() : tick_.get();
}

int64_t CLoopbackSource::TimelineEnd() const
{
    const uint64_t rate = mixRate_ ? mixRate_ : 1;
    return origin_ + static_cast<int64_t>(framesPlaced_ / rate * kUnitsPerSecond +
                                          framesPlaced_ % rate * kUnitsPerSecond / rate);
}

bool CLoopbackSource::Place(const BYTE* data, uint32_t frames)
{
    if (!converter_.Convert(data, frames, pcm_)) return false;
    framesPlaced_ += frames;
    return true;
}

bool CLoopbackSource::FillSilenceTo(int64_t time)
{
    const int64_t end = TimelineEnd();
    if (time <= end) return true;
    const uint64_t frames = static_cast<uint64_t>(time - end) * mixRate_ / kUnitsPerSecond;
    if (frames == 0) return true;
    contiguous_ = false;
    return Place(nullptr, static_cast<uint32_t>(std::min<uint64_t>(frames, 0x7FFFFFFF)));
}

HRESULT CLoopbackSource::TakePacket(bool* more)
{
    *more = false;
    UINT32 next = 0;
    HRESULT hr = capture_->GetNextPacketSize(&next);
    if (FAILED(hr) || next == 0) return hr;
    BYTE* data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    UINT64 devicePosition = 0;
    UINT64 time = 0;
    hr = capture_->GetBuffer(&data, &frames, &flags, &devicePosition, &time);
    if (FAILED(hr) || hr == AUDCLNT_S_BUFFER_EMPTY) return FAILED(hr) ? hr : S_OK;

    // A packet that follows the last one directly (by the device's own count) goes on at
    // once; anything else (the first packet, one after a gap, a discontinuity) is placed by
    // its time stamp, the gap before it becoming silence.
    const bool follows = contiguous_ && devicePosition == lastDevicePosition_ &&
                         !(flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY);
    const bool stamped = !(flags & AUDCLNT_BUFFERFLAGS_TIMESTAMP_ERROR) && time != 0;
    bool ok = true;
    if (!follows && stamped && static_cast<int64_t>(time) > TimelineEnd() + kGapTolerance)
        ok = FillSilenceTo(static_cast<int64_t>(time));
    if (ok && frames > 0) ok = Place((flags & AUDCLNT_BUFFERFLAGS_SILENT) ? nullptr : data, frames);
    hr = capture_->ReleaseBuffer(frames);
    if (!ok) return E_FAIL;
    lastDevicePosition_ = devicePosition + frames;
    contiguous_ = true;
    *more = SUCCEEDED(hr);
    return hr;
}

HRESULT CLoopbackSource::Drain()
{
    // A bound on one wake-up, so a device that never runs dry cannot keep the worker from
    // its stop event.
    for (int i = 0; i < 1000; ++i) {
        bool more = false;
        const HRESULT hr = TakePacket(&more);
        if (FAILED(hr)) return hr;
        if (!more) break;
    }
    return S_OK;
}

HRESULT CLoopbackSource::Reopen()
{
    // The timeline goes on: what was placed keeps its time, the new device's frames count
    // from there at its own rate.
    const int64_t end = TimelineEnd();
    CloseLoopback();
    started_ = false;
    HRESULT hr = OpenLoopback();
    if (SUCCEEDED(hr)) hr = client_->Start();
    if (FAILED(hr)) {
        CloseLoopback();
        return hr;
    }
    started_ = true;
    origin_ = end;
    framesPlaced_ = 0;
    return S_OK;
}

HRESULT CLoopbackSource::Deliver(PcmSink& sink, CaptureCursor& cursor)
{
    if (usingFallback_) return fallback_->Deliver(sink, cursor);
    if (lost_) return AUDCLNT_E_DEVICE_INVALIDATED;
    HRESULT hr = capture_ ? Drain() : AUDCLNT_E_DEVICE_INVALIDATED;
    const int64_t now = devices_->Now();
    bool switched = false;
    if (SUCCEEDED(hr) && now >= nextDefaultCheck_) {
        nextDefaultCheck_ = now + kDefaultCheck;
        std::wstring id;
        // No default at all is the device loss Drain will see; only a different one counts.
        switched = SUCCEEDED(devices_->DefaultId(&id)) && id != endpointId_;
    }
    if (FAILED(hr) || switched) {
        // Headphones plugged in, the default switched, the device removed: go on with
        // whatever is the default now. What was captured so far still reaches the file.
        if (FAILED(Reopen())) {
            lost_ = true;
            failureText_ = kDeviceGoneText;
            const HRESULT handed = HandOver(sink, cursor);
            return FAILED(handed) ? handed : AUDCLNT_E_DEVICE_INVALIDATED;
        }
    }
    if (!FillSilenceTo(now - kHoldBack)) return E_FAIL;
    return HandOver(sink, cursor);
}

HRESULT CLoopbackSource::DeliverRest(PcmSink& sink, CaptureCursor& cursor)
{
    if (usingFallback_) return fallback_->DeliverRest(sink, cursor);
    if (lost_) return S_OK;
    // The packets that came since the last delivery; a device that fails just now only means
    // there are none. A refused write is still news.
    const HRESULT hr = Deliver(sink, cursor);
    return FAILED(hr) && hr != kCopyWriteFailed ? S_OK : hr;
}

HRESULT CLoopbackSource::HandOver(PcmSink& sink, CaptureCursor& cursor)
{
    const DWORD frameBytes = out_.nBlockAlign ? out_.nBlockAlign : 1;
    const DWORD most = kMostBytesPerWrite - kMostBytesPerWrite % frameBytes;
    size_t offset = 0;
    HRESULT result = kCopyContinue;
    while (offset < pcm_.size()) {
        const DWORD length = static_cast<DWORD>(std::min<size_t>(most, pcm_.size() - offset));
        result = CopyBlock(pcm_.data() + offset, length, sink, cursor);
        offset += length;
        if (result != kCopyContinue) break;
    }
    pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(offset));
    return result;
}

void CLoopbackSource::Close()
{
    if (usingFallback_) fallback_->Close();
    if (tick_) ::CancelWaitableTimer(tick_.get());
    CloseLoopback();
    started_ = false;
    tick_.reset();
    if (devices_) devices_->Shutdown();
}

}  // namespace velto
