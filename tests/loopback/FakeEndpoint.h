// A default output endpoint for the loopback source's tests: COM-shaped IAudioClient and
// IAudioCaptureClient that hand out scripted packets in a mix format by a fake clock, and the
// LoopbackDevices seam that makes one of them the default. Objects live in the test; their
// reference counts are kept but never free them.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <audioclient.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "recorder/recording/LoopbackSource.h"

namespace velto::test {

inline constexpr int64_t kUnits = 10'000'000;  // 100-ns units a second

struct FakeClock {
    int64_t now = 1000 * kUnits;
};

struct FakePacket {
    int64_t availableAt = 0;  // on the fake clock
    uint32_t frames = 0;
    DWORD flags = 0;
    uint64_t devicePosition = 0;
    uint64_t stamp = 0;
    std::vector<BYTE> data;
};

class FakeEndpoint;

class FakeCaptureClient : public IAudioCaptureClient {
public:
    explicit FakeCaptureClient(FakeEndpoint& endpoint) : endpoint_(endpoint) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** data, UINT32* frames, DWORD* flags,
                                        UINT64* devicePosition, UINT64* qpcPosition) override;
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(UINT32 frames) override;
    HRESULT STDMETHODCALLTYPE GetNextPacketSize(UINT32* frames) override;
    long refs = 0;

private:
    FakeEndpoint& endpoint_;
};

class FakeEndpoint : public IAudioClient {
public:
    FakeEndpoint(FakeClock& clock, std::wstring id, int rate, int channels, bool isFloat = true,
                 int bits = 32);

    // Plays a sine of `hz` at `amplitude` (of full scale) on every channel from `start` (on
    // the fake clock) for `seconds`, in packets of `packetMs`. Device positions run on from
    // the last packet unless `gapFrames` says the device skipped some.
    void Play(int64_t start, double seconds, double hz, double amplitude, int packetMs = 10,
              DWORD flags = 0, uint64_t gapFrames = 0);

    FakeClock& clock;
    std::wstring id;
    std::vector<BYTE> mix;  // WAVEFORMATEXTENSIBLE
    std::deque<FakePacket> packets;
    HRESULT serviceResult = S_OK;  // what GetService answers
    HRESULT initializeResult = S_OK;
    HRESULT startResult = S_OK;
    bool lost = false;  // every capture call fails as for a removed device
    bool initialized = false;
    bool started = false;
    DWORD streamFlags = 0;
    FakeCaptureClient capture{*this};
    long refs = 0;
    uint64_t nextDevicePosition = 0;
    uint64_t toneFrame = 0;  // the sine's phase runs on across Play calls

    const WAVEFORMATEX& format() const
    {
        return *reinterpret_cast<const WAVEFORMATEX*>(mix.data());
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Initialize(AUDCLNT_SHAREMODE mode, DWORD flags,
                                         REFERENCE_TIME duration, REFERENCE_TIME periodicity,
                                         const WAVEFORMATEX* format, LPCGUID session) override;
    HRESULT STDMETHODCALLTYPE GetBufferSize(UINT32* frames) override;
    HRESULT STDMETHODCALLTYPE GetStreamLatency(REFERENCE_TIME* latency) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPadding(UINT32* frames) override;
    HRESULT STDMETHODCALLTYPE IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format,
                                                WAVEFORMATEX** closest) override;
    HRESULT STDMETHODCALLTYPE GetMixFormat(WAVEFORMATEX** format) override;
    HRESULT STDMETHODCALLTYPE GetDevicePeriod(REFERENCE_TIME* normal,
                                              REFERENCE_TIME* minimum) override;
    HRESULT STDMETHODCALLTYPE Start() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE SetEventHandle(HANDLE event) override;
    HRESULT STDMETHODCALLTYPE GetService(REFIID iid, void** out) override;
};

// The seam: `current` is the default endpoint (null: there is none).
class FakeDevices : public LoopbackDevices {
public:
    explicit FakeDevices(FakeClock& clock) : clock_(clock) {}
    HRESULT ActivateDefault(IAudioClient** client, std::wstring* id) override;
    HRESULT DefaultId(std::wstring* id) override;
    int64_t Now() override { return clock_.now; }

    FakeEndpoint* current = nullptr;
    int activations = 0;

private:
    FakeClock& clock_;
};

}  // namespace velto::test
