/*
 * Checks TMenuList, which keeps captioned entries for objects and mirrors them into whichever menu
 * is attached through MenuListRequest. FakeMenu stands in for that menu and holds the inserted
 * items in order, so their captions can be compared. Raised turns a thrown Exception into its
 * message. The tests cover sorted and numbered captions following adds and removes, attach and
 * release errors, insert bounds, and the numbering prefix running out.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/model/MenuList.h"
#include "runtime/Exception.h"

namespace {

// A menu's items after its placeholder, as the captions show.
struct FakeMenu : IMenuInsertPoint {
  // The offset is used directly as a position in items. For example, adding "beta" between "&1
  // Alpha" and "&2 zeta" must arrive as offset 1.
  void InsertItem(int offset, TMenuListItem& item) override { items.insert(items.begin() + offset, &item); }
  void RemoveItem(TMenuListItem& item) override { items.erase(std::find(items.begin(), items.end(), &item)); }
  void CaptionChanged(TMenuListItem&) override { ++captionChanges; }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const TMenuListItem* item : items) captions.push_back(item->Caption());
    return captions;
  }
  std::vector<TMenuListItem*> items;
  int captionChanges = 0;
};

// Returns the message of an Exception that call throws, or an empty string when call returns
// normally; other exception types pass through.
std::string Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

int windows[40];

TEST(MenuList, SortedNumberedListFollowsItsMenu) {
  // The first flag sorts and the second numbers, as the unsorted and unnumbered lists in the other
  // tests show.
  TMenuList list(true, true);
  list.Add("zeta", "", &windows[0]);
  list.Add("Alpha", "", &windows[1]);
  FakeMenu menu;
  list.MenuListRequest(&menu, true);
  EXPECT_EQ(menu.Captions(), (std::vector<std::string>{"&1 Alpha", "&2 zeta"}));
  list.Add("beta", "", &windows[2]);
  // Adding "beta" after attaching renumbers the entries below it, so zeta moves from "&2" to "&3".
  EXPECT_EQ(menu.Captions(), (std::vector<std::string>{"&1 Alpha", "&2 beta", "&3 zeta"}));
  list.Remove(&windows[1]);
  list.Remove(&windows[9]);  // not there: nothing
  EXPECT_EQ(menu.Captions(), (std::vector<std::string>{"&1 beta", "&2 zeta"}));

  void* clicked = nullptr;
  list.OnClick = [&](void* object) { clicked = object; };
  // After Alpha is removed the entries are beta and zeta, so index 1 is zeta and OnClick receives
  // its object, windows[0].
  list.Click(1);
  EXPECT_EQ(clicked, &windows[0]);

  list.MenuListRequest(&menu, false);
  EXPECT_TRUE(menu.items.empty());
  // Turning numbering off recaptions the existing entries, which drops the "&1 " prefix.
  list.SetNumbered(false);
  EXPECT_EQ(list.Entry(0).Caption(), "beta");
}

TEST(MenuList, AttachAndReleaseErrorsAndIndexBounds) {
  FakeMenu first, second;
  TMenuList list(false, false);
  list.MenuListRequest(&first, true);
  // A list serves one menu at a time: a second attach raises, and a release must name the attached
  // menu.
  EXPECT_EQ(Raised([&] { list.MenuListRequest(&second, true); }), "TMenuList.MenuListRequest: menu is already in use");
  EXPECT_EQ(Raised([&] { list.MenuListRequest(&second, false); }),
            "TMenuList.MenuListRequest: wrong insert menu item for release");
  // An empty list accepts only index 0, so both 1 and -1 raise.
  EXPECT_EQ(Raised([&] { list.Insert(1, "x", nullptr); }), "TMenuList.Insert: index out of range");
  EXPECT_EQ(Raised([&] { list.Insert(-1, "x", nullptr); }), "TMenuList.Insert: index out of range");
  list.Add("b", "", nullptr);
  list.Add("a", "", nullptr);
  EXPECT_EQ(first.Captions(), (std::vector<std::string>{"b", "a"})) << "unsorted: in the order added";
  list.MenuListRequest(&first, false);
  // A newly attached menu receives the entries that were added while the previous menu was
  // attached.
  list.MenuListRequest(&second, true);
  EXPECT_EQ(second.Captions(), (std::vector<std::string>{"b", "a"}));
  list.MenuListRequest(&second, false);
}

TEST(MenuList, NumbersRunOutAfterThirtyFiveEntries) {
  TMenuList list(false, true);
  for (int i = 0; i < 36; ++i) list.Add("Window " + std::to_string(i + 1), "", &windows[i]);
  // Prefixes run from 1 to 9 and then from A to Z, 35 in all: entry 9 gets "&A", entry 34 gets
  // "&Z", and the 36th gets only two spaces.
  EXPECT_EQ(list.Entry(8).Caption(), "&9 Window 9");
  EXPECT_EQ(list.Entry(9).Caption(), "&A Window 10");
  EXPECT_EQ(list.Entry(34).Caption(), "&Z Window 35");
  EXPECT_EQ(list.Entry(35).Caption(), "  Window 36");
}

}  // namespace
