/*
 * Converts a device's mix audio to 16-bit PCM through an FFmpeg resampler context. Open works out
 * the mix's sample format, 24-bit packing and channel mask, refuses shapes it cannot take, builds
 * the resampler and prepares one chunk of silence input. Convert splits the input into chunks of
 * kChunkFrames frames, widens packed 24-bit samples or uses the silence chunk in place of null
 * data, and ConvertChunk appends each chunk's output to the caller's vector. Open calls Close
 * first, so a converter can be opened again.
 */
#include "recorder/recording/MixConverter.h"

#include <ks.h>
#include <ksmedia.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace velto {

namespace {

// Silence and long packets are converted in pieces of this many input frames, so the
// scratch buffers stay small whatever a gap or a device hands over.
constexpr uint32_t kChunkFrames = 4800;

// The resampler's sample format for the mix, whether its samples arrive in three bytes, and the
// extensible channel mask (0 when the format carries none).
struct MixShape {
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    bool packed24 = false;
    uint64_t channelMask = 0;
};

bool IsFloat(const WAVEFORMATEX& f)
{
    if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return true;
    // A cbSize under 22 leaves no room for the extensible fields, so SubFormat is only read when
    // they are there.
    if (f.wFormatTag != WAVE_FORMAT_EXTENSIBLE || f.cbSize < 22) return false;
    const auto& x = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(f);
    return IsEqualGUID(x.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) != 0;
}

bool IsPcm(const WAVEFORMATEX& f)
{
    if (f.wFormatTag == WAVE_FORMAT_PCM) return true;
    if (f.wFormatTag != WAVE_FORMAT_EXTENSIBLE || f.cbSize < 22) return false;
    const auto& x = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(f);
    return IsEqualGUID(x.SubFormat, KSDATAFORMAT_SUBTYPE_PCM) != 0;
}

MixShape ShapeOf(const WAVEFORMATEX& f)
{
    MixShape shape;
    // Float of any other size and PCM of any other depth leave the format at NONE, which Open
    // refuses.
    if (IsFloat(f)) {
        if (f.wBitsPerSample == 32) shape.format = AV_SAMPLE_FMT_FLT;
        if (f.wBitsPerSample == 64) shape.format = AV_SAMPLE_FMT_DBL;
    } else if (IsPcm(f)) {
        switch (f.wBitsPerSample) {
            case 8: shape.format = AV_SAMPLE_FMT_U8; break;
            case 16: shape.format = AV_SAMPLE_FMT_S16; break;
            case 24:
                // The 3-byte samples are given to the resampler as 32-bit, because Convert first
                // widens each one into the top three bytes of four.
                shape.format = AV_SAMPLE_FMT_S32;
                shape.packed24 = true;
                break;
            case 32: shape.format = AV_SAMPLE_FMT_S32; break;
            default: break;
        }
    }
    if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE && f.cbSize >= 22)
        shape.channelMask = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(f).dwChannelMask;
    return shape;
}

// The speakers the mask names when they are exactly the channels there are; otherwise the
// usual layout for that many channels.
AVChannelLayout LayoutOf(int channels, uint64_t mask)
{
    AVChannelLayout layout{};
    // A mask with two bits set on a two-channel mix is used as given; a mask with six bits set on
    // that mix falls back to the default stereo layout.
    if (mask != 0 && av_popcount64(mask) == channels &&
        av_channel_layout_from_mask(&layout, mask) == 0)
        return layout;
    av_channel_layout_default(&layout, channels);
    return layout;
}

}  // namespace

CMixConverter::~CMixConverter()
{
    Close();
}

void CMixConverter::Close()
{
    if (swr_) swr_free(&swr_);
    swr_ = nullptr;
    widened_.clear();
    silence_.clear();
}

bool CMixConverter::Open(const WAVEFORMATEX& mix, const WAVEFORMATEX& out)
{
    Close();
    const MixShape shape = ShapeOf(mix);
    // The block align must match channels times depth exactly: 2 channels of 24-bit need 6, so a
    // 24-bit format padded to an 8-byte frame is refused.
    if (shape.format == AV_SAMPLE_FMT_NONE || mix.nChannels < 1 || mix.nChannels > 8 ||
        mix.nSamplesPerSec < 1000 || mix.nSamplesPerSec > 768000 ||
        mix.nBlockAlign != mix.nChannels * mix.wBitsPerSample / 8)
        return false;
    // The output may only be 16-bit mono or stereo.
    if (out.wBitsPerSample != 16 || out.nChannels < 1 || out.nChannels > 2) return false;

    AVChannelLayout inLayout = LayoutOf(mix.nChannels, shape.channelMask);
    AVChannelLayout outLayout = LayoutOf(out.nChannels, 0);
    const int r = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16,
                                      static_cast<int>(out.nSamplesPerSec), &inLayout, shape.format,
                                      static_cast<int>(mix.nSamplesPerSec), 0, nullptr);
    // The local layouts are released right after setup, whether or not the context was made.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (r < 0 || !swr_ || swr_init(swr_) < 0) {
        // Frees a half-built context, so isOpen stays false after a failed Open.
        Close();
        return false;
    }
    packed24_ = shape.packed24;
    inFrameBytes_ = mix.nBlockAlign;
    outFrameBytes_ = out.nChannels * 2u;
    // Silence skips the widening step, so for packed 24-bit it is built in the widened size: 2
    // channels give 8 bytes a frame, not 6.
    const uint32_t silenceFrameBytes = packed24_ ? mix.nChannels * 4u : inFrameBytes_;
    // Unsigned 8-bit silence is 128, every other format's is 0.
    silence_.assign(size_t{kChunkFrames} * silenceFrameBytes,
                    shape.format == AV_SAMPLE_FMT_U8 ? 0x80 : 0);
    return true;
}

bool CMixConverter::Convert(const BYTE* data, uint32_t frames, std::vector<BYTE>& out)
{
    if (!swr_) return false;
    while (frames > 0) {
        // For example, 10000 frames go through as 4800, 4800 and 400.
        const uint32_t n = std::min(frames, kChunkFrames);
        const BYTE* chunk = data;
        if (!data) {
            chunk = silence_.data();
        } else if (packed24_) {
            // Three bytes become the top three of four: the resampler knows no packed 24.
            const size_t samples = size_t{n} * inFrameBytes_ / 3;
            widened_.resize(samples * 4);
            for (size_t i = 0; i < samples; ++i) {
                widened_[i * 4] = 0;
                std::memcpy(&widened_[i * 4 + 1], data + i * 3, 3);
            }
            chunk = widened_.data();
        }
        if (!ConvertChunk(chunk, n, out)) return false;
        // Silence never advances, so the same chunk is read again for each piece.
        if (data) data += size_t{n} * inFrameBytes_;
        frames -= n;
    }
    return true;
}

bool CMixConverter::ConvertChunk(const BYTE* data, uint32_t frames, std::vector<BYTE>& out)
{
    // The vector is grown to the resampler's upper bound for this chunk and trimmed to what it
    // really produced; on failure it returns to its former size, so earlier output is kept.
    const int most = swr_get_out_samples(swr_, static_cast<int>(frames));
    if (most < 0) return false;
    const size_t before = out.size();
    out.resize(before + size_t(most) * outFrameBytes_);
    uint8_t* target = out.data() + before;
    const uint8_t* source = data;
    const int made = swr_convert(swr_, &target, most, &source, static_cast<int>(frames));
    if (made < 0) {
        out.resize(before);
        return false;
    }
    out.resize(before + size_t(made) * outFrameBytes_);
    return true;
}

}  // namespace velto
