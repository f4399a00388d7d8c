/*
 * Chooses and tracks the file a recording goes to, and watches the space left for it. COutputFiles
 * builds numbered names in the save folder and runs the save dialog. It keeps currentFile_ in step
 * with the host's path box, while the host supplies the record type, the quality and the window
 * that receives stop notifications. CheckDiskSpace redraws the free-space figure when it changes
 * and, while recording, posts a stop when space runs low.
 */
#include "recorder/ui/OutputFiles.h"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "common/Text.h"
#include "recorder/dialogs/MessageDlg.h"
#include "recorder/recording/Presets.h"
#include "recorder/recording/Recorder.h"
#include "recorder/ui/StatusText.h"

namespace velto {

namespace {

constexpr DWORD kSaveDialogFlags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE |
                                   OFN_EXPLORER | OFN_ENABLESIZING;
// Pins the combined flag value, so any change to the set is caught at compile time.
static_assert(kSaveDialogFlags == 0x890802);
// The longest path the wide file functions take.
constexpr size_t kPathCapacity = 32768;

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Size of an existing regular file; false when there is none.
bool FileSize(const std::wstring& path, ULONGLONG* size)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(ExtendedLengthPath(path).c_str(), GetFileExInfoStandard, &data))
        return false;
    // A directory counts as no file; the size joins the high and low 32-bit halves.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    *size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return true;
}

}  // namespace

bool SystemFreeSpace(const std::wstring& root, ULONGLONG* bytesAvailable)
{
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return false;
    *bytesAvailable = available.QuadPart;
    return true;
}

