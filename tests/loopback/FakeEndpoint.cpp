/*
 * Implements the fake output endpoint's two COM faces: FakeEndpoint answers IAudioClient from its
 * public fields, and FakeCaptureClient answers IAudioCaptureClient by reading that same endpoint's
 * packet queue. Play fills the queue in advance with a sine tone in the mix format, each packet
 * stamped on the fake clock. GetNextPacketSize releases the front packet only once clock.now
 * reaches its availableAt, so audio is delivered only when the test moves the clock forward. Tests
 * script failures through lost, initializeResult, startResult and serviceResult. FakeDevices hands
 * out the current endpoint and clears its initialized and started flags on every activation.
 */
#include "tests/loopback/FakeEndpoint.h"

#include <ks.h>
#include <ksmedia.h>

#include <cmath>
#include <cstring>

namespace velto::test {

// Hands out itself for IUnknown or IAudioCaptureClient only; AddRef just moves a counter that
// never frees the object.
HRESULT FakeCaptureClient::QueryInterface(REFIID iid, void** out)
{
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IAudioCaptureClient))) {
        *out = this;
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// A lost device is checked before a stopped stream, and both leave *frames at 0. A packet still in
// the future gives 0 frames with S_OK, meaning nothing yet rather than an error.
HRESULT FakeCaptureClient::GetNextPacketSize(UINT32* frames)
{
    *frames = 0;
    if (endpoint_.lost) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (!endpoint_.started) return AUDCLNT_E_NOT_INITIALIZED;
    if (!endpoint_.packets.empty() && endpoint_.packets.front().availableAt <= endpoint_.clock.now)
        *frames = endpoint_.packets.front().frames;
    return S_OK;
}

HRESULT FakeCaptureClient::GetBuffer(BYTE** data, UINT32* frames, DWORD* flags,
                                     UINT64* devicePosition, UINT64* qpcPosition)
{
    if (endpoint_.lost) return AUDCLNT_E_DEVICE_INVALIDATED;
    UINT32 next = 0;
    // This reuses GetNextPacketSize's rules, but only a lost device returns early. A stream that
    // is not started also ends up here as an empty buffer.
    GetNextPacketSize(&next);
    if (next == 0) {
        *frames = 0;
        return AUDCLNT_S_BUFFER_EMPTY;
    }
    // The packet stays at the front until ReleaseBuffer, so a repeated GetBuffer returns the same
    // bytes.
    FakePacket& p = endpoint_.packets.front();
    *data = p.data.data();
    *frames = p.frames;
    *flags = p.flags;
    if (devicePosition) *devicePosition = p.devicePosition;
    if (qpcPosition) *qpcPosition = p.stamp;
    return S_OK;
}

HRESULT FakeCaptureClient::ReleaseBuffer(UINT32 frames)
{
    // The release must name exactly the front packet's frame count. A partial release, or a
    // release with nothing queued, fails and leaves the queue unchanged.
    if (endpoint_.packets.empty() || endpoint_.packets.front().frames != frames)
        return AUDCLNT_E_INVALID_SIZE;
    endpoint_.packets.pop_front();
    return S_OK;
}

FakeEndpoint::FakeEndpoint(FakeClock& c, std::wstring name, int rate, int channels, bool isFloat,
                           int bits)
    : clock(c), id(std::move(name))
{
    WAVEFORMATEXTENSIBLE x{};
    x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    x.Format.nChannels = static_cast<WORD>(channels);
    x.Format.nSamplesPerSec = static_cast<DWORD>(rate);
    x.Format.wBitsPerSample = static_cast<WORD>(bits);
    // For example, 6 channels of 32 bits give a block of 24 bytes, and 24 × 48000 gives 1,152,000
    // bytes a second.
    x.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    x.Format.nAvgBytesPerSec = x.Format.nBlockAlign * x.Format.nSamplesPerSec;
    x.Format.cbSize = 22;
    x.Samples.wValidBitsPerSample = static_cast<WORD>(bits);
    x.dwChannelMask = channels == 6   ? KSAUDIO_SPEAKER_5POINT1
                      : channels == 2 ? KSAUDIO_SPEAKER_STEREO
                      : channels == 1 ? KSAUDIO_SPEAKER_MONO
                                      : 0;
    x.SubFormat = isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    // The whole extensible struct is kept as raw bytes, so Initialize can compare a caller's
    // format byte for byte and format() can read its leading WAVEFORMATEX.
    mix.assign(reinterpret_cast<const BYTE*>(&x), reinterpret_cast<const BYTE*>(&x) + sizeof x);
}

void FakeEndpoint::Play(int64_t start, double seconds, double hz, double amplitude, int packetMs,
                        DWORD flags, uint64_t gapFrames)
{
    const WAVEFORMATEX& f = format();
    // At 48 kHz with 10 ms packets this is 480 frames. The last packet is always full, so a length
    // that is not a whole number of packets is rounded up.
    const uint32_t perPacket = f.nSamplesPerSec * packetMs / 1000;
    const uint64_t total = static_cast<uint64_t>(seconds * f.nSamplesPerSec + 0.5);
    // The jump is applied once, before the first packet of this call. For example, 14400 frames at
    // 48 kHz is 0.3 s.
    nextDevicePosition += gapFrames;
    for (uint64_t done = 0; done < total; done += perPacket) {
        FakePacket p;
        p.frames = perPacket;
        p.flags = flags;
        p.devicePosition = nextDevicePosition;
        // The stamp is in 100-ns units. At 48 kHz, the second packet (done = 480) lands 480 ×
        // 10,000,000 / 48000 = 100,000 units, or 10 ms, after start.
        p.stamp =
            static_cast<uint64_t>(start + static_cast<int64_t>(done * kUnits / f.nSamplesPerSec));
        // Available once its last frame has been played, as a real device hands it over.
        p.availableAt = static_cast<int64_t>(p.stamp) + packetMs * 10'000;
        p.data.resize(size_t{perPacket} * f.nBlockAlign);
        for (uint32_t i = 0; i < perPacket; ++i, ++toneFrame) {
            const double v = amplitude * std::sin(2 * 3.14159265358979323846 * hz * toneFrame /
                                                  f.nSamplesPerSec);
            for (int c = 0; c < f.nChannels; ++c) {
                BYTE* at =
                    p.data.data() + size_t{i} * f.nBlockAlign + size_t(c) * f.wBitsPerSample / 8;
                // Only the sample width picks the encoding: 32 bits are written as float, and any
                // other width as 16-bit integers.
                if (f.wBitsPerSample == 32) {
                    const float s = static_cast<float>(v);
                    std::memcpy(at, &s, 4);
                } else {
                    const auto s = static_cast<int16_t>(v * 32767);
                    std::memcpy(at, &s, 2);
                }
            }
        }
        nextDevicePosition += perPacket;
        packets.push_back(std::move(p));
    }
}

HRESULT FakeEndpoint::QueryInterface(REFIID iid, void** out)
{
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IAudioClient))) {
        *out = this;
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeEndpoint::Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME,
                                 REFERENCE_TIME, const WAVEFORMATEX* format, LPCGUID)
{
    // A scripted failure wins over every other check.
    if (FAILED(initializeResult)) return initializeResult;
    if (initialized) return AUDCLNT_E_ALREADY_INITIALIZED;
    if (mode != AUDCLNT_SHAREMODE_SHARED || !format) return E_INVALIDARG;
    // The caller must pass the exact mix bytes, cbSize and extension included, as GetMixFormat
    // returns them. Any other format is refused.
    if (std::memcmp(format, mix.data(), mix.size()) != 0) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    // The flags are kept so tests can check that the loopback flag was asked for.
    streamFlags = flags;
    initialized = true;
    return S_OK;
}

