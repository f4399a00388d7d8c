// Reading and writing a file at an offset, leaving its file pointer alone: for the repairs that
// patch a few header fields of a file another program may have left unfinished.
#pragma once

#include <windows.h>

#include <cstdint>

namespace velto {

// True when all `size` bytes were read (or written) at `offset`.
inline bool ReadAt(HANDLE file, uint64_t offset, void* data, DWORD size)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    return ::ReadFile(file, data, size, &done, &at) && done == size;
}

inline bool WriteAt(HANDLE file, uint64_t offset, const void* data, DWORD size)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    return ::WriteFile(file, data, size, &done, &at) && done == size;
}

}  // namespace velto
