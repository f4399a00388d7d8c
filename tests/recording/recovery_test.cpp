// Finishing recordings whose program died: files made by the real writers (the WAV writer,
// lame_enc.dll, WmAudSDK.dll) and left as a killed process leaves them, then recovered and
// checked with ffprobe and ffmpeg as a player would see them. Files that are not such a
// recording (finished, replaced, gone, locked) must come through untouched.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/Text.h"
#include "common/win/Handles.h"
#include "outside/wmaudsdk/WmAudioWriter.h"
#include "recorder/recording/LameBinding.h"
#include "recorder/recording/Presets.h"
#include "recorder/recording/Recovery.h"
#include "recorder/recording/WaveWriter.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Programs.h"
#include "tests/support/Tone.h"
#include "tests/wma/WmaProbe.h"

using namespace velto;
using namespace velto::test;

namespace {

constexpr int kRate = 44100;
constexpr double kToneHz = 1000.0;
constexpr double kSeconds = 3.0;

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    return WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// A killed recording keeps what reached the disk and may end inside a frame or packet.
std::vector<uint8_t> CutInsideTheEnd(std::vector<uint8_t> bytes, size_t cut)
{
    bytes.resize(bytes.size() > cut ? bytes.size() - cut : 0);
    return bytes;
}

// The tone plays in the file's middle and in its last second but one.
void ExpectToneUpToTheEnd(const std::wstring& path, double seconds)
{
    const ProbedAudio probed = ProbeAudio(path);
    ASSERT_TRUE(probed.ok);
    EXPECT_NEAR(probed.duration, seconds, 0.3);
    const std::vector<int16_t> pcm = DecodeAudio(path);
    ASSERT_GT(probed.channels, 0);
    const ToneCheck tone = MeasureTone(pcm, probed.channels, 0, probed.sampleRate, 0.4);
    EXPECT_NEAR(tone.frequency, kToneHz, 10.0);
    EXPECT_GT(tone.level, 1000.0);
    const std::vector<int16_t> left = Channel(pcm, probed.channels, 0);
    const size_t rate = static_cast<size_t>(probed.sampleRate);
    ASSERT_GT(left.size(), 2 * rate);
    const std::vector<int16_t> last(left.end() - static_cast<long>(rate * 3 / 2),
                                    left.end() - static_cast<long>(rate / 2));
    EXPECT_NEAR(EstimateFrequency(last, probed.sampleRate), kToneHz, 10.0);
    EXPECT_GT(MeanAbs(last), 1000.0);
}

class RecoveryTest : public testing::Test {
public:
    // A recording as its killed program left it, made by the real writer of each type.
    std::vector<uint8_t> KilledWav()
    {
        const std::wstring path = folder.File(L"live.wav");
        const std::vector<int16_t> pcm = MakeSine(kRate, 2, kToneHz, 8000.0, kSeconds);
        CWaveWriter writer;
        EXPECT_EQ(writer.Create(path, MakePcmFormat(2, kRate)), S_OK);
        const auto* bytes = reinterpret_cast<const BYTE*>(pcm.data());
        for (size_t done = 0; done < pcm.size() * 2;) {
            const DWORD n = static_cast<DWORD>(std::min<size_t>(10584, pcm.size() * 2 - done));
            DWORD written = 0;
            EXPECT_EQ(writer.Write(n, bytes + done, &written), S_OK);
            done += n;
        }
        return ReadFileBytes(path);  // before the finish, as a kill leaves it
    }

