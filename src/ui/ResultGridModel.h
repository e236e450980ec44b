#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/GridRows.h"
#include "store/ResultColumns.h"

namespace tessel {

// A grid's visible columns over rows; the hidden ones are left out, so that assistive technology
// does not read them. It follows the rows through their change notices: rows are told of once
// posted. GUI thread only.
class ResultGridModel : public QAbstractTableModel, public ResultSetObserver {
 public:
  using Column = GridColumn;
  static constexpr int kCholColumn = 4;  // its text turns white for an empty CHOL value

  // columns: as designed, the hidden ones included; whiteWhenEmpty is the result grid's colouring
  // rule on the designed column 4.
  ResultGridModel(GridRows& rows, const std::vector<Column>& columns, bool whiteWhenEmpty,
                  QObject* parent = nullptr);
  ~ResultGridModel() override;

  // The columns shown, in order.
  const std::vector<Column>& Columns() const { return columns_; }
  // Shows the visible ones of columns instead, as designed; a header tip stays with its column's
  // place.
  void SetColumns(const std::vector<Column>& columns);
  // The column showing a field; -1 when none does.
  int ColumnOf(std::string_view field) const;
  // A column title's tooltip.
  void SetHeaderTip(int column, QString tip);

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
  void Choose(const std::vector<Column>& columns);

  GridRows& results_;
  std::vector<Column> columns_;
  std::vector<int> fields_;     // the rows' field of each column
  std::vector<int> tipFields_;  // the field of each column's tooltip, -1 for none
  int cholColumn_ = -1;         // the designed column 4 among those shown
  int cholValue_;               // -1: no colouring rule
  std::vector<QString> headerTips_;
  int rows_ = 0;  // the rows this model has announced
};

}  // namespace tessel
