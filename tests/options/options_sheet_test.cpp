// The options sheet as the user meets it: its tabs and layout, its close box, and the
// auto-stop page's load, save and cancel against the settings key.
#include <gtest/gtest.h>

#include <memory>

#include "common/ProgramFolder.h"
#include "common/Text.h"
#include "recorder/app/AboutDlg.h"
#include "recorder/app/Banner.h"
#include "recorder/dialogs/OptionSheet.h"
#include "recorder/recording/Recorder.h"
#include "recorder/res/resource.h"
#include "tests/options/SheetDriver.h"
#include "tests/support/DialogWatcher.h"

using namespace velto;
using namespace velto::test;

namespace {

// The caption does two jobs: it locates the sheet's window in WaitForWindow, and it tells the
// watcher which box to leave alone. A sheet with any other caption would be neither found nor
// spared.
constexpr wchar_t kSheetCaption[] = L"옵션 및 정보";

// With a null name, GetModuleHandleW returns the running executable, so the sheet's string and
// dialog resources are loaded from the test program itself.
HINSTANCE Instance()
{
    return ::GetModuleHandleW(nullptr);
}

// Boxes other than the sheet are answered; the sheet is the test's to drive.
int AnswerAllButTheSheet(const SeenDialog& d)
{
    // Returning 0 leaves the sheet open for the test to press its buttons. Every other caption
    // gets the watcher's default answer rather than waiting for a user.
    if (d.caption == kSheetCaption) return 0;
    return DialogWatcher::DefaultAnswer(d);
}

// Members are destroyed in reverse order of declaration. The runner goes first, then the sheet,
// then host, watcher and registry, so the sheet outlives its thread and the host outlives the
// sheet that points at it.
class OptionSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test stops here if the private registry is not usable, before any setting is
        // written or read.
        ASSERT_TRUE(registry.ok());
        // The shared auto-stop state starts each test enabled at 300 s, so a value read after OK
        // can only have come from the sheet.
        g_autoStop.enabled = 1;
        g_autoStop.seconds = 300;
    }

    // Opens the sheet on its own thread; returns its window.
    HWND Open()
    {
        // Assigning here destroys any previous sheet. This is why the loops reset the runner after
        // each Press: no finished thread object is then left holding a pointer to a sheet this
        // line frees.
        sheet = std::make_unique<COptionSheet>(Instance(), &host);
        COptionSheet* s = sheet.get();
        // DoModal blocks until the sheet closes, so it runs on SheetThread while the test thread
        // posts messages and reads window state.
        runner = std::make_unique<SheetThread>([s] { return s->DoModal(nullptr); });
        return runner->WaitForWindow(kSheetCaption);
    }

    // The press is posted rather than sent, so the sheet's own thread handles it. WaitForEnd then
    // asserts that DoModal actually returned.
    void Press(HWND sheetWindow, int button)
    {
        ::PostMessageW(sheetWindow, PSM_PRESSBUTTON, button, 0);
        ASSERT_TRUE(runner->WaitForEnd());
    }

    PrivateUserRegistry registry;
    DialogWatcher watcher{0, &AnswerAllButTheSheet};
    CountingMainWindowOps host;
    std::unique_ptr<COptionSheet> sheet;
    std::unique_ptr<SheetThread> runner;  // destroyed first: it closes a sheet left open
};

}  // namespace

TEST_F(OptionSheetTest, OpensWithItsThreeTabsInOrderOnTheMixerPage)
{
    HWND w = Open();
    ASSERT_TRUE(w);
    const std::vector<std::wstring> expected = {L"볼륨조절옵션", L"자동정지", L"벨토레코더정보"};
    EXPECT_EQ(TabLabels(w), expected);
    EXPECT_EQ(::SendMessageW(w, PSM_GETCURRENTPAGEHWND, 0, 0),
              reinterpret_cast<LRESULT>(PageWindow(w, 0)));
    EXPECT_TRUE(::GetDlgItem(PageWindow(w, 0), IDC_MIXER_SETUP));
    // No Apply button: only OK and Cancel are there to press.
    HWND apply = ::GetDlgItem(w, 0x3021);
    EXPECT_TRUE(!apply || !::IsWindowVisible(apply));
    Press(w, PSBTN_CANCEL);
}