    std::vector<uint8_t> KilledMp3()
    {
        const std::wstring path = folder.File(L"live.mp3");
        UniqueModule module(::LoadLibraryW((BinFolder() + L"lame_enc.dll").c_str()));
        lame::EntryPoints lame;
        if (!module || !lame.Load(module.get())) {
            ADD_FAILURE() << "lame_enc.dll";
            return {};
        }
        lame::Config config = lame::MakeConfig(kRate, 128);
        DWORD samples = 0, bufferBytes = 0;
        lame::HBE_STREAM stream = nullptr;
        EXPECT_EQ(lame.beInitStream(&config, &samples, &bufferBytes, &stream), 0u);
        std::vector<int16_t> pcm = MakeSine(kRate, 2, kToneHz, 8000.0, kSeconds);
        std::vector<BYTE> out(16384);
        std::vector<uint8_t> file;
        for (size_t done = 0; done < pcm.size(); done += 8192) {
            const DWORD n = static_cast<DWORD>(std::min<size_t>(8192, pcm.size() - done));
            DWORD got = 0;
            EXPECT_EQ(lame.beEncodeChunk(stream, n, pcm.data() + done, out.data(), &got), 0u);
            file.insert(file.end(), out.begin(), out.begin() + got);
        }
        // What the encoder still held is lost with the process; the tag frame stays empty.
        lame.beCloseStream(stream);
        return file;
    }

    std::vector<uint8_t> KilledWma()
    {
        const std::wstring path = folder.File(L"live.wma");
        UniqueModule module(::LoadLibraryW((BinFolder() + kWmaWriterDll).c_str()));
        auto create = module ? reinterpret_cast<WMAudioCreateWriterFn>(
                                   ::GetProcAddress(module.get(), kCreateWriterExport))
                             : nullptr;
        if (!create) {
            ADD_FAILURE() << "WmAudSDK.dll";
            return {};
        }
        IWmaAudioWriter* writer = nullptr;
        EXPECT_EQ(create(path.c_str(), &writer), S_OK);
        const WAVEFORMATEX format = MakePcmFormat(2, kRate);
        EXPECT_EQ(writer->SetInputFormat(&format), S_OK);
        EXPECT_EQ(writer->SetOutputFormat(64000, kRate, 2, 0), S_OK);
        // A little more than the time checked: the encoder and the stream hold the rest.
        const std::vector<int16_t> pcm = MakeSine(kRate, 2, kToneHz, 8000.0, kSeconds + 1.0);
        EXPECT_EQ(writer->AppendPcm(reinterpret_cast<const BYTE*>(pcm.data()),
                                    static_cast<DWORD>(pcm.size() * 2)),
                  S_OK);
        std::vector<uint8_t> onDisk = ReadFileBytes(path);
        writer->Release();
        return onDisk;
    }

