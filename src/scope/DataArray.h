#pragma once
// A matrix of raw samples, stored row by row (element (col, row) at
// col + row × ColCount), that grows and shrinks a column or a row at a time
// and keeps every element in place. Samples are 64-bit: a UInt32 or 48-bit
// drive value keeps its sign and its width.
#include <cstdint>
#include <vector>

#include "runtime/Exception.h"

class EDataArray : public Exception {
 public:
  using Exception::Exception;
};

class TDataArray {
 public:
  // Raise "ColCount parameter negativ" / "RowCount parameter negativ".
  explicit TDataArray(int colCount = 0, int rowCount = 0);

  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  void SetColCount(int count);
  void SetRowCount(int count);

  // Raise "col index out of bounds" / "row index out of bounds".
  int64_t Get(int col, int row) const;
  void Set(int col, int row, int64_t value);
  // New columns and rows hold 0; index may be the count (append).
  void InsertCol(int index);
  void DeleteCol(int index);
  void InsertRow(int index);
  void DeleteRow(int index);

  // The bytes reserved: whole kilobytes, one more than the elements need.
  size_t Capacity() const { return capacity_; }

 private:
  void CheckCol(int col, bool end) const;
  void CheckRow(int row, bool end) const;
  void Reserve();

  int cols_ = 0;
  int rows_ = 0;
  std::vector<int64_t> cells_;
  size_t capacity_ = 1024;
};