// The baseline sheet is measured first and fully closed inside the inner block. Two windows with
// the same caption are never open at once, so WaitForWindow cannot pick the wrong one.
TEST_F(OptionSheetTest, IsLaidOutSmallerThanItsPagesAndCentred)
{
    // The same pages in a plain sheet show where the system would put everything.
    auto plainPages = std::make_unique<COptionSheet>(Instance(), nullptr);
    // Plain holds the same three pages, caption string and no-Apply flag, but it is a bare
    // CPropertySheet, so its rectangles show the system's own layout.
    struct Plain : CPropertySheet {
        explicit Plain(COptionSheet& pages) : CPropertySheet(Instance(), IDS_OPTION_SHEET)
        {
            header().dwFlags |= PSH_NOAPPLYNOW;
            AddPage(pages.mixerPage());
            AddPage(pages.autoStopPage());
            AddPage(pages.aboutPage());
        }
    };
    // plainPages only lends its page objects; its own sheet is never opened.
    auto plain = std::make_unique<Plain>(*plainPages);
    RECT plainSheet{}, plainTab{}, plainPage{}, plainOk{}, plainCancel{};
    {
        Plain* p = plain.get();
        SheetThread t([p] { return p->DoModal(nullptr); });
        HWND w = t.WaitForWindow(kSheetCaption);
        ASSERT_TRUE(w);
        ::GetWindowRect(w, &plainSheet);
        // Rectangles are taken relative to each sheet's window, so child positions compare
        // regardless of where each sheet sits on screen.
        WindowRectIn(reinterpret_cast<HWND>(::SendMessageW(w, PSM_GETTABCONTROL, 0, 0)), w,
                     plainTab);
        WindowRectIn(PageWindow(w, 0), w, plainPage);
        WindowRectIn(::GetDlgItem(w, IDOK), w, plainOk);
        WindowRectIn(::GetDlgItem(w, IDCANCEL), w, plainCancel);
        ::PostMessageW(w, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        ASSERT_TRUE(t.WaitForEnd());
    }

    HWND w = Open();
    ASSERT_TRUE(w);
    RECT s{}, tab{}, page{}, ok{}, cancel{};
    ::GetWindowRect(w, &s);
    WindowRectIn(reinterpret_cast<HWND>(::SendMessageW(w, PSM_GETTABCONTROL, 0, 0)), w, tab);
    WindowRectIn(PageWindow(w, 0), w, page);
    WindowRectIn(::GetDlgItem(w, IDOK), w, ok);
    WindowRectIn(::GetDlgItem(w, IDCANCEL), w, cancel);

    auto width = [](const RECT& r) { return r.right - r.left; };
    auto height = [](const RECT& r) { return r.bottom - r.top; };
    // The sheet is 70 px narrower and 40 px shorter: a 400×300 baseline must give 330×260.
    EXPECT_EQ(width(s), width(plainSheet) - 70);
    EXPECT_EQ(height(s), height(plainSheet) - 40);
    // The tab control and first page keep their top-left corner and shrink by the same 70 and 40,
    // so they stay inside the smaller sheet.
    for (auto [now, before, name] :
         {std::tuple{tab, plainTab, "tab control"}, std::tuple{page, plainPage, "first page"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(now.left, before.left);
        EXPECT_EQ(now.top, before.top);
        EXPECT_EQ(width(now), width(before) - 70);
        EXPECT_EQ(height(now), height(before) - 40);
    }
    // OK and Cancel keep their size but move left 70 and up 40, staying the same distance from the
    // bottom-right corner.
    for (auto [now, before, name] :
         {std::tuple{ok, plainOk, "OK"}, std::tuple{cancel, plainCancel, "Cancel"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(now.left, before.left - 70);
        EXPECT_EQ(now.top, before.top - 40);
        EXPECT_EQ(width(now), width(before));
    }
    // Without an owner the sheet sits in the middle of the work area.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // One pixel of slack allows for integer halving. A work area from 0 to 1920 has centre 960,
    // and the sheet's centre may be 959 to 961.
    EXPECT_NEAR((s.left + s.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((s.top + s.bottom) / 2, (work.top + work.bottom) / 2, 1);
    Press(w, PSBTN_CANCEL);
}

namespace {

// Records, on the sheet's thread, whether OK and Cancel were still enabled when the pages
// heard that the sheet is being cancelled.
struct CloseProbe {
    static inline HWND sheet = nullptr;
    static inline int notices = 0;
    static inline bool okEnabled = true, cancelEnabled = true;
    // A WH_CALLWNDPROC hook sees each sent message before the window procedure does. The button
    // states are therefore read as the notification arrives, before any page handles it.
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp)
    {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
        // lParam is checked for null before it is read as an NMHDR, and nothing is recorded until
        // the sheet's window is known.
        if (code == HC_ACTION && m->message == WM_NOTIFY && sheet && m->lParam) {
            const auto* n = reinterpret_cast<const NMHDR*>(m->lParam);
            if (n->code == PSN_QUERYCANCEL || n->code == PSN_RESET) {
                ++notices;
                // The AND keeps a flag false once any notice finds the button disabled. With
                // notices seeing enabled and then disabled, okEnabled ends false.
                okEnabled = okEnabled && ::IsWindowEnabled(::GetDlgItem(sheet, IDOK));
                cancelEnabled = cancelEnabled && ::IsWindowEnabled(::GetDlgItem(sheet, IDCANCEL));
            }
        }
        // The message is always passed on, so the sheet still receives every notification the
        // probe inspects.
        return ::CallNextHookEx(nullptr, code, wp, lp);
    }
};

}  // namespace

TEST_F(OptionSheetTest, TheCloseBoxDisablesOkAndCancelThenCancels)
{
    // A stored 3725 differs from the 9 typed below, so an unwanted save would show up as a changed
    // value.
    WriteSetting(L"RecStopTime", 3725);
    WriteSetting(L"AutoStop", 1);
    HWND w = Open();
    ASSERT_TRUE(w);
    HWND autoStop = ShowTab(w, 1);
    ::SetDlgItemTextW(autoStop, IDC_AUTOSTOP_SECONDS, L"9");
    CloseProbe::sheet = w;
    HHOOK hook =
        ::SetWindowsHookExW(WH_CALLWNDPROC, &CloseProbe::Hook, nullptr, runner->threadId());
    ASSERT_TRUE(hook);
    ::PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(runner->WaitForEnd());
    ::UnhookWindowsHookEx(hook);
    EXPECT_GT(CloseProbe::notices, 0);
    EXPECT_FALSE(CloseProbe::okEnabled);
    EXPECT_FALSE(CloseProbe::cancelEnabled);
    DWORD v = 0;
    EXPECT_TRUE(ReadSetting(L"RecStopTime", v));
    // The stored time is untouched and the host was never refreshed: closing the box behaves
    // exactly like Cancel.
    EXPECT_EQ(v, 3725u) << "closing is cancelling";
    EXPECT_EQ(host.refreshCalls, 0);
}

// ---- the auto-stop page ----

namespace {

// A value of -1 for time or flag means the setting is deleted before the sheet opens.
struct OpeningCase {
    const char* name;
    int storedTime;  // -1: absent
    int storedFlag;  // -1: absent
    const wchar_t* hours;
    const wchar_t* minutes;
    const wchar_t* seconds;
    bool ticked;
};

}  // namespace

TEST_F(OptionSheetTest, AutoStopPageShowsTheStoredTime)
{
    // 3725 s splits into 1 h, 2 min and 5 s (3600 + 120 + 5). 360000 s is exactly 100 h. Nothing
    // stored, or a stored 0, both show 0:5:0; only the stored flag decides the tick.
    const OpeningCase cases[] = {
        {"nothing stored", -1, -1, L"0", L"5", L"0", true},
        {"stored 0", 0, 0, L"0", L"5", L"0", false},
        {"stored 3725", 3725, 1, L"1", L"2", L"5", true},
        {"stored 60", 60, 1, L"0", L"1", L"0", true},
        {"stored 100 hours", 360000, 1, L"100", L"0", L"0", true},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.storedTime < 0 ? DeleteSetting(L"RecStopTime")
                         : WriteSetting(L"RecStopTime", c.storedTime);
        c.storedFlag < 0 ? DeleteSetting(L"AutoStop") : WriteSetting(L"AutoStop", c.storedFlag);
        HWND w = Open();
        ASSERT_TRUE(w);
        HWND page = ShowTab(w, 1);
        ASSERT_TRUE(page);
        EXPECT_EQ(ItemText(page, IDC_AUTOSTOP_HOURS), c.hours);
        EXPECT_EQ(ItemText(page, IDC_AUTOSTOP_MINUTES), c.minutes);
        EXPECT_EQ(ItemText(page, IDC_AUTOSTOP_SECONDS), c.seconds);
        EXPECT_EQ(::IsDlgButtonChecked(page, IDC_AUTOSTOP_ENABLE) == BST_CHECKED, c.ticked);
        // The minutes field is enabled exactly when the box is ticked.
        EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(page, IDC_AUTOSTOP_MINUTES)) != FALSE, c.ticked);
        Press(w, PSBTN_CANCEL);
        runner.reset();
    }
}

TEST_F(OptionSheetTest, AutoStopPageSpinRanges)
{
    HWND w = Open();
    HWND page = ShowTab(w, 1);
    ASSERT_TRUE(page);
    struct {
        int spin;
        int maximum;
    } const spins[] = {{IDC_AUTOSTOP_HOURS_SPIN, 100},
                       {IDC_AUTOSTOP_MINUTES_SPIN, 59},
                       {IDC_AUTOSTOP_SECONDS_SPIN, 60}};
    for (const auto& s : spins) {
        // UDM_GETRANGE packs the maximum in the low word and the minimum in the high word, so
        // every spin here must start at 0. Seconds reach 60 while minutes stop at 59.
        const LRESULT range = ::SendMessageW(::GetDlgItem(page, s.spin), UDM_GETRANGE, 0, 0);
        EXPECT_EQ(HIWORD(range), 0) << s.spin;
        EXPECT_EQ(LOWORD(range), s.maximum) << s.spin;
    }
    Press(w, PSBTN_CANCEL);
}

namespace {

struct SavingCase {
    const char* name;
    bool visit;
    const wchar_t* hours;  // null: leave the field as shown
    const wchar_t* minutes;
    const wchar_t* seconds;
    bool tick;
    int button;
    DWORD savedTime;  // what the key holds afterwards
    DWORD savedFlag;
    int refreshes;
};

}  // namespace

TEST_F(OptionSheetTest, AutoStopPageSavesOnlyOnOkAfterAVisit)
{
    // The expected times are traced as follows. 0:0:60 gives 60. 1:2:5 gives 3725, saved even with
    // the box cleared. Empty fields count 0, so 0 + 3·60 + 0 = 180. Cancel, or OK without ever
    // showing the page, keeps 4000 and makes no refresh.
    const SavingCase cases[] = {
        {"0 h 0 min 60 s saved", true, L"0", L"0", L"60", true, PSBTN_OK, 60, 1, 1},
        {"1 h 2 min 5 s saved, box cleared", true, L"1", L"2", L"5", false, PSBTN_OK, 3725, 0, 1},
        {"an empty field counts 0", true, L"", L"3", L"", true, PSBTN_OK, 180, 1, 1},
        // 00:00:00 would end every recording at once: it is kept as the 300 s a start reads.
        {"00:00:00 ticked", true, L"0", L"0", L"0", true, PSBTN_OK, 300, 1, 1},
        {"cancel after typing", true, L"2", L"0", L"0", false, PSBTN_CANCEL, 4000, 1, 0},
        {"OK without visiting the tab", false, nullptr, nullptr, nullptr, true, PSBTN_OK, 4000, 1,
         0},
    };
    for (const SavingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is re-seeded with 4000, which differs from every typed result, so "unchanged"
        // is distinguishable from a save.
        WriteSetting(L"RecStopTime", 4000);
        WriteSetting(L"AutoStop", 1);
        host.refreshCalls = 0;
        HWND w = Open();
        ASSERT_TRUE(w);
        if (c.visit) {
            HWND page = ShowTab(w, 1);
            ASSERT_TRUE(page);
            ::SetDlgItemTextW(page, IDC_AUTOSTOP_HOURS, c.hours);
            ::SetDlgItemTextW(page, IDC_AUTOSTOP_MINUTES, c.minutes);
            ::SetDlgItemTextW(page, IDC_AUTOSTOP_SECONDS, c.seconds);
            ::SendMessageW(::GetDlgItem(page, IDC_AUTOSTOP_ENABLE), BM_SETCHECK,
                           c.tick ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        Press(w, c.button);
        runner.reset();
        DWORD time = 0, flag = 0;
        EXPECT_TRUE(ReadSetting(L"RecStopTime", time));
        EXPECT_TRUE(ReadSetting(L"AutoStop", flag));
        EXPECT_EQ(time, c.savedTime);
        EXPECT_EQ(flag, c.savedFlag);
        EXPECT_EQ(host.refreshCalls, c.refreshes);
        // The shared auto-stop state is compared only when OK was pressed after a visit, the cases
        // that refresh the host once.
        if (c.button == PSBTN_OK && c.visit) {
            // What the next recording obeys.
            EXPECT_EQ(g_autoStop.seconds.load(), static_cast<int>(c.savedTime));
            EXPECT_EQ(g_autoStop.enabled.load(), static_cast<int>(c.savedFlag));
        }
    }
}

TEST_F(OptionSheetTest, AutoStopSetButtonFollowsTheBox)
{
    WriteSetting(L"AutoStop", 0);
    HWND w = Open();
    HWND page = ShowTab(w, 1);
    ASSERT_TRUE(page);
    HWND seconds = ::GetDlgItem(page, IDC_AUTOSTOP_SECONDS);
    // With AutoStop stored as 0, the fields open disabled.
    EXPECT_FALSE(::IsWindowEnabled(seconds));
    // Ticking alone changes nothing; "설정" applies it.
    ::SendMessageW(::GetDlgItem(page, IDC_AUTOSTOP_ENABLE), BM_CLICK, 0, 0);
    EXPECT_FALSE(::IsWindowEnabled(seconds));
    ::SendMessageW(::GetDlgItem(page, IDC_AUTOSTOP_SET), BM_CLICK, 0, 0);
    EXPECT_TRUE(::IsWindowEnabled(seconds));
    ::SendMessageW(::GetDlgItem(page, IDC_AUTOSTOP_ENABLE), BM_CLICK, 0, 0);
    ::SendMessageW(::GetDlgItem(page, IDC_AUTOSTOP_SET), BM_CLICK, 0, 0);
    EXPECT_FALSE(::IsWindowEnabled(seconds));
    Press(w, PSBTN_CANCEL);
}

// Each case splits and joins back to itself. For example, 360059 becomes 100 h, 0 min, 59 s, and
// 100·3600 + 59 = 360059.
TEST(AutoStopTime, SplitAndJoin)
{
    struct {
        int seconds;
        StopTimeParts parts;
    } const cases[] = {{300, {0, 5, 0}},
                       {3725, {1, 2, 5}},
                       {60, {0, 1, 0}},
                       {0, {0, 0, 0}},
                       {360059, {100, 0, 59}}};
    for (const auto& c : cases) {
        const StopTimeParts p = SplitStopTime(c.seconds);
        EXPECT_EQ(p.hours, c.parts.hours) << c.seconds;
        EXPECT_EQ(p.minutes, c.parts.minutes) << c.seconds;
        EXPECT_EQ(p.seconds, c.parts.seconds) << c.seconds;
        EXPECT_EQ(JoinStopTime(p), c.seconds);
    }
    // JoinStopTime does not normalise its parts: {0, 90, 0} gives 90·60 = 5400.
    EXPECT_EQ(JoinStopTime({0, 0, 60}), 60);
    EXPECT_EQ(JoinStopTime({0, 90, 0}), 5400) << "out of range parts are summed as they are";
}

TEST_F(OptionSheetTest, AboutPageOpensTheHomePageFromItsAddressLine)
{
    HWND w = Open();
    HWND page = ShowTab(w, 2);
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, IDC_OPTION_ABOUT_ADDRESS), kMakerHomePage);
    RECT line{};
    // The address line's rectangle is taken in page coordinates, the same space as the points
    // passed to IsOnAddress.
    ASSERT_TRUE(WindowRectIn(::GetDlgItem(page, IDC_OPTION_ABOUT_ADDRESS), page, line));
    struct {
        POINT p;
        bool opens;
    } const cases[] = {
        {{72, 70}, true},
        {{254, 90}, true},
        {{(line.left + line.right) / 2, (line.top + line.bottom) / 2}, true},
        {{5, 5}, false},
        {{line.left + 2, line.bottom + 40}, false},
    };
    // Hit-testing is checked directly on the page object, without sending mouse messages.
    const COptionAboutDlg& about = sheet->aboutPage();
    for (const auto& c : cases) EXPECT_EQ(about.IsOnAddress(c.p), c.opens) << c.p.x << "," << c.p.y;
    Press(w, PSBTN_CANCEL);
}

TEST_F(OptionSheetTest, BothBannersShowTheMovieOfTheCurrentDirectory)
{
    // The current directory is saved here and restored after the loop, because each case changes
    // it for the rest of the process.
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The build's program folder holds velto_banner2.bmp; the temporary folder does not.
    const struct {
        const char* name;
        std::wstring directory;
        bool shown;
    } cases[] = {{"beside the banner picture", ProgramFolder(), true}, {"without it", temp, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The banner picture is looked up through the current directory, so switching it decides
        // whether BNM_HASPICTURE reports a picture.
        ASSERT_TRUE(::SetCurrentDirectoryW(c.directory.c_str()));
        HWND w = Open();
        ASSERT_TRUE(w);
        const struct {
            int tab;
            int banner;
        } banners[] = {{1, IDC_AUTOSTOP_BANNER}, {2, IDC_OPTION_ABOUT_BANNER}};
        for (const auto& b : banners) {
            HWND page = ShowTab(w, b.tab);
            HWND banner = ::GetDlgItem(page, b.banner);
            ASSERT_TRUE(banner) << "tab " << b.tab;
            EXPECT_EQ(::SendMessageW(banner, BNM_HASPICTURE, 0, 0) != FALSE, c.shown)
                << "tab " << b.tab;
        }
        Press(w, PSBTN_CANCEL);
        runner.reset();
    }
    ::SetCurrentDirectoryW(saved);
    // On failure, every box the watcher saw is listed with its caption and text in UTF-8. The
    // check passes only if no box appeared, or the first one was the sheet.
    std::string seen;
    for (const SeenDialog& d : watcher.Seen())
        seen += "[" + velto::WideToUtf8(d.caption) + "] " + velto::WideToUtf8(d.text) + "\n";
    EXPECT_TRUE(watcher.Seen().empty() || watcher.Seen()[0].caption == kSheetCaption) << seen;
}
