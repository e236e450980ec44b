#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include "store/GridRows.h"
#include "store/ResultColumns.h"

namespace tessel {

// A grid's columns over rows. It follows them through their change notices: rows are told of once
// posted, and more are read when the grid is scrolled to its end and they have more. GUI thread
// only.
class ResultGridModel : public QAbstractTableModel, public ResultSetObserver {
 public:
  using Column = GridColumn;
  static constexpr int kDateColumn = 1;
  static constexpr int kCholColumn = 4;  // its text turns white for an empty CHOL value

  // whiteWhenEmpty is the result grid's colouring rule on column 4.
  ResultGridModel(GridRows& rows, std::vector<Column> columns, bool whiteWhenEmpty,
                  QObject* parent = nullptr);
  ~ResultGridModel() override;

  const std::vector<Column>& Columns() const { return columns_; }
  // A column title's tooltip.
  void SetHeaderTip(int column, QString tip);
  // Told the reason when more rows cannot be read.
  void SetFetchFailedHandler(std::function<void(const std::string&)> handler) {
    fetchFailed_ = std::move(handler);
  }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  void RowsAppended(int first, int count) override;
  void RowChanged(int row) override;
  void Reset() override;

 private:
  bool CholIsEmpty(int row) const;

  GridRows& results_;
  std::vector<Column> columns_;
  std::vector<int> fields_;  // the rows' field of each column
  int cholValue_;            // -1: no colouring rule
  std::vector<QString> headerTips_;
  std::function<void(const std::string&)> fetchFailed_;
  int rows_ = 0;  // the rows this model has announced
};

}  // namespace tessel
