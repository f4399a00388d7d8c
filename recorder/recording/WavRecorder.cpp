/*
 * Records to WAV by giving CRecorder a DirectSound capture source, a PCM format from the WAV
 * preset for the current quality, and a step owning a CWaveWriter. The step creates the file in
 * Begin and receives sample bytes in Write. In Finish it replaces the unfinished fact marker with
 * 0.
 */
#include "recorder/recording/WavRecorder.h"

#include <memory>

#include "recorder/recording/CaptureEngine.h"
#include "recorder/recording/DirectSoundSource.h"
#include "recorder/recording/Presets.h"
#include "recorder/recording/WaveWriter.h"

namespace velto {

namespace {

// The WAV file: created when the capture is set up, written by the worker, finished by Stop
// after the worker has ended.
class CWavStep : public EncoderStep {
public:
    bool Begin(const std::wstring& outputPath, const WAVEFORMATEX& format,
               const CReporter& reporter) override
    {
        if (SUCCEEDED(writer_.Create(outputPath, format))) return true;
        // A file that cannot be created is reported before false ends the setup.
        reporter.PostError(kFileCreateError);
        return false;
    }
    uint64_t MaxDataBytes(const WAVEFORMATEX& format) const override
    {
        // The writer's limit keeps the whole file under 2 GiB in whole, even-length frames.
        return MaxWaveDataBytes(format);
    }
    HRESULT Write(DWORD length, const BYTE* bytes, DWORD* written) override
    {
        return writer_.Write(length, bytes, written);
    }
    void Finish() override
    {
        // Only a file that Create opened is finished.
        if (writer_.isOpen()) writer_.Finish(kFactValue);
    }

private:
    static constexpr DWORD kFactValue = 0;
    CWaveWriter writer_;
};

}  // namespace

CWavRecorder::CWavRecorder(RecorderHost& host, uint64_t maxDataBytes)
    : CRecorder(host), maxDataBytes_(maxDataBytes)
{
}

CWavRecorder::~CWavRecorder()
{
    EndRecording();
}

std::unique_ptr<CaptureSource> CWavRecorder::CreateSource()
{
    return std::make_unique<CDirectSoundSource>();
}

std::unique_ptr<EncoderStep> CWavRecorder::CreateStep()
{
    return std::make_unique<CWavStep>();
}

WAVEFORMATEX CWavRecorder::WantedFormat() const
{
    return MakePcmFormat(PresetChannels(kRecordWav, quality_),
                         PresetSampleRate(kRecordWav, quality_));
}

}  // namespace velto
