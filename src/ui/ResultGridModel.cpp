/*
 * Presents a row store as a Qt table of only those designed columns that are visible. Choose
 * builds vectors that run parallel, one entry per shown column, and data uses them to get from a
 * view's column to the store's field. The row count is the model's own copy: once constructed, it
 * changes only between the begin and end calls of the observer methods, so a view hears of each
 * change as it happens. The model registers itself with the store and withdraws when destroyed, so
 * the store must outlive it.
 */
#include "ui/ResultGridModel.h"

#include <QColor>
#include <exception>

#include "platform/QtText.h"
#include "store/FieldValue.h"

namespace tessel {

ResultGridModel::ResultGridModel(GridRows& rows, const std::vector<Column>& columns,
                                 bool whiteWhenEmpty, QObject* parent)
    : QAbstractTableModel(parent),
      results_(rows),
      cholValue_(whiteWhenEmpty ? rows.CheckedIndex("fCHOL_v") : -1) {
  Choose(columns);
  // Counts the rows already present before the notices start, so that RowsAppended adds only later
  // ones.
  rows_ = results_.ShownCount();
  results_.SetObserver(this);
}

void ResultGridModel::SetColumns(const std::vector<Column>& columns) {
  beginResetModel();
  Choose(columns);
  endResetModel();
}

void ResultGridModel::Choose(const std::vector<Column>& columns) {
  columns_.clear();
  fields_.clear();
  tipFields_.clear();
  cholColumn_ = -1;
  for (std::size_t designed = 0; designed < columns.size(); ++designed) {
    if (!columns[designed].visible) continue;
    // Hidden columns shift those after them: with one hidden before it, designed column 4 is shown
    // as 3. If it is hidden itself, cholColumn_ stays -1 and matches no index.
    if (designed == kCholColumn) cholColumn_ = static_cast<int>(columns_.size());
    columns_.push_back(columns[designed]);
    fields_.push_back(results_.CheckedIndex(columns[designed].field));
    tipFields_.push_back(columns[designed].tipField.empty()
                             ? -1
                             : results_.CheckedIndex(columns[designed].tipField));
  }
}

ResultGridModel::~ResultGridModel() {
  results_.SetObserver(nullptr);
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Reads the value's own field, not the shown column's, so the rule does not depend on what that
// column displays. Zero and negative numbers count as empty.
bool ResultGridModel::CholIsEmpty(int row) const {
  if (cholValue_ < 0) return false;
  try {
    return AsFloat(results_.Value(row, cholValue_)) <= 0;
  } catch (const std::exception&) {
    return true;  // a text that is no number reads as no value
  }
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
  // Bounded by the rows announced, not by the store's current count.
  if (!index.isValid() || index.row() >= rows_) return {};
  const auto column = static_cast<std::size_t>(index.column());
  const int row = index.row();
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(results_.DisplayText(row, fields_[column]));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(columns_[column].centred ? Qt::AlignCenter
                                                          : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
      if (index.column() == cholColumn_ && CholIsEmpty(row)) return QColor(Qt::white);
      return {};
    case Qt::ToolTipRole: {
      if (tipFields_[column] < 0) return {};
      const std::string tip = results_.DisplayText(row, tipFields_[column]);
      return tip.empty() ? QVariant() : QVariant(ToQString(tip));
    }
    default:
      return {};
  }
}

int ResultGridModel::ColumnOf(std::string_view field) const {
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    if (field == columns_[column].field) return static_cast<int>(column);
  }
  return -1;
}

void ResultGridModel::SetHeaderTip(int column, QString tip) {
  // Tips are kept by position, and those past the last shown column are dropped. A negative column
  // turns into a huge index, so at throws std::out_of_range for it too.
  headerTips_.resize(columns_.size());
  headerTips_.at(static_cast<std::size_t>(column)) = std::move(tip);
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::ToolTipRole &&
      section < static_cast<int>(headerTips_.size()) && section >= 0 &&
      !headerTips_[static_cast<std::size_t>(section)].isEmpty()) {
    return headerTips_[static_cast<std::size_t>(section)];
  }
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return QString();  // the indicator column carries no numbers
  if (section < 0 || section >= columnCount()) return {};
  // A bar in a designed title marks a line break: "A|B" is shown on two lines.
  return ToQString(columns_[static_cast<std::size_t>(section)].title)
      .replace(QLatin1Char('|'), QLatin1Char('\n'));
}

Qt::ItemFlags ResultGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ResultGridModel::RowsAppended(int first, int count) {
  // Qt takes the last row inclusively: 3 rows from 10 are announced as 10 to 12. The count must
  // therefore be at least 1.
  beginInsertRows({}, first, first + count - 1);
  rows_ += count;
  endInsertRows();
}

void ResultGridModel::RowChanged(int row) {
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ResultGridModel::Reset() {
  beginResetModel();
  rows_ = results_.ShownCount();
  endResetModel();
}

}  // namespace tessel