HRESULT FakeEndpoint::GetBufferSize(UINT32* frames)
{
    *frames = format().nSamplesPerSec * 2;
    return S_OK;
}
HRESULT FakeEndpoint::GetStreamLatency(REFERENCE_TIME* latency)
{
    *latency = 100'000;
    return S_OK;
}
HRESULT FakeEndpoint::GetCurrentPadding(UINT32* frames)
{
    *frames = 0;
    return E_NOTIMPL;
}
HRESULT FakeEndpoint::IsFormatSupported(AUDCLNT_SHAREMODE, const WAVEFORMATEX*, WAVEFORMATEX**)
{
    return E_NOTIMPL;
}
HRESULT FakeEndpoint::GetMixFormat(WAVEFORMATEX** out)
{
    // The copy is in COM task memory, which the caller owns and frees.
    auto* copy = static_cast<BYTE*>(::CoTaskMemAlloc(mix.size()));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, mix.data(), mix.size());
    *out = reinterpret_cast<WAVEFORMATEX*>(copy);
    return S_OK;
}
HRESULT FakeEndpoint::GetDevicePeriod(REFERENCE_TIME* normal, REFERENCE_TIME* minimum)
{
    if (normal) *normal = 100'000;
    if (minimum) *minimum = 30'000;
    return S_OK;
}
HRESULT FakeEndpoint::Start()
{
    if (lost) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (!initialized) return AUDCLNT_E_NOT_INITIALIZED;
    // If Start fails, started stays false, so later capture calls see AUDCLNT_E_NOT_INITIALIZED.
    if (FAILED(startResult)) return startResult;
    started = true;
    return S_OK;
}
HRESULT FakeEndpoint::Stop()
{
    // Queued packets survive a stop and come out again after a later Start.
    started = false;
    return S_OK;
}
HRESULT FakeEndpoint::Reset()
{
    return S_OK;
}
HRESULT FakeEndpoint::SetEventHandle(HANDLE)
{
    // Event-driven use is refused, so a client of this fake has to poll.
    return AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED;
}
HRESULT FakeEndpoint::GetService(REFIID iid, void** out)
{
    *out = nullptr;
    if (!initialized) return AUDCLNT_E_NOT_INITIALIZED;
    if (FAILED(serviceResult)) return serviceResult;
    if (!IsEqualIID(iid, __uuidof(IAudioCaptureClient))) return E_NOINTERFACE;
    // The capture client is a member of the endpoint, so every successful call returns the same
    // object.
    return capture.QueryInterface(iid, out);
}

HRESULT FakeDevices::ActivateDefault(IAudioClient** client, std::wstring* id)
{
    // With no default endpoint, nothing is counted and the client and id are left untouched.
    if (!current) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    ++activations;
    // A client is initialised once; a new activation is a new client of the same device.
    current->initialized = false;
    current->started = false;
    *id = current->id;
    *client = current;
    current->AddRef();
    return S_OK;
}

// This reports the current id without activating or counting, so a caller can notice a changed
// default cheaply.
HRESULT FakeDevices::DefaultId(std::wstring* id)
{
    if (!current) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    *id = current->id;
    return S_OK;
}

}  // namespace velto::test
