// A recording survives the death of the program: the real VeltoRecorder.exe records a played
// tone in each file type and is ended from outside (TerminateProcess) in the middle. The file
// as it is then must play (WAV, MP3) to within two seconds of the recorded time; the next start
// finishes it (all three types), says so once, and the file decodes to the tone up to the cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Text.h"
#include "recorder/recording/Presets.h"
#include "tests/support/DialogWatcher.h"
#include "tests/support/Tone.h"
#include "tests/support/UiDriver.h"
#include "tests/wma/WmaProbe.h"

using namespace velto;
using namespace velto::test;

namespace {

constexpr double kToneHz = 1000.0;
constexpr POINT kRecordButton{32, 115};
constexpr wchar_t kRecoveredText[] = L"지난번 녹음이 끝나지 않은 채 프로그램이 종료되어";

// Decodes and checks the tone in the middle and in the second before the end.
void ExpectToneUpToTheCut(const std::wstring& path)
{
    const ProbedAudio probed = ProbeAudio(path);
    ASSERT_TRUE(probed.ok);
    const std::vector<int16_t> pcm = DecodeAudio(path);
    const std::vector<int16_t> left = Channel(pcm, probed.channels, 0);
    const size_t rate = static_cast<size_t>(probed.sampleRate);
    ASSERT_GT(left.size(), 3 * rate);
    const std::vector<int16_t> middle(left.begin() + static_cast<long>(left.size() / 3),
                                      left.begin() + static_cast<long>(left.size() * 2 / 3));
    EXPECT_NEAR(EstimateFrequency(middle, probed.sampleRate), kToneHz, 10.0);
    EXPECT_GT(MeanAbs(middle), 1000.0);
    // Up to the cut: the last whole second but the final moment still holds the tone.
    const std::vector<int16_t> last(left.end() - static_cast<long>(rate * 3 / 2),
                                    left.end() - static_cast<long>(rate / 4));
    EXPECT_NEAR(EstimateFrequency(last, probed.sampleRate), kToneHz, 10.0);
    EXPECT_GT(MeanAbs(last), 1000.0);
}

class CrashRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        // Plain ASCII: ffprobe gets the path on a Linux command line.
        folder_ =
            std::wstring(temp) + L"velto-crash-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        DeleteRecorderSettings();
        SetRecorderString(L"SavePath", folder_);
        SetRecorderDword(L"AutoStop", 0);
    }
    void TearDown() override
    {
        p_.Terminate();
        DeleteRecorderSettings();
        for (const wchar_t* name : {L"Noname.wav", L"Noname.mp3", L"Noname.wma"})
            ::DeleteFileW((folder_ + name).c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }
    POINT At(POINT client) const { return p_.ToScreen(client); }

    std::wstring folder_;
    RecorderProcess p_;
};