std::wstring ExtendedLengthPath(const std::wstring& path)
{
    if (path.size() < MAX_PATH) return path;
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
    if (path.size() > 2 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return path;
}

bool PathTaken(const std::wstring& path)
{
    // Anything whose attributes can be read counts as taken, a directory included; a lookup that
    // fails for any reason counts as free.
    return ::GetFileAttributesW(ExtendedLengthPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring ComposeStatusText(int complete, int type, int quality, const std::wstring& file)
{
    ULONGLONG size = 0;
    const bool exists = complete && FileSize(file, &size);
    return FormatStatusText(complete, type, quality, file, exists, size);
}

COutputFiles::COutputFiles(OutputFilesHost& host, std::wstring saveFolder, std::wstring baseName)
    : host_(host), baseName_(std::move(baseName))
{
    SetSaveFolder(std::move(saveFolder));
    freeMegabytesShown_ = GetFreeMegabytes();
}

void COutputFiles::SetSaveFolder(std::wstring folder)
{
    // The trailing separator lets the base name be appended directly; an empty folder stays empty,
    // so the names built from it are relative.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    saveFolder_ = std::move(folder);
}

std::wstring COutputFiles::MakeUniqueName() const
{
    const int type = host_.CurrentRecordType();
    const std::wstring candidate = saveFolder_ + baseName_ + L"." + FileExtension(type);
    // Split at the last dot of the whole name: a base name may have dots of its own.
    std::wstring stem = candidate, extension = FileExtension(type);
    const size_t dot = candidate.rfind(L'.');
    if (dot != std::wstring::npos) {
        stem = candidate.substr(0, dot);
        extension = candidate.substr(dot + 1);
    }
    std::wstring name = candidate;
    // Numbering starts at 2 and the first free name wins: with rec.ext and rec2.ext taken, the
    // result is rec3.ext.
    for (int n = 2; PathTaken(name); ++n) name = stem + std::to_wstring(n) + L"." + extension;
    return name;
}

void COutputFiles::ProposeNewFile()
{
    currentFile_ = MakeUniqueName();
    host_.SetPathBoxText(currentFile_);
}

// Returns 1 with the chosen path, -1 when the dialog rejects the initial name, and 0 for a cancel
// or any other failure. The buffer holds at least kPathCapacity characters and is zero-filled, so
// the copied name is terminated.
int COutputFiles::RunSaveDialog(const std::wstring& initialName, std::wstring* chosen) const
{
    const int type = host_.CurrentRecordType();
    const std::wstring filter = SaveDialogFilter(type);
    std::vector<wchar_t> buffer(std::max(kPathCapacity, initialName.size() + 1), L'\0');
    initialName.copy(buffer.data(), initialName.size());

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = host_.NotifyWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = saveFolder_.empty() ? nullptr : saveFolder_.c_str();
    ofn.lpstrTitle = kSaveDialogTitle;
    ofn.Flags = kSaveDialogFlags;
    ofn.lpstrDefExt = FileExtension(type);
    if (!::GetSaveFileNameW(&ofn))
        return ::CommDlgExtendedError() == FNERR_INVALIDFILENAME ? -1 : 0;
    *chosen = buffer.data();
    return 1;
}

int COutputFiles::ChooseSaveFile(int proposeNew)
{
    const std::wstring initialName = proposeNew ? MakeUniqueName() : host_.PathBoxText();
    std::wstring chosen;
    int result = RunSaveDialog(initialName, &chosen);
    // A name the dialog refuses to start with must not keep it from opening at all.
    if (result < 0) result = RunSaveDialog(L"", &chosen);
    // A cancel, or a second failure, posts NOTIFY_STOP to the notify window and leaves the current
    // file, the box and the folder unchanged.
    if (result <= 0) {
        ::PostMessageW(host_.NotifyWindow(), WM_RECORDER_NOTIFY, NOTIFY_STOP, 0);
        return 0;
    }
    host_.SetPathBoxText(chosen);
    currentFile_ = chosen;
    const size_t slash = chosen.rfind(L'\\');
    // The save folder follows the chosen file, and the space check runs again because the new file
    // may be on another drive.
    if (slash != std::wstring::npos) saveFolder_ = chosen.substr(0, slash + 1);
    CheckDiskSpace();
    return 1;
}

std::wstring COutputFiles::GetOutputPath()
{
    // Refreshes currentFile_ from the box, so the status text names what the box holds.
    currentFile_ = host_.PathBoxText();
    return currentFile_;
}

int COutputFiles::GetFreeMegabytes() const
{
    // Only folders that start with a drive letter are measured; UNC or relative folders give -1.
    // For example, 5368709120 free bytes shifted right by 20 give 5120 megabytes, and any count
    // above INT_MAX is capped.
    if (saveFolder_.size() < 2 || !IsDriveLetter(saveFolder_[0]) || saveFolder_[1] != L':')
        return -1;
    const std::wstring root = std::wstring(1, saveFolder_[0]) + L":\\";
    ULONGLONG available = 0;
    if (!freeSpace_(root, &available)) return -1;
    const ULONGLONG megabytes = available >> 20;
    return megabytes > INT_MAX ? INT_MAX : static_cast<int>(megabytes);
}

void COutputFiles::CheckDiskSpace()
{
    const int megabytes = GetFreeMegabytes();
    // The figure is redrawn only when the megabyte value differs from the one last shown.
    if (megabytes != freeMegabytesShown_) {
        freeMegabytesShown_ = megabytes;
        host_.RedrawFreeSpace();
    }
    // -1 is an unknown amount, not an empty drive: such a folder never starts a recording
    // (the recorders refuse it), and a drive that cannot be asked mid-way is not stopped.
    if (!IsRecording() || megabytes < 0 || megabytes >= kStopBelowMegabytes) return;
    ::PostMessageW(host_.NotifyWindow(), WM_RECORDER_NOTIFY, NOTIFY_STOP, 0);
    CMessageDlg::Show(kLowSpaceText, nullptr, CMessageDlg::Buttons::Confirm, host_.NotifyWindow());
}

std::wstring COutputFiles::ComposeStatusText(int complete) const
{
    return velto::ComposeStatusText(complete, host_.CurrentRecordType(), host_.CurrentQuality(),
                                    currentFile_);
}

}  // namespace velto
