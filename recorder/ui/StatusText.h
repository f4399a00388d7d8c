// The status line's two texts, from a recording's format, its file and, after a stop, the
// file's size. Text work only: COutputFiles looks the size up and hands it over, so the
// composition runs (and is checked) anywhere, on any input.
#pragma once

#include <cstdint>
#include <string>

namespace velto {

// What the status line shows when there is no finished recording to tell of.
inline constexpr wchar_t kIdleStatusText[] = L"VeltoRecorder v1.02";

// What a recording takes, named after its format and file while it runs (" - <name>").
inline constexpr wchar_t kSourceStereoMixText[] = L"스테레오 믹스 녹음";
inline constexpr wchar_t kSourceLoopbackText[] = L"스피커로 들리는 소리 녹음";
inline constexpr wchar_t kSourceMicrophoneText[] = L"마이크 녹음";
inline constexpr wchar_t kSourceFallbackText[] =
    L"스피커 소리를 받을 수 없어 기본 녹음 장치로 녹음";
// Once, when the first 10 seconds of a recording held nothing but digital silence.
inline constexpr wchar_t kSilentStartText[] =
    L"녹음을 시작하고 10초 동안 들어온 소리가 없습니다. 녹음은 계속합니다.";

// complete: "Recording Complete <file> (<kb>)KByte <kbps>Kbps - <rate>Hz, <Mono|Stereo>", or
// the idle text when the file does not exist (`fileExists` false) or holds less than 1 KiB.
// Otherwise: "<TYPE> DirectRecording <kbps>Kbps - <rate>Hz, <Mono|Stereo>, <file>".
std::wstring FormatStatusText(int complete, int type, int quality, const std::wstring& file,
                              bool fileExists, uint64_t fileBytes);

}  // namespace velto