TEST_F(CrashRecoveryTest, AKilledRecordingOfEachTypePlaysAndIsFinishedAtTheNextStart)
{
    struct Case {
        int type;
        const wchar_t* file;
        bool playsWithoutTheProgram;  // WAV and MP3 play as the kill left them
    } const cases[] = {
        {kRecordWav, L"Noname.wav", true},
        {kRecordMp3, L"Noname.mp3", true},
        {kRecordWma, L"Noname.wma", false},
    };
    TonePlayer tone(kToneHz, 8000.0, 600.0);
    ASSERT_TRUE(tone.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.file));
        SetRecorderDword(L"RecordType", static_cast<DWORD>(c.type));
        SetRecorderDword(L"SelQuality", static_cast<DWORD>(DefaultQuality(c.type)));
        const std::wstring file = folder_ + c.file;
        ::DeleteFileW(file.c_str());
        ASSERT_TRUE(p_.Start());
        {
            DialogWatcher boxes(p_.pid());
            TimeDisplayReader time;
            ASSERT_TRUE(WaitUntil([&] { return PathBoxText(p_.window()) == file; }, 10000));
            mouse::LeftClick(At(kRecordButton));
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return StatusText(p_.window()).find(L" DirectRecording") != std::wstring::npos;
                },
                10000))
                << "the recording did not start";
            ASSERT_TRUE(WaitUntil([&] { return time.ReadSeconds(p_.window()) >= 6; }, 30000))
                << "the time display does not advance";
            std::wstring remembered;
            EXPECT_TRUE(ReadRecorderString(L"Recording", &remembered));
            EXPECT_EQ(remembered, file);
            ::Sleep(500);
            const int shown = time.ReadSeconds(p_.window());
            // Ended from outside, as a crash or the task manager would end it.
            ASSERT_TRUE(::TerminateProcess(p_.process(), 9));
            ASSERT_TRUE(p_.WaitForExit(10000));
            EXPECT_TRUE(boxes.Seen().empty());

            const ProbedAudio killed = ProbeAudio(file);
            if (c.playsWithoutTheProgram) {
                ASSERT_TRUE(killed.ok) << "the killed file does not play";
                // The display showed whole seconds; the kill came up to a second later.
                EXPECT_NEAR(killed.duration, shown + 0.5, 2.0);
                ExpectToneUpToTheCut(file);
            }
            std::printf("%ls as killed at %d s: %s, %.2f s\n", c.file, shown,
                        killed.ok ? "plays" : "does not play", killed.duration);
        }

        // The next start finishes the file and says so, once.
        ASSERT_TRUE(p_.Start());
        DialogWatcher after(p_.pid());
        ASSERT_TRUE(after.WaitFor(kRecoveredText, 15000)) << "no word of the recovery";
        std::wstring said;
        for (const auto& d : after.Seen())
            if (d.text.find(kRecoveredText) != std::wstring::npos) {
                said = d.text;
                EXPECT_EQ(d.caption, L"VeltoRecorder");
            }
        EXPECT_NE(said.find(file), std::wstring::npos) << WideToUtf8(said);
        std::wstring remembered;
        EXPECT_FALSE(ReadRecorderString(L"Recording", &remembered));
        const ProbedAudio finished = ProbeAudio(file);
        ASSERT_TRUE(finished.ok);
        EXPECT_GT(finished.duration, 4.5);
        const unsigned seconds = static_cast<unsigned>(finished.duration + 0.5);
        // The length told is the one a player finds (to the second).
        const std::wstring told = said.substr(said.rfind(L':') - 5);
        EXPECT_TRUE(told == FormatW(L"00:00:%02u", seconds) ||
                    told == FormatW(L"00:00:%02u", seconds - 1))
            << WideToUtf8(told);
        ExpectToneUpToTheCut(file);
        std::printf("%ls recovered: %.2f s, told \"%ls\"\n", c.file, finished.duration,
                    told.c_str());

        // Told once: the start after says nothing.
        p_.Terminate();
        ASSERT_TRUE(p_.Start());
        DialogWatcher quiet(p_.pid());
        ::Sleep(3000);
        for (const auto& d : quiet.Seen())
            EXPECT_EQ(d.text.find(kRecoveredText), std::wstring::npos);
        p_.Terminate();
    }
}

// A remembered file that is gone or now holds something else is forgotten without a word,
// and the program starts as always.
TEST_F(CrashRecoveryTest, ARememberedFileThatIsGoneOrReplacedIsForgottenQuietly)
{
    const std::wstring replaced = folder_ + L"Noname.wav";
    ASSERT_TRUE(WriteWavFile(replaced, MakeSine(44100, 2, kToneHz, 8000.0, 1.0), 44100, 2));
    const std::vector<std::wstring> remembered = {replaced, folder_ + L"deleted.mp3",
                                                  L"Q:\\no drive\\take.wma"};
    for (const std::wstring& path : remembered) {
        SCOPED_TRACE(WideToUtf8(path));
        SetRecorderString(L"Recording", path);
        ASSERT_TRUE(p_.Start());
        DialogWatcher boxes(p_.pid());
        ::Sleep(3000);
        for (const auto& d : boxes.Seen())
            EXPECT_EQ(d.text.find(kRecoveredText), std::wstring::npos);
        std::wstring left;
        EXPECT_FALSE(ReadRecorderString(L"Recording", &left));
        p_.Terminate();
    }
    const ProbedAudio probed = ProbeAudio(replaced);
    EXPECT_NEAR(probed.duration, 1.0, 0.05);
}

}  // namespace
