/*
 * Manages GDI memory surfaces, copies sprites with a colour key, and gives the skinned window its
 * bitmap loading, back buffer and paint routing. A MemorySurface owns a memory DC with a bitmap
 * selected into it and keeps the DC's previous object, so Reset can deselect the bitmap before
 * both are freed. TransparentCopy builds masks from the key colour and composes the sprite over
 * the background off-screen.
 */
#include "recorder/ui/SkinWnd.h"

#include <optional>

namespace velto {

bool MemorySurface::Create(HDC like, int w, int h)
{
    Reset();
    UniqueMemoryDc dc(::CreateCompatibleDC(like));
    UniqueBitmap bitmap(::CreateCompatibleBitmap(like, w, h));
    if (!dc || !bitmap) return false;
    previous_ = ::SelectObject(dc.get(), bitmap.get());
    dc_ = std::move(dc);
    bitmap_ = std::move(bitmap);
    return true;
}

bool MemorySurface::Adopt(HDC like, HBITMAP bitmap)
{
    Reset();
    // The bitmap is owned from this point on, so it is freed even when the DC cannot be made.
    UniqueBitmap owned(bitmap);
    UniqueMemoryDc dc(::CreateCompatibleDC(like));
    if (!dc || !owned) return false;
    previous_ = ::SelectObject(dc.get(), owned.get());
    dc_ = std::move(dc);
    bitmap_ = std::move(owned);
    return true;
}

void MemorySurface::Reset()
{
    // The original object goes back into the DC before the bitmap is deleted, because GDI does not
    // delete a bitmap that is still selected into a DC.
    if (dc_ && previous_) ::SelectObject(dc_.get(), previous_);
    previous_ = nullptr;
    bitmap_.reset();
    dc_.reset();
}

namespace {

// A monochrome or colour bitmap in a DC of its own, for the masked copy.
struct Scratch {
    // Members are destroyed in reverse order: the selection is undone first, then the bitmap and
    // the DC are freed.
    UniqueMemoryDc dc;
    UniqueBitmap bitmap;
    std::optional<ScopedSelectObject> selected;
    Scratch(HDC like, int w, int h, bool mono)
        : dc(::CreateCompatibleDC(like)),
          bitmap(mono ? ::CreateBitmap(w, h, 1, 1, nullptr) : ::CreateCompatibleBitmap(like, w, h))
    {
        if (dc && bitmap) selected.emplace(dc.get(), bitmap.get());
    }
    bool ok() const { return dc && bitmap; }
};

}  // namespace

void TransparentCopy(HDC dst, int x, int y, int w, int h, HDC src, int srcX, int srcY, COLORREF key)
{
    if (w <= 0 || h <= 0) return;
    Scratch sprite(dst, w, h, false);
    Scratch mask(dst, w, h, true);
    Scratch inverse(dst, w, h, true);
    Scratch composite(dst, w, h, false);
    // If any scratch surface is missing, nothing is drawn. The mask is white where the sprite has
    // the key colour, and the inverse is black there. Background AND mask keeps the background
    // only at key pixels, sprite AND inverse blackens the key pixels, and OR-ing the two puts the
    // sprite over the background before one copy to dst.
    if (!sprite.ok() || !mask.ok() || !inverse.ok() || !composite.ok()) return;

    ::BitBlt(sprite.dc.get(), 0, 0, w, h, src, srcX, srcY, SRCCOPY);
    ::SetMapMode(sprite.dc.get(), ::GetMapMode(dst));
    // Colour to monochrome: pixels of the background colour become white, all others black.
    COLORREF oldBack = ::SetBkColor(sprite.dc.get(), key);
    ::BitBlt(mask.dc.get(), 0, 0, w, h, sprite.dc.get(), 0, 0, SRCCOPY);
    ::SetBkColor(sprite.dc.get(), oldBack);
    ::BitBlt(inverse.dc.get(), 0, 0, w, h, mask.dc.get(), 0, 0, NOTSRCCOPY);

    // Monochrome to colour maps white to the background colour and black to the text colour
    // of the destination DC: make them white and black so the masks work as masks.
    ::SetBkColor(composite.dc.get(), RGB(255, 255, 255));
    ::SetTextColor(composite.dc.get(), RGB(0, 0, 0));
    ::SetBkColor(sprite.dc.get(), RGB(255, 255, 255));
    ::SetTextColor(sprite.dc.get(), RGB(0, 0, 0));

    ::BitBlt(composite.dc.get(), 0, 0, w, h, dst, x, y, SRCCOPY);
    ::BitBlt(composite.dc.get(), 0, 0, w, h, mask.dc.get(), 0, 0, SRCAND);
    ::BitBlt(sprite.dc.get(), 0, 0, w, h, inverse.dc.get(), 0, 0, SRCAND);
    ::BitBlt(composite.dc.get(), 0, 0, w, h, sprite.dc.get(), 0, 0, SRCPAINT);
    ::BitBlt(dst, x, y, w, h, composite.dc.get(), 0, 0, SRCCOPY);
}

bool CSkinWnd::LoadSkinBitmap(int resourceId, MemorySurface& surface)
{
    if (!hwnd()) return false;
    auto bitmap =
        static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId),
                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // The image is loaded as a DIB section, and Adopt takes ownership of it, including when Adopt
    // fails.
    if (!bitmap) return false;
    ScopedWindowDc windowDc(hwnd());
    return surface.Adopt(windowDc.get(), bitmap);
}

bool CSkinWnd::CreateBackBuffer(MemorySurface& surface, int w, int h)
{
    ScopedWindowDc windowDc(hwnd());
    return surface.Create(windowDc.get(), w, h);
}

LRESULT CSkinWnd::HandleMessage(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint validate the update region; without them, WM_PAINT would
            // keep arriving.
            HDC dc = ::BeginPaint(hwnd(), &ps);
            Paint(dc);
            ::EndPaint(hwnd(), &ps);
            return 0;
        }
        case WM_SIZE:
            // A zero width or height, as when the window is minimised, leaves the client rectangle
            // as it was.
            if (LOWORD(lp) > 0 && HIWORD(lp) > 0) RefreshClientRect();
            return 0;
        default: return Window::HandleMessage(msg, wp, lp);
    }
}

}  // namespace velto