    TempFolder folder{L"velto-recovery"};
};

TEST_F(RecoveryTest, KilledRecordingsOfEachTypeAreFinishedAndPlayToTheirEnd)
{
    struct Case {
        const wchar_t* name;
        std::vector<uint8_t> (RecoveryTest::*make)();
        size_t cut;  // bytes of the last frame or packet that did not reach the disk
    } const cases[] = {
        {L"killed.wav", &RecoveryTest::KilledWav, 3},
        {L"killed.mp3", &RecoveryTest::KilledMp3, 100},
        {L"killed.wma", &RecoveryTest::KilledWma, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(velto::WideToUtf8(c.name));
        const std::vector<uint8_t> killed = CutInsideTheEnd((this->*c.make)(), c.cut);
        ASSERT_GT(killed.size(), 10000u);
        const std::wstring path = folder.File(c.name);
        ASSERT_TRUE(WriteBytes(path, killed));

        const RecoveredFile recovered = RecoverInterruptedRecording(path);
        ASSERT_TRUE(recovered.recovered);
        const std::vector<uint8_t> after = ReadFileBytes(path);
        // Never longer; only a WMA file loses its cut packet.
        EXPECT_LE(after.size(), killed.size());
        const ProbedAudio probed = ProbeAudio(path);
        EXPECT_NEAR(recovered.milliseconds / 1000.0, probed.duration, 0.15);
        const double expected = std::wstring(c.name).find(L".wma") != std::wstring::npos
                                    ? recovered.milliseconds / 1000.0
                                    : kSeconds;
        ExpectToneUpToTheEnd(path, expected);

        // Finished now: a second look changes nothing.
        EXPECT_FALSE(RecoverInterruptedRecording(path).recovered);
        EXPECT_EQ(ReadFileBytes(path), after);
    }
}

TEST_F(RecoveryTest, TheRepairedWavHeaderCountsWholeFramesAndSaysFinished)
{
    std::vector<uint8_t> killed = CutInsideTheEnd(KilledWav(), 3);
    // As an older recorder left it: both lengths 0.
    for (size_t at : {size_t{4}, size_t{52}})
        for (size_t i = 0; i < 4; ++i) killed[at + i] = 0;
    const std::wstring path = folder.File(L"zero.wav");
    ASSERT_TRUE(WriteBytes(path, killed));
    const RecoveredFile recovered = RecoverInterruptedRecording(path);
    ASSERT_TRUE(recovered.recovered);
    const std::vector<uint8_t> after = ReadFileBytes(path);
    const uint32_t data = static_cast<uint32_t>((killed.size() - 56) / 4 * 4);
    EXPECT_EQ(Le32(after, 52), data);
    EXPECT_EQ(Le32(after, 4), data + 48);
    EXPECT_EQ(Le32(after, 44), 0u);
    EXPECT_EQ(after.size(), killed.size());
    EXPECT_EQ(recovered.milliseconds, uint64_t{data} * 1000 / (kRate * 4));
}

// What must be left alone, without a word: the repair neither fails loudly nor touches it.
TEST_F(RecoveryTest, FilesThatAreNotAnInterruptedRecordingAreLeftAlone)
{
    // A finished WAV file, by the writer's own finish.
    const std::wstring finished = folder.File(L"finished.wav");
    {
        CWaveWriter writer;
        ASSERT_EQ(writer.Create(finished, MakePcmFormat(2, kRate)), S_OK);
        std::vector<BYTE> silence(40000);
        DWORD written = 0;
        ASSERT_EQ(writer.Write(static_cast<DWORD>(silence.size()), silence.data(), &written), S_OK);
        ASSERT_EQ(writer.Finish(0), S_OK);
    }
    const std::wstring replacedMp3 = folder.File(L"replaced.mp3");
    ASSERT_TRUE(WriteFileBytes(replacedMp3, std::string(5000, 'x')));
    const std::wstring textAsWma = folder.File(L"notes.wma");
    ASSERT_TRUE(WriteFileBytes(textAsWma, "a text the user saved under the old name\r\n"));
    const std::wstring emptyWav = folder.File(L"empty.wav");
    ASSERT_TRUE(WriteFileBytes(emptyWav, ""));
    // A killed recording held open by another program that lets nobody write.
    const std::wstring locked = folder.File(L"locked.wav");
    ASSERT_TRUE(WriteBytes(locked, KilledWav()));
    UniqueFile holder(::CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    // A killed recording under a name of another type.
    const std::wstring renamed = folder.File(L"renamed.txt");
    ASSERT_TRUE(WriteBytes(renamed, KilledWav()));

    for (const std::wstring& path : {finished, replacedMp3, textAsWma, emptyWav, locked, renamed}) {
        SCOPED_TRACE(velto::WideToUtf8(path));
        const std::vector<uint8_t> before = ReadFileBytes(path);
        EXPECT_FALSE(RecoverInterruptedRecording(path).recovered);
        EXPECT_EQ(ReadFileBytes(path), before);
    }
    for (const wchar_t* gone : {L"Z:\\no such drive\\take.wav", L"", L"C:\\nowhere\\take.mp3"}) {
        SCOPED_TRACE(velto::WideToUtf8(gone));
        EXPECT_FALSE(RecoverInterruptedRecording(folder.File(L"deleted.wma")).recovered);
        EXPECT_FALSE(RecoverInterruptedRecording(gone).recovered);
    }
}

TEST(RecoveryMessageText, NamesTheFileAndItsLength)
{
    EXPECT_EQ(
        RecoveryMessage(L"C:\\녹음\\Noname.wav", 3723999),
        L"지난번 녹음이 끝나지 않은 채 프로그램이 종료되어 녹음 파일을 복구하였습니다.\r\n\r\n"
        L"C:\\녹음\\Noname.wav\r\n\r\n녹음 길이 : 01:02:03");
}

}  // namespace
