#pragma once
// A changing list of windows shown inside a menu: the entries live here and
// appear in whichever menu the list is attached to, right after a hidden
// placeholder item ("_FormList", "_ViewList"). The main form keeps two: the
// open windows (sorted, numbered) and the tool windows; the active module
// tree window attaches them to its "&Window" and "&View" menus.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMenuListItem;

// The placeholder item a list attaches to, in its menu. Offsets count from
// the position right after the placeholder.
class IMenuInsertPoint {
 public:
  virtual ~IMenuInsertPoint() = default;
  virtual void InsertItem(int offset, TMenuListItem& item) = 0;
  virtual void RemoveItem(TMenuListItem& item) = 0;
  virtual void CaptionChanged(TMenuListItem& item) = 0;
};

class TMenuListItem {
 public:
  TMenuListItem(std::string text, void* object, std::string shortcut)
      : text_(std::move(text)), caption_(text_), object_(object), shortcut_(std::move(shortcut)) {}
  const std::string& Text() const { return text_; }
  const std::string& Caption() const { return caption_; }  // as shown, with its number
  void* Object() const { return object_; }
  const std::string& Shortcut() const { return shortcut_; }

 private:
  friend class TMenuList;
  std::string text_, caption_;
  void* object_;
  std::string shortcut_;
};

class TMenuList {
 public:
  static constexpr const char* kDigits = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

  TMenuList(bool sorted, bool numbered) : sorted_(sorted), numbered_(numbered) {}
  ~TMenuList();
  TMenuList(const TMenuList&) = delete;
  TMenuList& operator=(const TMenuList&) = delete;
  const char* ClassName() const { return "TMenuList"; }

  // Fails with "TMenuList.Insert: index out of range" unless 0 <= index <= Count.
  void Insert(int index, const std::string& caption, void* object, const std::string& shortcut = "");
  // At the caption's place (without regard to case) when sorted, else last.
  void Add(const std::string& caption, const std::string& shortcut, void* object);
  void Delete(int index);
  // The first entry standing for object; nothing when there is none.
  void Remove(void* object);
  int Count() const { return static_cast<int>(entries_.size()); }
  const TMenuListItem& Entry(int index) const { return *entries_.at(static_cast<size_t>(index)); }
  int IndexOfObject(void* object) const;

  // insert: attach after point ("menu is already in use" when attached);
  // release: detach from point ("wrong insert menu item for release" when it
  // is not the one attached to).
  void MenuListRequest(IMenuInsertPoint* point, bool insert);
  IMenuInsertPoint* InsertPoint() const { return insertPoint_; }

  void SetNumbered(bool on);
  bool Numbered() const { return numbered_; }

  std::function<void(void* object)> OnClick;
  // An entry's menu item was chosen.
  void Click(int index);

 private:
  void Renumber();

  std::vector<std::unique_ptr<TMenuListItem>> entries_;
  IMenuInsertPoint* insertPoint_ = nullptr;
  bool sorted_;
  bool numbered_;
};
