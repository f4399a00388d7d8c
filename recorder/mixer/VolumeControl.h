// The system's recording controls, opened from the main window and from the recording-level
// page by one rule: the Windows volume control "sndvol32.exe" in recording mode where the
// system has one, otherwise the Sound control panel's recording page.
#pragma once

#include <string>

namespace velto {

// The Windows volume control under `windowsDir`: "\sndvol32.exe", then
// "\system32\sndvol32.exe", then "\system\sndvol32.exe". Empty when none exists.
std::wstring FindVolumeControl(const std::wstring& windowsDir);

// Starts the recording controls; false when nothing could be started.
bool OpenRecordingControls();

}  // namespace velto
