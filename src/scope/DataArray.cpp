/*
 * Keeps a row-major matrix of int64 cells in one vector, together with its column and row counts,
 * and checks every access against them. Row changes insert or erase one contiguous block; column
 * changes rebuild the vector, because a column's cells are spread across every row. After each
 * change, Reserve recomputes the reserved size from the cell count.
 */
#include "scope/DataArray.h"

TDataArray::TDataArray(int colCount, int rowCount) {
  if (colCount < 0) throw EDataArray("ColCount parameter negativ");
  if (rowCount < 0) throw EDataArray("RowCount parameter negativ");
  cols_ = colCount;
  rows_ = rowCount;
  // Every cell starts at 0.
  cells_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), 0);
  Reserve();
}

void TDataArray::Reserve() {
  const size_t bytes = cells_.size() * sizeof(int64_t);
  // Whole kilobytes, always one more than the cells need: 100 cells take 800 bytes and reserve
  // 1024, while 128 cells take exactly 1024 and reserve 2048.
  capacity_ = (bytes / 1024 + 1) * 1024;
  cells_.reserve(capacity_ / sizeof(int64_t));
}

void TDataArray::CheckCol(int col, bool end) const {
  // end allows col == cols_, the append position used by InsertCol; element access needs col <
  // cols_.
  if (col < 0 || col > cols_ || (!end && col == cols_)) throw EDataArray("col index out of bounds");
}

void TDataArray::CheckRow(int row, bool end) const {
  if (row < 0 || row > rows_ || (!end && row == rows_)) throw EDataArray("row index out of bounds");
}

// Columns are added at, or removed from, the end one at a time, and each one is a full rebuild.
void TDataArray::SetColCount(int count) {
  if (count < 0) throw EDataArray("ColCount parameter negativ");
  while (cols_ < count) InsertCol(cols_);
  while (cols_ > count) DeleteCol(cols_ - 1);
}

void TDataArray::SetRowCount(int count) {
  if (count < 0) throw EDataArray("RowCount parameter negativ");
  // Rows are contiguous: whole rows go and come at the end at once.
  cells_.resize(static_cast<size_t>(cols_) * static_cast<size_t>(count), 0);
  rows_ = count;
  Reserve();
}

int64_t TDataArray::Get(int col, int row) const {
  CheckCol(col, false);
  CheckRow(row, false);
  return cells_[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(cols_)];
}

void TDataArray::Set(int col, int row, int64_t value) {
  CheckCol(col, false);
  CheckRow(row, false);
  cells_[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(cols_)] = value;
}

void TDataArray::InsertCol(int index) {
  CheckCol(index, true);
  std::vector<int64_t> cells;
  cells.reserve(static_cast<size_t>(cols_ + 1) * static_cast<size_t>(rows_));
  // Example: [a b; c d] with index 1 becomes [a 0 b; c 0 d], and the cells right of index shift by
  // one.
  for (int row = 0; row < rows_; ++row)
    for (int col = 0; col <= cols_; ++col)
      cells.push_back(col == index ? 0 : cells_[static_cast<size_t>(col < index ? col : col - 1) +
                                                static_cast<size_t>(row) * static_cast<size_t>(cols_)]);
  cells_ = std::move(cells);
  ++cols_;
  Reserve();
}

void TDataArray::DeleteCol(int index) {
  CheckCol(index, false);
  std::vector<int64_t> cells;
  cells.reserve(static_cast<size_t>(cols_ - 1) * static_cast<size_t>(rows_));
  // Copies every cell except those of column index, row by row.
  for (int row = 0; row < rows_; ++row)
    for (int col = 0; col < cols_; ++col)
      if (col != index) cells.push_back(cells_[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(cols_)]);
  cells_ = std::move(cells);
  --cols_;
  Reserve();
}

void TDataArray::InsertRow(int index) {
  CheckRow(index, true);
  // Row index starts at cell index × cols_, so the new row is cols_ zeros inserted there.
  cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(index) * cols_, static_cast<size_t>(cols_), 0);
  ++rows_;
  Reserve();
}

void TDataArray::DeleteRow(int index) {
  CheckRow(index, false);
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index) * cols_;
  // Removes the cols_ cells of that row in one block.
  cells_.erase(first, first + cols_);
  --rows_;
  Reserve();
}
