// The shell's rules that need no window.
#include <gtest/gtest.h>

#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/CommandIds.h"
#include "shell/CommandStates.h"
#include "shell/FileRules.h"
#include "shell/MenuTables.h"
#include "shell/RecentFileList.h"
#include "shell/StringTable.h"
#include "shell/ToolbarLook.h"
#include "shell/ViewRules.h"

namespace quillon::shell {
namespace {

// Stands for a page view on the first file of a folder of three, so Previous Image is off and Next
// Image on unless a test moves folderIndex. Page indexes count from 0. A file that gave no page is
// PageViewWith(0, 0, false).
FrameState PageViewWith(int pages, int page, bool hasImage = true) {
    FrameState s;
    s.thumbnailsVisible = false;
    s.fileCount = 3;
    s.folderIndex = 0;
    s.pageCount = pages;
    s.currentPage = page;
    s.hasImage = hasImage;
    return s;
}

// Uses a default FrameState as it is, so changing a default member value of that struct can change
// what this test proves.
TEST(CommandStates, AtStartOnlyTheAlwaysEnabledCommands) {
    const FrameState start;  // folder bar, nothing open
    // Each of these needs something the start state lacks: a page, a neighbouring file or page, a
    // listed thumbnail or a visible preview. The id is printed on failure because the loop gives
    // no other hint which command broke.
    for (int id : {kCmdPrevImage,      kCmdNextImage,       kCmdProperties,    kCmdFlip,        kCmdMirror,
                   kCmdResolutions,    kCmdSlideShow,       kCmdBitOrder,      kCmdAdvanced,    kCmdReversed,
                   kCmdPrevPage,       kCmdNextPage,        kCmdFirstPage,     kCmdLastPage,    kCmdPageNumber,
                   kCmdZoomIn,         kCmdZoomOut,         kCmdZoomLevel,     kCmdPreviewPrev, kCmdPreviewNext,
                   kCmdSmallThumbnail, kCmdNormalThumbnail, kCmdLargeThumbnail}) {
        EXPECT_FALSE(IsCommandEnabled(id, start)) << id;
    }
    // These stay enabled with nothing open, Save As, Print and Close Preview included, so their
    // handlers can be reached without a page and must cope with that.
    for (int id :
         {kCmdOpen, kCmdSaveAs, kCmdPrint, kCmdPrintPreview, kCmdPageSetup, kCmdExit, kCmdFolderBar, kCmdToolbar,
          kCmdStatusBar, kCmdSlideInterval, kCmdClosePreview, kCmdHelp, kCmdAbout, kCmdRecentFirst}) {
        EXPECT_TRUE(IsCommandEnabled(id, start)) << id;
    }
}

// Each row changes one condition against a known state, mostly in pairs on either side of a limit:
// with two pages, Next is on at index 0 and off at index 1.
TEST(CommandStates, Table) {
    struct Case {
        const char* name;
        FrameState state;
        int id;
        bool enabled;
    };
    // Index 2 is the last of the three files PageViewWith sets up, which turns Next Image off and
    // Previous Image on.
    FrameState atLastFile = PageViewWith(1, 0);
    atLastFile.folderIndex = 2;
    // 4.0 and 0.01 are the ends of the zoom range, 400 % and 1 %. The command is already off at
    // the limit itself, not just beyond it.
    FrameState zoomedIn = PageViewWith(1, 0);
    zoomedIn.zoom = 4.0f;
    FrameState zoomedOut = PageViewWith(1, 0);
    zoomedOut.zoom = 0.01f;
    // Only the file count differs from the start state, so this row shows that listed files are
    // what enables the thumbnail sizes. In the page view the sizes are off although that state has
    // three files.
    FrameState listed;  // folder bar with files
    listed.fileCount = 2;
    // The preview moves by its own page numbers. The document has 3 pages and is at index 0, yet
    // Next is off because previewPage has reached previewLastPage, and Previous is on because
    // previewPage is above 0.
    FrameState preview = PageViewWith(3, 0);
    preview.previewVisible = true;
    preview.previewPage = 1;
    preview.previewLastPage = 1;
    // No page can be shown, but index 0 of 3 leaves a file to go on to, and that alone keeps
    // Properties enabled. At the start, with neither, it is off.
    FrameState noImageButNext = PageViewWith(0, 0, false);
    const Case cases[] = {
        {"one page: no page moves", PageViewWith(1, 0), kCmdNextPage, false},
        {"one page: no page number", PageViewWith(1, 0), kCmdPageNumber, false},
        {"two pages, first: next", PageViewWith(2, 0), kCmdNextPage, true},
        {"two pages, first: last", PageViewWith(2, 0), kCmdLastPage, true},
        {"two pages, first: no prev", PageViewWith(2, 0), kCmdPrevPage, false},
        {"two pages, first: no first", PageViewWith(2, 0), kCmdFirstPage, false},
        {"two pages, second: prev", PageViewWith(2, 1), kCmdPrevPage, true},
        {"two pages, second: no next", PageViewWith(2, 1), kCmdNextPage, false},
        {"first file: no prev image", PageViewWith(1, 0), kCmdPrevImage, false},
        {"first file: next image", PageViewWith(1, 0), kCmdNextImage, true},
        {"last file: no next image", atLastFile, kCmdNextImage, false},
        {"last file: prev image", atLastFile, kCmdPrevImage, true},
        {"400 %: no zoom in", zoomedIn, kCmdZoomIn, false},
        {"1 %: no zoom out", zoomedOut, kCmdZoomOut, false},
        {"no page: no zoom", PageViewWith(0, 0, false), kCmdZoomIn, false},
        {"no page: no flip", PageViewWith(0, 0, false), kCmdFlip, false},
        {"no page but a next file: properties", noImageButNext, kCmdProperties, true},
        {"thumbnails listed: sizes", listed, kCmdNormalThumbnail, true},
        {"page view: no sizes", PageViewWith(1, 0), kCmdLargeThumbnail, false},
        {"preview on its last page: prev", preview, kCmdPreviewPrev, true},
        {"preview on its last page: no next", preview, kCmdPreviewNext, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsCommandEnabled(c.id, c.state), c.enabled) << c.name;
}

// Zooming out takes an eighth off down to 12.5 % and halves from there: 0.25, 0.125, 0.0625,
// 0.03125. ZoomPercent cuts the fraction, so 0.875 shows as 87 and 0.0078 as 0.
TEST(ViewRules, ZoomSteps) {
    std::vector<int> shown;
    float z = 1.0f;
    for (int i = 0; i < 12; ++i) {
        z = ZoomOut(z);
        shown.push_back(ZoomPercent(z));
    }
    // The two zeros show that ZoomOut itself goes on below 1 %. The lower limit is kept by the
    // command state, which turns Zoom Out off at 0.01.
    EXPECT_EQ(shown, (std::vector<int>{87, 75, 62, 50, 37, 25, 12, 6, 3, 1, 0, 0}));
    // Zooming in adds an eighth even from the smallest zoom: 0.01 + 0.125 = 0.135, shown as 13. In
    // and out are therefore not inverse steps below 12.5 %.
    EXPECT_EQ(ZoomPercent(ZoomIn(0.01f)), 13);
    // 3.9 + 0.125 would be 4.025, so the step is cut to exactly 4.0, and a further step stays
    // there. The exact comparison matters because Zoom In is expected to be off at 4.0.
    z = 3.9f;
    z = ZoomIn(z);
    EXPECT_EQ(z, 4.0f);
    EXPECT_EQ(ZoomIn(z), 4.0f);
}

// The status fields begin with a space, which is part of the text. PageFieldText takes an index
// from 0 and shows it from 1, so index 0 of 3 reads as page 1.
TEST(ViewRules, StatusAndTitleTexts) {
    EXPECT_EQ(ZoomFieldText(1.0f), " 100%");
    EXPECT_EQ(PageFieldText(0, 3), " 1 (Total: 3)");
    EXPECT_EQ(SizeFieldText(1728, 2200, 1), " 1728x2200x1");
    EXPECT_EQ(WindowTitle(""), "Quillon");
    EXPECT_EQ(WindowTitle("/faxes/in.tif"), "Quillon - /faxes/in.tif");
}

// The view says why a page gives none, and says nothing over a page.
TEST(ViewRules, NoPageTextNamesThePageAndWhy) {
    // Text appears only without an image, and then only if there is a page count or a reason.
    // Count 0 with no reason means nothing is open and gives an empty text; count 9 with no reason
    // still gives the short sentence.
    const struct {
        bool hasImage;
        int index;
        int count;
        const char* why;
        const char* text;
    } cases[] = {
        {true, 0, 3, "", ""},
        {true, 1, 3, "unreadable", ""},
        {false, 0, 0, "", ""},
        {false, 2, 375, "without data: its entry in the page table is 0",
         "Page 3 cannot be shown: it is without data: its entry in the page table is 0."},
        {false, 0, 0, "not a TIFF page", "Page 1 cannot be shown: it is not a TIFF page."},
        {false, 4, 9, "", "Page 5 cannot be shown."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoPageText(c.hasImage, c.index, c.count, c.why), c.text) << c.index << " " << c.why;
    }
}

// The command line is not split at spaces, so an unquoted path with spaces works and trailing text
// counts as part of the name. Surrounding quotes are dropped.
TEST(ViewRules, CommandLineIsOnePath) {
    EXPECT_EQ(PathFromCommandLine("\"/My Faxes/in.tif\""), "/My Faxes/in.tif");
    EXPECT_EQ(PathFromCommandLine("/My Faxes/in.tif"), "/My Faxes/in.tif");
    EXPECT_EQ(PathFromCommandLine("/a.tif more text"), "/a.tif more text");
    // A single quote character is both the first and the last one, so stripping must not assume
    // two of them. The result is an empty path.
    EXPECT_EQ(PathFromCommandLine("\""), "");
    EXPECT_EQ(PathFromCommandLine(""), "");
}

// The arguments are joined as bytes: names that are not UTF-8 survive.
TEST(ViewRules, ArgumentsAreOnePathOfBytes) {
    struct Case {
        // The first element is the program's name, as in main, and does not enter the path. With
        // it alone the result is empty.
        std::vector<const char*> argv;
        std::string path;
    };
    // Arguments split by the shell are joined again with one space, and quotes are removed after
    // the joining: in the last row the opening quote is in one argument and the closing quote in
    // the next.
    const Case cases[] = {
        {{"quillon"}, ""},
        {{"quillon", "/faxes/\xff\xfe.tif"}, "/faxes/\xff\xfe.tif"},
        {{"quillon", "/My", "Faxes/in.tif"}, "/My Faxes/in.tif"},
        {{"quillon", "\"/My", "Faxes/\xe9t\xe9.tif\""}, "/My Faxes/\xe9t\xe9.tif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathFromArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.path) << c.path;
    }
}

// Sets only the dimensions and the resolution. There is no pixel buffer or stride, so such a page
// can be measured but not drawn.
BilevelPage PageOf(int width, int height, uint16_t x, uint16_t y, uint8_t unit) {
    BilevelPage p;
    p.width = width;
    p.height = height;
    p.xResolution = x;
    p.yResolution = y;
    p.resolutionUnit = unit;
    return p;
}

// A size in hundredths of an inch is pixels * 100 / resolution: 1728 * 100 / 200 = 864. At 200 x
// 100 dpi, 1100 rows give the same 1100 as 2200 rows at 200 dpi.
TEST(ViewRules, PageSizeInHundredths) {
    struct Case {
        const char* name;
        BilevelPage page;
        Size expected;
        uint16_t x, y;
    };
    // Not const, because PageSizeInHundredths rewrites the page's resolution. 80 per centimetre
    // becomes 80 * 2.54 = 203.2, cut to 203, and the width is then 172800 / 203 = 851. With a
    // vertical resolution of 0 the height stays at its 2200 pixels, which avoids a division by
    // zero, and an empty page measures 100 x 100.
    Case cases[] = {
        {"fine A4", PageOf(1728, 2200, 200, 200, 2), {864, 1100}, 200, 200},
        {"normal A4", PageOf(1728, 1100, 200, 100, 2), {864, 1100}, 200, 100},
        {"no absolute unit", PageOf(1728, 1100, 77, 77, 1), {864, 1100}, 200, 100},
        {"centimetres", PageOf(1728, 2200, 80, 77, 3), {851, 1128}, 203, 195},
        {"no vertical resolution", PageOf(1728, 2200, 200, 0, 2), {864, 2200}, 200, 0},
        {"other unit", PageOf(300, 400, 200, 200, 7), {300, 400}, 200, 200},
        {"no page", PageOf(0, 0, 0, 0, 0), {100, 100}, 0, 0},
    };
    for (Case& c : cases) {
        // Must come before the three checks below, which look at what this call left in the page.
        // After it the unit is 2, inches, in every row, whatever unit the page came with.
        EXPECT_EQ(PageSizeInHundredths(c.page), c.expected) << c.name;
        EXPECT_EQ(c.page.xResolution, c.x) << c.name;
        EXPECT_EQ(c.page.yResolution, c.y) << c.name;
        EXPECT_EQ(c.page.resolutionUnit, 2) << c.name;
    }
    BilevelPage half = PageOf(1728, 2200, 200, 200, 2);
    EXPECT_EQ(DisplaySize(half, 0.5f), (Size{432, 550}));
}

// A fit gives the whole pixel count asked for, never a pixel short from
// the single-precision quotient, and the fits keep to the zoom range.
TEST(ViewRules, FitsAreExactToThePixel) {
    // ZoomGiving must return a float whose product with units, cut to an integer, is exactly
    // pixels. A plain quotient can round to just below the true value, and the cut would then lose
    // a pixel. The step of 37 samples the range without trying each width.
    for (int32_t units : {1, 7, 100, 847, 1224, 4251, 30000}) {
        for (int32_t pixels = 1; pixels < 4000; pixels += 37) {
            const float z = ZoomGiving(units, pixels);
            ASSERT_EQ(static_cast<int32_t>(static_cast<float>(units) * z), pixels) << units << " " << pixels;
        }
    }
    struct Case {
        FitMode mode;
        Size hundredths;
        Size client;
        Size shown;  // DisplaySize's result at the fitted zoom
    };
    // In the fourth row a zoom to the full 998 would make the page 1442 high, more than the 726
    // available. The vertical scroll bar this brings takes 14, leaving 984, and 1224 * 984 / 847 =
    // 1421. In the third row the page is only 180 high, so the full width is used.
    const Case cases[] = {
        {FitMode::kFitPage, {847, 1224}, {998, 726}, {502, 726}},     // tall: the height fits
        {FitMode::kFitPage, {847, 153}, {998, 726}, {998, 180}},      // wide: the width fits
        {FitMode::kFitWidth, {847, 153}, {998, 726}, {998, 180}},     // no scroll bar needed
        {FitMode::kFitWidth, {847, 1224}, {998, 726}, {984, 1421}},   // less the bar it brings
        {FitMode::kFitPage, {100, 100}, {5000, 5000}, {400, 400}},    // at most 400 %
        {FitMode::kFitPage, {30000, 30000}, {100, 100}, {300, 300}},  // at least 1 %
    };
    for (const Case& c : cases) {
        // 14 is the scroll bar's thickness and 96.0 the screen's pixels per inch. The size is then
        // cut to whole pixels below just as for display, so a zoom that is slightly too small
        // shows up as a missing pixel.
        const float z = FitZoom(c.mode, {c.hundredths, c.client, 14, 96.0});
        const Size shown{static_cast<int32_t>(static_cast<float>(c.hundredths.width) * z),
                         static_cast<int32_t>(static_cast<float>(c.hundredths.height) * z)};
        EXPECT_EQ(shown, c.shown) << c.hundredths.width << "x" << c.hundredths.height;
    }
    // At zoom 1 a hundredth of an inch takes one pixel, so true size on a screen of 192 pixels per
    // inch is 192 / 100 = 1.92.
    EXPECT_EQ(FitZoom(FitMode::kActualSize, {{847, 1224}, {998, 726}, 14, 192.0}), 1.92f);
    // An empty client area gives no meaningful fit, and the zoom falls back to 100 % instead of
    // going to 0 or to the lower limit.
    EXPECT_EQ(FitZoom(FitMode::kFitPage, {{847, 1224}, {0, 0}, 14, 96.0}), 1.0f);
}

// Each axis is handled for itself. Spare room is halved, (1000 - 864) / 2 = 68, while an axis on
// which the page is larger starts at 0 and scrolls.
TEST(ViewRules, LayoutCentresSmallPagesAndScrollsLargeOnes) {
    const PageLayout small = LayOutPage({1000, 1200}, {864, 1100});
    EXPECT_EQ(small.left, 68);
    EXPECT_EQ(small.top, 50);
    const PageLayout tall = LayOutPage({1000, 700}, {864, 1100});
    EXPECT_EQ(tall.left, 68);
    EXPECT_EQ(tall.top, 0);
    EXPECT_EQ(tall.scrollRange, (Size{864, 1100}));
    // A line is a hundredth of the page and a page step a tenth, both cut: 864 gives 8 and 86.
    EXPECT_EQ(tall.lineStep, (Size{8, 11}));
    EXPECT_EQ(tall.pageStep, (Size{86, 110}));
    // 50 / 100 would cut to 0 and the scroll arrows would do nothing, so a line step is at least
    // 1.
    EXPECT_EQ(LayOutPage({10, 10}, {50, 50}).lineStep, (Size{1, 1}));
}

// An in-memory store laid out like the registry.
class MemoryStore : public SettingsStore {
public:
    // Key path, then value name, then text. Paths are flat strings: writing to a subkey does not
    // create its parent, unlike in the registry.
    std::map<std::string, std::map<std::string, std::string>> keys;
    // With create, indexing the map adds an empty key and the result is true. Without it, nothing
    // is added and the result tells whether the key exists.
    bool OpenKey(const std::string& key, bool create) override {
        if (create) keys[key];
        return keys.count(key) != 0;
    }
    // Numbers are held as decimal text, without a type. std::stoul throws on text that is no
    // number, so read only values here that WriteNumber stored.
    std::optional<uint32_t> ReadNumber(const std::string& key, const std::string& name) override {
        const auto v = Find(key, name);
        return v ? std::optional<uint32_t>(static_cast<uint32_t>(std::stoul(*v))) : std::nullopt;
    }
    std::optional<std::string> ReadText(const std::string& key, const std::string& name) override {
        return Find(key, name);
    }
    bool WriteNumber(const std::string& key, const std::string& name, uint32_t value) override {
        keys[key][name] = std::to_string(value);
        return true;
    }
    bool WriteText(const std::string& key, const std::string& name, const std::string& value) override {
        keys[key][name] = value;
        return true;
    }
    // A value that is not there is no error. Indexing adds the key if it is missing, so a delete
    // can leave an empty key behind.
    void DeleteValue(const std::string& key, const std::string& name) override { keys[key].erase(name); }

private:
    // Uses find and not indexing, so a read adds nothing to the map. A missing key and a missing
    // value look the same to the caller.
    std::optional<std::string> Find(const std::string& key, const std::string& name) const {
        const auto k = keys.find(key);
        if (k == keys.end()) return std::nullopt;
        const auto v = k->second.find(name);
        return v == k->second.end() ? std::nullopt : std::optional<std::string>(v->second);
    }
};

// The store compares whole paths, so this must be exactly the path RecentFileList builds from the
// program key, or the tests would write where the list does not look.
const std::string kRecentKey = std::string(kProgramKey) + "\\" + kRecentSubkey;

// The stored count is the list's room and is held between 2 and 16: 1 becomes 2 and 40 becomes 16.
// Document1 is the newest, while entries holds the newest last, so loading turns the order round.
TEST(RecentFileList, LoadClampsTheRoomAndReadsNewestLast) {
    struct Case {
        uint32_t stored;
        int room;
    };
    for (const Case& c : {Case{1, 2}, Case{40, 16}, Case{12, 12}}) {
        MemoryStore store;
        // Indexing alone creates the program key, which this store would not do when the subkey is
        // written.
        store.keys[kProgramKey];
        store.WriteNumber(kRecentKey, "DocumentCount", c.stored);
        store.WriteText(kRecentKey, "Document1", "/newest.tif");
        store.WriteText(kRecentKey, "Document2", "/middle.tif");
        store.WriteText(kRecentKey, "Document3", "/oldest.tif");
        RecentFileList list;
        ASSERT_TRUE(list.Load(store, kProgramKey));
        EXPECT_EQ(list.maxEntries, c.room);
        EXPECT_EQ(list.NewestFirst().front(), "/newest.tif");
        // With room for 2, Document3 is left out although it is stored, so it is the oldest that
        // is lost.
        EXPECT_EQ(list.NewestFirst().size(), c.room < 3 ? 2u : 3u);
    }
    MemoryStore empty;
    RecentFileList list;
    // With no keys at all, Load reports failure and leaves the default room of 12, so the list
    // stays usable.
    EXPECT_FALSE(list.Load(empty, kProgramKey));
    EXPECT_EQ(list.maxEntries, 12);
}

// All 16 possible values are filled first, more than the default room of 12. Save must clear the
// slots from 6 up to 16, or old names would return when a later run has a larger room.
TEST(RecentFileList, SaveWritesNewestFirstAndRemovesStaleValues) {
    MemoryStore store;
    for (int n = 1; n <= 16; ++n) store.WriteText(kRecentKey, "Document" + std::to_string(n), "/stale");
    RecentFileList list;
    for (int i = 1; i <= 5; ++i) list.Add("/f" + std::to_string(i) + ".tif");
    list.Save(store, kProgramKey);
    // The count written is the room, 12, not the 5 names in the list. Load relies on that to
    // restore maxEntries.
    EXPECT_EQ(*store.ReadNumber(kRecentKey, "DocumentCount"), 12u);
    EXPECT_EQ(*store.ReadText(kRecentKey, "Document1"), "/f5.tif");
    EXPECT_EQ(*store.ReadText(kRecentKey, "Document5"), "/f1.tif");
    for (int n = 6; n <= 16; ++n) EXPECT_FALSE(store.ReadText(kRecentKey, "Document" + std::to_string(n))) << n;
    RecentFileList back;
    ASSERT_TRUE(back.Load(store, kProgramKey));
    EXPECT_EQ(back.entries, list.entries);
}

// The thirteenth name pushes out the oldest, /f1.tif, which leaves /f2.tif at the front. Entry
// counts from 1 at the newest, the opposite direction to entries.
TEST(RecentFileList, AddMovesToTheTopAndKeepsTheRoom) {
    RecentFileList list;
    for (int i = 1; i <= 12; ++i) list.Add("/f" + std::to_string(i) + ".tif");
    list.Add("/f13.tif");
    EXPECT_EQ(list.entries.size(), 12u);
    EXPECT_EQ(list.entries.front(), "/f2.tif");
    // Matches /f5.tif regardless of case, so the old entry is replaced and not doubled. The size
    // stays 12 and the new spelling is kept.
    list.Add("/F5.TIF");
    EXPECT_EQ(list.entries.size(), 12u);
    EXPECT_EQ(*list.Entry(1), "/F5.TIF");
    EXPECT_EQ(*list.Entry(2), "/f13.tif");
    // A name is cut to 259 characters before it is kept. Position 13 is beyond the room and gives
    // an empty result, not a failure.
    list.Add(std::string(300, 'a'));
    EXPECT_EQ(list.Entry(1)->size(), 259u);
    EXPECT_FALSE(list.Entry(13));
    // The ampersand makes the digit the menu item's access key.
    EXPECT_EQ(RecentFileList::MenuText(2, "/x.tif"), "&2 /x.tif");
}

// Dots after the last slash become underscores and no extension is added: fax.v2.dcx becomes
// fax_v2_dcx. A path ending in a slash has no name part and comes back unchanged.
TEST(FileRules, SaveAsProposalAndChecks) {
    // Folders keep their dots; the name loses all of its own.
    EXPECT_EQ(ProposedTiffName("/faxes.2024/jan.awd"), "/faxes.2024/jan_awd");
    EXPECT_EQ(ProposedTiffName("/home/j.smith/fax.v2.dcx"), "/home/j.smith/fax_v2_dcx");
    EXPECT_EQ(ProposedTiffName("in.dcx"), "in_dcx");
    EXPECT_EQ(ProposedTiffName("/home/j.smith/"), "/home/j.smith/");
    struct Case {
        const char* chosen;
        int kind;
        SaveAsCheck expected;
        // The default lets most rows leave this out. It matters for kind 16, where a .tif target
        // gives kAlreadyTiff unless the pages were turned.
        bool turned = false;
    };
    const Case cases[] = {
        {"/d/in_dcx.tif", 7, SaveAsCheck::kConvert},
        {"/d/out.TiF", 7, SaveAsCheck::kConvert},
        {"/d/out.tiff", 7, SaveAsCheck::kWrongExtension},
        {"/d/out", 7, SaveAsCheck::kNoExtension},
        {"/d/out.tif", 16, SaveAsCheck::kAlreadyTiff},
        // A folder's dot is no extension.
        {"/d.x/out", 7, SaveAsCheck::kNoExtension},
        {"/home/j.smith/fax_dcx.tif", 7, SaveAsCheck::kConvert},
        {"/d.tif/out", 7, SaveAsCheck::kNoExtension},
        // PDF in any case, from every family, TIFF files too; a folder's
        // ".pdf" is no extension.
        {"/d/out.pdf", 7, SaveAsCheck::kConvertToPdf},
        {"/d/out.PdF", 3, SaveAsCheck::kConvertToPdf},
        {"/d/out.pdf", 16, SaveAsCheck::kConvertToPdf},
        {"/d.pdf/out", 7, SaveAsCheck::kNoExtension},
        {"/d.pdf/out.tif", 16, SaveAsCheck::kAlreadyTiff},
        {"/d/out.pdfx", 7, SaveAsCheck::kWrongExtension},
        // A turned TIFF file has new pages to write; the extension rules stay.
        {"/d/out.tif", 16, SaveAsCheck::kConvert, true},
        {"/d/out.tiff", 16, SaveAsCheck::kWrongExtension, true},
        {"/d/out.pdf", 16, SaveAsCheck::kConvertToPdf, true},
        {"/d/out.tif", 7, SaveAsCheck::kConvert, true},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(CheckSaveAsPath(c.chosen, c.kind, output, c.turned), c.expected) << c.chosen;
        // The output path is checked only where a file will be written, and there it must be the
        // chosen path unchanged, its case included. For the other results this test promises
        // nothing about output.
        if (c.expected == SaveAsCheck::kConvert || c.expected == SaveAsCheck::kConvertToPdf) {
            EXPECT_EQ(output, c.chosen);
        }
    }
}

// The TIFF type stays first, as the dialog always showed it; each type
// gives a name typed without an extension its own.
TEST(FileRules, SaveAsOffersTiffThenPdf) {
    EXPECT_EQ(SaveAsFilters(), (std::vector<std::string>{"Tiff Files (*.tif)", "PDF Files (*.pdf)"}));
    EXPECT_EQ(DefaultSuffixOf("Tiff Files (*.tif)"), "tif");
    EXPECT_EQ(DefaultSuffixOf("PDF Files (*.pdf)"), "pdf");
    // An unknown filter text falls back to tif, the first type offered, so a name typed without an
    // extension still gets one.
    EXPECT_EQ(DefaultSuffixOf("something else"), "tif");
}

// The File Open dialog's entries, in its order, as it has always shown
// them: they are made from the family table now, and must not move.
TEST(FileRules, OpenFiltersAreTheDialogsEntries) {
    // Written out in full and not derived from the family table, so that an edit to the table
    // which moves, renames or drops an entry fails here.
    const std::vector<std::pair<std::string_view, std::string>> expected = {
        {"Known fax files",
         "*.tif;*.tiff;*.fmf;*.fxd;*.fxm;*.fxr;*.fxs;*.dcx;*.qfx;*.img;*.mil;*.cal;*.cg4;*.cals;*.gp4;*.ras;*.oda;*."
         "awd;*.bfx;*.apf;*.g3f;*.g3n;*.bmp;*.ds;*.ed;*.ig4;*.qln;*.fax;*.raw;*.g3;*.g31d;*.g32d;*.g4;*.mh;*.mr;*.mmr;*"
         ".001;*.002"},
        {"TIF fax files (*.tif;*.tiff)", "*.tif;*.tiff"},
        {"Faxwizard fax files (*.fmf)", "*.fmf"},
        {"WinFax files (*.fxd;*.fxm;*.fxr;*.fxs)", "*.fxd;*.fxm;*.fxr;*.fxs"},
        {"APRO apf files (*.apf)", "*.apf"},
        {"MS fax files (*.awd)", "*.awd"},
        {"Bitware fax files (*.bfx)", "*.bfx"},
        {"Bitmap B&W fax files (*.bmp)", "*.bmp"},
        {"DCX fax files (*.dcx)", "*.dcx"},
        {"CALS Group IV files(*.img;*.cal;*.cg4;*.cals;*.gp4;*.mil;*.oda;*ras)",
         "*.img;*.cal;*.cg4;*.cals;*.gp4;*.mil;*.oda;*.ras"},
        {"DIGI-FAX G3F files (*.g3f)", "*.g3f"},
        {"Image Systems G4 files (*.ig4)", "*.ig4"},
        {"QuickLink files (*.qfx)", "*.qfx"},
        {"Zetafax fax files (*.g3f;*.g3n)", "*.g3f;*.g3n"},
        {"Kofax DS files (*.DS)", "*.DS"},
        {"Xerox edmics-mmr files (*.ED)", "*.ED"},
        {"QLN-FAX files (*.QLN)", "*.QLN"},
        {"Raw fax files (*.raw;*.fax;*.g3;*.g31d;*.g32d;*.g4;*.mr;*.mmr;*.001)",
         "*.raw;*.fax;*.g3;*.g31d;*.g32d;*.g4;*.mr;*.mmr;*.001"},
        {"All files", "*.*"},
    };
    const auto& filters = OpenFileFilters();
    // Must stop the test on a mismatch, since the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(filters.size(), expected.size());
    for (size_t i = 0; i < filters.size(); ++i) {
        EXPECT_EQ(filters[i].description, expected[i].first) << i;
        EXPECT_EQ(FilterPattern(filters[i]), expected[i].second) << expected[i].first;
    }
}

// A resolution takes the highest position whose value it reaches, not the nearest: 299 stays at 0
// although position 1 is 300, and vertical 399 stays at 2 although position 3 is 400.
TEST(FileRules, OpenFiltersAndResolutionPositions) {
    const auto& filters = OpenFileFilters();
    ASSERT_EQ(filters.size(), 19u);
    EXPECT_EQ(filters[0].description, "Known fax files");
    EXPECT_EQ(FilterPattern(filters[1]), "*.tif;*.tiff");
    EXPECT_EQ(FilterPattern(filters.back()), "*.*");
    EXPECT_EQ(HorizontalResolutionPosition(299), 0);
    EXPECT_EQ(HorizontalResolutionPosition(300), 1);
    EXPECT_EQ(HorizontalResolutionPosition(401), 2);
    EXPECT_EQ(VerticalResolutionPosition(196), 0);
    EXPECT_EQ(VerticalResolutionPosition(200), 1);
    EXPECT_EQ(VerticalResolutionPosition(399), 2);
    EXPECT_EQ(VerticalResolutionAt(3), 400);
    EXPECT_EQ(HorizontalResolutionAt(1), 300);
}

TEST(StringTable, PromptsAndToolTips) {
    EXPECT_EQ(PromptFor(kCmdOpen), "Open an existing Fax document");
    EXPECT_EQ(ToolTipFor(kCmdOpen), "Open your fax file");
    // The recent files share one prompt, so an id within their range must find it without an entry
    // of its own.
    EXPECT_EQ(PromptFor(kCmdRecentFirst + 3), "Open this document");
    EXPECT_EQ(ToolTipFor(kCmdPreviewPrev), "Print preview prevoius page");
    EXPECT_EQ(PromptFor(kStrReady), "Ready");
    EXPECT_EQ(MainToolbarButtons().size(), 33u);
    // The item text carries its access key after the ampersand and its shortcut after the tab, so
    // both are part of what the comparison guards.
    EXPECT_EQ(MainMenus()[0].items[0].text, "&Open...\tCtrl+O");
}

// The expected values fix the blend weights and the rounding. A hot button is 70 % of the first
// colour and 30 % of the second: 255 * 0.7 = 178.5 gives 179, and 178.5 + 128 * 0.3 = 216.9 gives
// 217. With the last argument true, this case gives the first colour unmixed.
TEST(ToolbarLook, Colours) {
    EXPECT_EQ(LightenTowardsWhite({212, 208, 200}), (Rgb{231, 229, 225}));
    // Black does not stay black in a disabled image: it comes out at about 56 % of the background,
    // 130 of 231, so the picture fades into the toolbar but can still be made out.
    EXPECT_EQ(DisabledImagePixel({0, 0, 0}, {231, 229, 225}), (Rgb{130, 129, 127}));
    EXPECT_EQ(HotButtonFill({255, 255, 255}, {0, 0, 128}, false), (Rgb{179, 179, 217}));
    EXPECT_EQ(HotButtonFill({255, 255, 255}, {0, 0, 128}, true), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace quillon::shell
