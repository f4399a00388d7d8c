// Recovering a recording that the program's death interrupted (a crash, the process ended from
// outside, a power loss, a session that ended without telling us). The main window remembers
// the file while it records; at the next start the file is finished here, as far as it goes:
//
// - WAV: the RIFF and data lengths are set to the whole sample frames on the disk and the fact
//   value (FF FF FF FF while recording) to 0;
// - MP3: LAME's tag frame, still empty, gets the frame and byte counts of the whole frames;
// - WMA: the ASF file is cut to its whole packets and its header rewritten, as after a full disk.
//
// Only a file that still looks like our unfinished recording of that type is touched: a file
// that is gone, cannot be opened for writing (locked, a drive that is gone) or now holds
// something else (finished, another format) is left alone. Nothing here makes a file longer,
// and only WMA is cut, by the part of a packet the program did not finish.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace velto {

struct RecoveredFile {
    bool recovered = false;
    uint64_t milliseconds = 0;  // the length of the recording as finished
};

// Finishes the interrupted recording at `path`, its type taken from its name's extension.
RecoveredFile RecoverInterruptedRecording(const std::wstring& path);

// The pieces, on a file open for reading and writing; false leaves the file untouched.
bool RecoverWav(HANDLE file, uint64_t* milliseconds);
bool RecoverMp3(HANDLE file, uint64_t* milliseconds);
bool RecoverWma(HANDLE file, uint64_t* milliseconds);

// What the user is told, once, at the start after a recovery.
std::wstring RecoveryMessage(const std::wstring& path, uint64_t milliseconds);

}  // namespace velto
