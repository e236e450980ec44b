#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "store/ResultSet.h"

namespace tessel {

class UserTexts;

// The result grid's columns over the result query. It follows the result set through its change
// notices: rows are told of once posted, and painting reads the rows held in memory, never the
// database. GUI thread only.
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

  ResultGridModel(ResultSet& results, const UserTexts& texts, QObject* parent = nullptr);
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

  ResultSet& results_;
  std::vector<Column> columns_;
  std::vector<int> fields_;  // the result set's field of each column
  int cholValue_;
  int rows_ = 0;  // the rows this model has announced
};

}  // namespace tessel
