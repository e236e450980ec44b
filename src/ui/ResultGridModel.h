#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "store/ResultSet.h"

namespace tessel {

class UserTexts;

// A grid's columns over a result set. It follows the set through its change notices: rows are
// told of once posted, and painting reads the rows held in memory, never the database. GUI thread
// only.
class ResultGridModel : public QAbstractTableModel, public ResultSetObserver {
 public:
  struct Column {
    const char* field;
    std::string title;  // "|" separates stacked title levels
    int width;          // 0: the grid's default
    bool centred;
    bool visible;
  };
  static constexpr int kCholColumn = 4;  // its text turns white for an empty CHOL value

  // The result grid's columns, as designed; the history grid shows the same.
  static std::vector<Column> ResultColumns(const UserTexts& texts);

  // With newestFirst, the set's last row is shown first. whiteWhenEmpty is the result grid's
  // colouring rule on column 4.
  ResultGridModel(ResultSet& results, std::vector<Column> columns, bool newestFirst,
                  bool whiteWhenEmpty, QObject* parent = nullptr);
  ~ResultGridModel() override;

  const std::vector<Column>& Columns() const { return columns_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void RowsAppended(int first, int count) override;
  void RowChanged(int row) override;
  void Reset() override;

 private:
  bool CholIsEmpty(int row) const;
  int SetRow(int row) const { return newestFirst_ ? rows_ - 1 - row : row; }

  ResultSet& results_;
  std::vector<Column> columns_;
  std::vector<int> fields_;  // the result set's field of each column
  bool newestFirst_;
  int cholValue_;  // -1: no colouring rule
  int rows_ = 0;   // the rows this model has announced
};

}  // namespace tessel
