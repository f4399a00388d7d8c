// The skin's pieces without the window: the colour-keyed sprite copy, and the program's own
// artwork and menu resources as the window expects them.
#include <gtest/gtest.h>

#include <vector>

#include "recorder/res/resource.h"
#include "recorder/ui/SkinLayout.h"
#include "recorder/ui/SkinWnd.h"
#include "tests/support/UiDriver.h"

using namespace velto;

namespace {

// A 32-bit top-down DIB section in a memory DC, for reading pixels back exactly.
class Canvas {
public:
    // The negative height makes the DIB top-down, so row y starts at bits_[y * w]. At 32 bits a
    // pixel rows have no padding, which lets Set and Get index bits_ directly.
    Canvas(int w, int h) : w_(w), h_(h)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = ::CreateCompatibleDC(nullptr);
        bitmap_ = ::CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                                     nullptr, 0);
        // The previous object is kept so the destructor can select it back in, releasing the
        // section from the DC before deleting it.
        old_ = ::SelectObject(dc_, bitmap_);
    }
    ~Canvas()
    {
        ::SelectObject(dc_, old_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    void Fill(COLORREF c)
    {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) Set(x, y, c);
    }
    // DIB pixels are stored as 0x00RRGGBB, while COLORREF is 0x00BBGGRR, so the channels are
    // reordered on the way in and back in Get.
    void Set(int x, int y, COLORREF c)
    {
        bits_[y * w_ + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    COLORREF Get(int x, int y) const
    {
        ::GdiFlush();
        uint32_t v = bits_[y * w_ + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
};

TEST(Skin, TransparentCopyKeepsTheBackgroundWhereTheSpriteHasTheKeyColour)
{
    const COLORREF back = RGB(216, 226, 234), ink = RGB(50, 54, 106), nearKey = RGB(1, 0, 0);
    Canvas sprite(4, 2), target(8, 4);
    sprite.Fill(RGB(0, 0, 0));
    sprite.Set(1, 0, ink);
    sprite.Set(2, 1, nearKey);  // almost black is not the key
    target.Fill(back);
    target.Set(3, 1, RGB(10, 200, 30));  // the background under a key pixel shows through

    // The 4x2 sprite lands at (2,1): sprite (1,0) goes to (3,1), (2,1) to (4,2), and the key
    // pixels (0,0) and (3,1) to (2,1) and (5,2).
    TransparentCopy(target.dc(), 2, 1, 4, 2, sprite.dc(), 0, 0, RGB(0, 0, 0));

    EXPECT_EQ(target.Get(3, 1), ink);
    EXPECT_EQ(target.Get(4, 2), nearKey);
    EXPECT_EQ(target.Get(2, 1), back);
    EXPECT_EQ(target.Get(5, 2), back);
    EXPECT_EQ(target.Get(0, 0), back);  // outside the rectangle nothing changes
    EXPECT_EQ(target.Get(7, 3), back);

    // Another key colour works the same way.
    target.Fill(back);
    sprite.Fill(ink);
    // Only sprite (0,0) carries the magenta key here, and with the copy at (0,0) it maps to target
    // (0,0).
    sprite.Set(0, 0, RGB(255, 0, 255));
    TransparentCopy(target.dc(), 0, 0, 4, 2, sprite.dc(), 0, 0, RGB(255, 0, 255));
    EXPECT_EQ(target.Get(0, 0), back);
    EXPECT_EQ(target.Get(1, 0), ink);
}

class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded as a data file and image resource, the executable's code never runs while its
        // resources are read.
        module_ = ::LoadLibraryExW((test::TestBinFolder() + L"VeltoRecorder.exe").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { ::FreeLibrary(module_); }
    HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, SkinIsA302By350TwentyFourBitBitmap)
{
    // Type 2 is RT_BITMAP. The resource data begins with the BITMAPINFOHEADER, with no file header
    // in front, so the cast reads it directly.
    HRSRC info = ::FindResourceW(module_, MAKEINTRESOURCEW(IDB_SKIN), MAKEINTRESOURCEW(2));
    ASSERT_NE(info, nullptr);
    const auto* header =
        static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(module_, info)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 302);
    EXPECT_EQ(header->biHeight, 350);
    EXPECT_EQ(header->biBitCount, 24);
}

TEST_F(ProgramResources, DigitSpritesAreKeyedAndTheGreyArrowPointsWithItsTip)
{
    // The large digits lie on the key colour; their lit segments never are the key.
    auto bitmap = static_cast<HBITMAP>(
        ::LoadImageW(module_, MAKEINTRESOURCEW(IDB_SKIN), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    // The DIB section is blitted into a Canvas so pixels can be read in its known layout.
    Canvas skin(302, 350);
    HDC source = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(source, bitmap);
    ::BitBlt(skin.dc(), 0, 0, 302, 350, source, 0, 0, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    ::DeleteObject(bitmap);
    for (int d = 0; d <= 9; ++d) {
        int lit = 0, key = 0;
        // Digit d starts at x = 12 * d in the strip at kLargeDigitY; every pixel counts as either
        // key (black) or lit.
        for (int y = 0; y < skin::kLargeDigitH; ++y)
            for (int x = 0; x < skin::kLargeDigitW; ++x)
                (skin.Get(12 * d + x, skin::kLargeDigitY + y) == RGB(0, 0, 0) ? key : lit)++;
        EXPECT_GT(lit, 20) << "digit " << d;
        EXPECT_GT(key, 60) << "digit " << d;
    }

    auto cursor = static_cast<HCURSOR>(
        ::LoadImageW(module_, MAKEINTRESOURCEW(IDCUR_GREY_ARROW), IMAGE_CURSOR, 0, 0, 0));
    ASSERT_NE(cursor, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(::GetIconInfo(cursor, &ii));
    EXPECT_FALSE(ii.fIcon);
    // A hotspot at (0,0) puts the click point at the cursor image's top-left pixel.
    EXPECT_EQ(ii.xHotspot, 0u);
    EXPECT_EQ(ii.yHotspot, 0u);
    if (ii.hbmColor) ::DeleteObject(ii.hbmColor);
    if (ii.hbmMask) ::DeleteObject(ii.hbmMask);
    ::DestroyCursor(cursor);
    EXPECT_NE(::LoadImageW(module_, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, 32, 32, 0), nullptr);
}

TEST_F(ProgramResources, ContextMenuOffersAboutHelpAndBugBoardInItsSecondPopup)
{
    HMENU menu = ::LoadMenuW(module_, MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
    ASSERT_NE(menu, nullptr);
    HMENU help = ::GetSubMenu(menu, 1);
    ASSERT_NE(help, nullptr);
    // Then, after a separator, the choice of what to record.
    ASSERT_EQ(::GetMenuItemCount(help), 6);
    EXPECT_EQ(::GetMenuItemID(help, 0), static_cast<UINT>(ID_APP_ABOUT));
    EXPECT_EQ(::GetMenuItemID(help, 1), static_cast<UINT>(ID_HELP_PAGE));
    EXPECT_EQ(::GetMenuItemID(help, 2), static_cast<UINT>(ID_BUG_BOARD));
    EXPECT_EQ(::GetMenuItemID(help, 4), static_cast<UINT>(ID_SOURCE_WHAT_YOU_HEAR));
    EXPECT_EQ(::GetMenuItemID(help, 5), static_cast<UINT>(ID_SOURCE_MICROPHONE));
    wchar_t text[64] = {};
    ::GetMenuStringW(help, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"VeltoRecorder 정보(&A)...");
    ::DestroyMenu(menu);
}

}  // namespace
