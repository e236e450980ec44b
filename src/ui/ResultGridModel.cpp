#include "ui/ResultGridModel.h"

#include <QColor>
#include <exception>

#include "shell/Translation.h"
#include "store/FieldValue.h"

namespace tessel {

std::vector<ResultGridModel::Column> ResultGridModel::ResultColumns(const UserTexts& texts) {
  return {{"fMeterID", texts.LangText("ID"), 70, false, true},
          {"fDate_cal", texts.LangText("Date"), 140, true, true},
          {"fTime_String", texts.LangText("Time"), 80, true, true},
          {"fDateTime", "", 0, false, false},
          {"fChol_cal", "CHOL", 120, true, true},
          {"fCHOL_Unit", "", 55, true, false},
          {"fHdl_cal", "HDL", 120, true, true},
          {"fHDL_Unit", "", 54, false, false},
          {"fTrig_Cal", "TRIG", 120, true, true},
          {"fTRIG_Unit", "", 61, false, false},
          {"fLdl_Cal", "LDL", 120, true, true},
          {"fLDL_Unit", "", 49, false, false},
          {"fCholDivHdl", "CHOL/HDL", 120, true, true},
          {"fCHOL_HDL_Unit", "", 47, false, false},
          {"fComment", "Comment|Numbers", 222, true, false},
          {"fCHD_s", "CHD", 79, false, true}};
}

ResultGridModel::ResultGridModel(ResultSet& results, std::vector<Column> columns, bool newestFirst,
                                 bool whiteWhenEmpty, QObject* parent)
    : QAbstractTableModel(parent),
      results_(results),
      columns_(std::move(columns)),
      newestFirst_(newestFirst),
      cholValue_(whiteWhenEmpty ? results.CheckedIndex("fCHOL_v") : -1) {
  for (const Column& column : columns_)
    fields_.push_back(results.CheckedIndex(column.field));
  rows_ = results_.RecordCount() - (results_.Appending() ? 1 : 0);
  results_.SetObserver(this);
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

bool ResultGridModel::CholIsEmpty(int row) const {
  if (cholValue_ < 0) return false;
  try {
    return AsFloat(results_.Value(row, cholValue_)) <= 0;
  } catch (const std::exception&) {
    return true;  // a text that is no number reads as no value
  }
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_) return {};
  const auto column = static_cast<std::size_t>(index.column());
  const int row = SetRow(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromLocal8Bit(results_.DisplayText(row, fields_[column]));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(columns_[column].centred ? Qt::AlignCenter
                                                          : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
      if (index.column() == kCholColumn && CholIsEmpty(row)) return QColor(Qt::white);
      return {};
    default:
      return {};
  }
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return QString();  // the indicator column carries no numbers
  if (section < 0 || section >= columnCount()) return {};
  return QString::fromLocal8Bit(columns_[static_cast<std::size_t>(section)].title)
      .replace(QLatin1Char('|'), QLatin1Char('\n'));
}

Qt::ItemFlags ResultGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ResultGridModel::RowsAppended(int first, int count) {
  // Shown newest first, the rows come in at the top.
  const int at = newestFirst_ ? 0 : first;
  beginInsertRows({}, at, at + count - 1);
  rows_ += count;
  endInsertRows();
}

void ResultGridModel::RowChanged(int row) {
  const int shown = SetRow(row);
  emit dataChanged(index(shown, 0), index(shown, columnCount() - 1));
}

void ResultGridModel::Reset() {
  beginResetModel();
  rows_ = results_.RecordCount() - (results_.Appending() ? 1 : 0);
  endResetModel();
}

}  // namespace tessel
