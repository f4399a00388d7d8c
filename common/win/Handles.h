// Small owning wrappers for Win32 handles. Each kind of handle has its own traits; the
// wrappers cannot be copied, only moved, so every handle has exactly one owner.
#pragma once

#include <windows.h>

#include <utility>

namespace velto {

template <typename Traits>
class ScopedHandle {
public:
    using Type = typename Traits::Type;

    ScopedHandle() noexcept = default;
    explicit ScopedHandle(Type h) noexcept : h_(h) {}
    ~ScopedHandle() { reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    // Takes the other wrapper's handle and leaves the other holding the traits' empty value, so
    // only one of them will ever close it.
    ScopedHandle(ScopedHandle&& other) noexcept : h_(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept
    {
        // Closes whatever this wrapper held, then adopts the other's handle. The other is left
        // empty.
        if (this != &other) reset(other.release());
        return *this;
    }

    Type get() const noexcept { return h_; }
    // Tests against the traits' own empty value. A UniqueFile holding INVALID_HANDLE_VALUE, which
    // is what a failed CreateFileW returns, reads false. A UniqueHandle reads false on null.
    explicit operator bool() const noexcept { return h_ != Traits::Invalid(); }
    // Gives the handle up without closing it; from then on the caller must close it.
    Type release() noexcept { return std::exchange(h_, Traits::Invalid()); }
    void reset(Type h = Traits::Invalid()) noexcept
    {
        // The new value is stored before the old one is closed, so the wrapper never holds a
        // handle that has already been closed. For example, reset(h2) on a wrapper holding h1
        // closes h1 and keeps h2, while reset() with no argument just closes h1.
        Type old = std::exchange(h_, h);
        if (old != Traits::Invalid()) Traits::Close(old);
    }
    // For APIs that fill in a handle through a pointer.
    Type* put() noexcept
    {
        // Closes any handle already held, so a handle written through the returned pointer does
        // not leak the previous one.
        reset();
        return &h_;
    }

private:
    Type h_ = Traits::Invalid();
};

struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};
// CreateFileW reports failure as INVALID_HANDLE_VALUE rather than null, hence separate traits from
// the kernel-handle ones.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};
// Search handles from FindFirstFileW must be closed with FindClose, not CloseHandle.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::FindClose(h); }
};
struct ModuleTraits {
    using Type = HMODULE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::FreeLibrary(h); }
};
struct RegKeyTraits {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::RegCloseKey(h); }
};
// One traits template serves every GDI object type (bitmap, brush, font, region), all released
// with DeleteObject.
template <typename T>
struct GdiObjectTraits {
    using Type = T;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DeleteObject(h); }
};
// For DCs made by CreateCompatibleDC, or returned by a printer dialog, which DeleteDC frees. DCs
// from GetDC go through ScopedWindowDc instead.
struct MemoryDcTraits {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DeleteDC(h); }
};
struct MenuTraits {
    using Type = HMENU;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DestroyMenu(h); }
};

using UniqueHandle = ScopedHandle<KernelHandleTraits>;  // events, threads, semaphores, mutexes
using UniqueFile = ScopedHandle<FileHandleTraits>;
using UniqueFind = ScopedHandle<FindHandleTraits>;
using UniqueModule = ScopedHandle<ModuleTraits>;
using UniqueRegKey = ScopedHandle<RegKeyTraits>;
using UniqueMenu = ScopedHandle<MenuTraits>;
using UniqueMemoryDc = ScopedHandle<MemoryDcTraits>;
template <typename T>
using UniqueGdiObject = ScopedHandle<GdiObjectTraits<T>>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
using UniqueBrush = UniqueGdiObject<HBRUSH>;
using UniqueFont = UniqueGdiObject<HFONT>;
using UniqueRegion = UniqueGdiObject<HRGN>;

// Selects an object into a DC for the lifetime of the scope.
class ScopedSelectObject {
public:
    // old_ is what SelectObject displaced. Declare this after the object's owner, so the old
    // object is put back before the scoped one is deleted.
    ScopedSelectObject(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(::SelectObject(dc, obj)) {}
    ~ScopedSelectObject() { ::SelectObject(dc_, old_); }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A window DC obtained with GetDC, released at the end of the scope.
class ScopedWindowDc {
public:
    explicit ScopedWindowDc(HWND hwnd) noexcept : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
    ~ScopedWindowDc()
    {
        // GetDC can return null, in which case there is nothing to release.
        if (dc_) ::ReleaseDC(hwnd_, dc_);
    }
    ScopedWindowDc(const ScopedWindowDc&) = delete;
    ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Minimal owning pointer for COM-style interfaces (anything with Release()).
template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    // Adopts the caller's reference as it is; it adds no reference of its own.
    explicit ComPtr(T* p) noexcept : p_(p) {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& o) noexcept
    {
        // Drops this pointer's own reference before taking the other's, which leaves the other
        // empty.
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    T** put() noexcept
    {
        // Releases any interface already held, so one filled in through the returned pointer does
        // not leak the old reference.
        reset();
        return &p_;
    }
    void reset() noexcept
    {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // Returns the pointer without Release; the caller now owns that reference.
    T* detach() noexcept { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

}  // namespace velto
