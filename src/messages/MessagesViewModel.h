#pragma once
// The messages view's logic: a client of the messages service's provider
// whose rows (time, source, text) are made again at every update broadcast,
// sorted by the column last clicked, ascending, or descending after a second
// click on the same column; rows compare their texts without regard to case.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/ServiceProvider.h"
#include "messages/MessageDecoder.h"

class TMessagesService;

class TMessagesViewModel {
 public:
  enum TColumn : uint8_t { mcTime = 0, mcSource = 1, mcMessage = 2 };
  struct TColumnInfo {
    const char* Caption;
    int Width;
  };
  static constexpr TColumnInfo kColumns[3] = {{"Time", 120}, {"Source", 100}, {"Message", 250}};
  static constexpr const char* kReadAction = "Read messages";
  static constexpr const char* kClearAction = "Clear messages view";

  explicit TMessagesViewModel(TMessagesService& service);
  ~TMessagesViewModel();
  TMessagesViewModel(const TMessagesViewModel&) = delete;
  TMessagesViewModel& operator=(const TMessagesViewModel&) = delete;

  const std::vector<TMessage>& Rows() const { return rows_; }
  // The cell's text of a row.
  static const std::string& Cell(const TMessage& row, uint8_t column);
  // The actions; nothing while the client is not connected.
  void ReadMessages();
  void ClearMessages();
  void ClickColumn(uint8_t column);
  int SortColumn() const { return sortColumn_; }
  bool Descending() const { return descending_; }
  // A read is under way.
  bool Reading() const;

  std::function<void()> OnChanged;

 private:
  void Refill();
  void Sort();

  TMessagesService& service_;
  TServiceClient client_;
  std::vector<TMessage> rows_;
  int sortColumn_ = -1;  // none: the order the messages were added
  bool descending_ = false;
};
