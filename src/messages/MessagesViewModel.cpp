/*
 * Keeps a sorted copy of the service's messages: connecting to the provider makes each update
 * broadcast call Refill, which copies all messages and sorts them again. OnChanged tells the form
 * whenever rows or sort order change.
 */
#include "messages/MessagesViewModel.h"

#include <algorithm>

#include "messages/MessagesService.h"
#include "platform/AsciiText.h"

TMessagesViewModel::TMessagesViewModel(TMessagesService& service) : service_(service) {
  client_.OnUpdate = [this](TServiceClient&) { Refill(); };
  client_.Connect(service_.Provider());
  Refill();
}

TMessagesViewModel::~TMessagesViewModel() { client_.Disconnect(); }

const std::string& TMessagesViewModel::Cell(const TMessage& row, uint8_t column) {
  // Any column other than time or source gives the message text.
  return column == mcTime ? row.Time : column == mcSource ? row.Source : row.Text;
}

void TMessagesViewModel::ReadMessages() {
  if (!client_.IsConnected()) return;
  service_.ReadMessages();
  // The actions wait while the read runs; its end refills the rows.
  if (OnChanged) OnChanged();
}

void TMessagesViewModel::ClearMessages() {
  if (client_.IsConnected()) service_.ClearMessages();
}

bool TMessagesViewModel::Reading() const { return service_.ReadState() != 0; }

void TMessagesViewModel::ClickColumn(uint8_t column) {
  // Columns past mcMessage are ignored and leave the sort as it was.
  if (column > mcMessage) return;
  descending_ = sortColumn_ == column ? !descending_ : false;
  sortColumn_ = column;
  Sort();
  if (OnChanged) OnChanged();
}

void TMessagesViewModel::Refill() {
  rows_.clear();
  rows_.reserve(static_cast<size_t>(service_.MessageCount()));
  for (int i = 0; i < service_.MessageCount(); ++i) rows_.push_back(service_.MessageAt(i));
  Sort();
  if (OnChanged) OnChanged();
}

void TMessagesViewModel::Sort() {
  if (sortColumn_ < 0) return;
  const auto column = static_cast<uint8_t>(sortColumn_);
  // stable_sort keeps rows whose cells compare equal in the service's order.
  std::stable_sort(rows_.begin(), rows_.end(), [&](const TMessage& a, const TMessage& b) {
    const int order = platform::AsciiCompare(Cell(a, column), Cell(b, column));
    return descending_ ? order > 0 : order < 0;
  });
}
