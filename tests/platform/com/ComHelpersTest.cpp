// The COM helpers the handlers and velk-shell share: GUID text, CF_HDROP blocks, menus.
#include "platform/com/DataObject.h"
#include "platform/com/Guid.h"
#include "platform/com/Menu.h"

#include <gtest/gtest.h>

using namespace velk::com;

TEST(ComGuid, ParsesTheRegistryFormAndWritesItInUpperCase)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Braces may be there or absent, but only as a pair, and hex digits may be in either case. The
    // refused texts lack the closing brace, carry a trailing character, miss a dash, contain the
    // non-hex letter G, or are empty.
    const Case cases[] = {
        {"{5D1E7A20-8C3B-4F61-9E07-2B4C6A9F1D35}", true},
        {"5d1e7a20-8c3b-4f61-9e07-2b4c6a9f1d35", true},
        {"{5D1E7A20-8C3B-4F61-9E07-2B4C6A9F1D35", false},
        {"{5D1E7A20-8C3B-4F61-9E07-2B4C6A9F1D35}x", false},
        {"{5D1E7A20-8C3B-4F61-9E072B4C6A9F1D35}", false},
        {"{5D1E7A2G-8C3B-4F61-9E07-2B4C6A9F1D35}", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Left unset, so it may be read only when parsing succeeded, as the check below does.
        GUID guid;
        EXPECT_EQ(parseGuid(c.text, &guid), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(StringFromCLSID(guid), "{5D1E7A20-8C3B-4F61-9E07-2B4C6A9F1D35}");
        }
    }
    EXPECT_EQ(StringFromCLSID(IID_IShellExtInit), "{000214E8-0000-0000-C000-000000000046}");
    // The first three groups are stored low byte first, so 20 7A 1E 5D reads as 5D1E7A20. The last
    // eight bytes keep their order.
    const unsigned char bytes[16] = {0x20, 0x7A, 0x1E, 0x5D, 0x3B, 0x8C, 0x61, 0x4F,
                                     0x9E, 0x07, 0x2B, 0x4C, 0x6A, 0x9F, 0x1D, 0x35};
    EXPECT_EQ(StringFromCLSID(guidFromBytes(bytes)), "{5D1E7A20-8C3B-4F61-9E07-2B4C6A9F1D35}");
}

TEST(ComDropFiles, DragQueryFileReadsCountLengthsAndCutsToTheBuffer)
{
    HDROP drop = makeDropFiles({"/home/u/a b.txt", "/x", ""});
    // An empty name ends the list, as in the file manager's block.
    EXPECT_EQ(DragQueryFileA(drop, kQueryFileCount, nullptr, 0), 2u);
    // Without a buffer the call returns the length, 15 here, not counting the terminating zero. A
    // caller needs room for 16.
    EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), 15u);

    struct Case {
        UINT index;
        UINT size;
        UINT copied;
        const char* text;
    };
    // The size includes the terminating zero: 16 holds the whole name, 15 cuts it to 14
    // characters, and 1 leaves room for the zero alone. Index 2 is past the end, so the buffer
    // must stay as it was.
    const Case cases[] = {
        {0, 260, 15, "/home/u/a b.txt"},
        {0, 16, 15, "/home/u/a b.txt"},
        {0, 15, 14, "/home/u/a b.tx"},
        {0, 1, 0, ""},
        {1, 260, 2, "/x"},
        {2, 260, 0, "untouched"},
    };
    for (const Case& c : cases) {
        char buffer[260] = "untouched";
        EXPECT_EQ(DragQueryFileA(drop, c.index, buffer, c.size), c.copied) << c.index << c.size;
        EXPECT_STREQ(buffer, c.text);
    }
    // The medium takes over the block. With no release object in the third member,
    // ReleaseStgMedium frees it, so drop must not be used after that.
    STGMEDIUM medium{TYMED_HGLOBAL, drop, nullptr};
    ReleaseStgMedium(&medium);
    EXPECT_EQ(medium.hGlobal, nullptr);
}

TEST(ComMenu, InsertMenuPlacesByPositionOrBeforeACommand)
{
    HMENU menu = CreatePopupMenu();
    EXPECT_TRUE(InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 10, "Open"));
    // Position 99 is past the end, so the item is appended. The two inserts that follow push
    // Delete down from position 1 to 3.
    EXPECT_TRUE(InsertMenuA(menu, 99, MF_BYPOSITION | MF_STRING, 12, "Delete"));
    EXPECT_TRUE(InsertMenuA(menu, 1, MF_BYPOSITION | MF_STRING, 20, "Encrypt using VELK"));
    EXPECT_TRUE(InsertMenuA(menu, 2, MF_BYPOSITION | MF_STRING, 21, "Wipe using VELK"));
    // By command, 12 names the Delete item and not a position, so the separator goes directly
    // before it.
    EXPECT_TRUE(InsertMenuA(menu, 12, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr));
    // No item has command 77, so the insert fails and the count below stays at five.
    EXPECT_FALSE(InsertMenuA(menu, 77, MF_BYCOMMAND | MF_STRING, 30, "nowhere"));
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    const char* texts[] = {"Open", "Encrypt using VELK", "Wipe using VELK", "", "Delete"};
    const UINT_PTR ids[] = {10, 20, 21, 0, 12};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(menu->items[i].text, texts[i]);
        EXPECT_EQ(menu->items[i].id, ids[i]);
    }
    EXPECT_TRUE(menu->items[3].flags & MF_SEPARATOR);
    EXPECT_TRUE(DestroyMenu(menu));
}
