#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shell/TrendBands.h"
#include "shell/UserTextMarks.h"
#include "store/MeterTrend.h"
#include "store/PatientRegister.h"
#include "ui/TimeTicks.h"
#include "ui/TrendSource.h"

class QChartView;
class QComboBox;
class QHBoxLayout;
class QLabel;

namespace tessel {

class ClinicChoice;
class PatientChoice;
class Database;
class NoticeSink;
class UserTexts;

// The Trends page: one meter's results over time, CHOL, HDL, TRIG and LDL in four small charts
// stacked on one time span, each point in the unit the user picks, against the guideline bands.
// A value beyond the meter's range (">500") is drawn at its limit with an open marker; "NA" draws
// nothing. Each point's tooltip gives the line as the meter sent it. GUI thread only.
class TrendsPage : public QWidget {
  TESSEL_USER_TEXTS(TesselHB)

 public:
  enum class Unit { MgPerDl, MmolPerL };

  // A meter that cannot be read is told to notices.
  TrendsPage(const UserTexts& texts, NoticeSink& notices, TrendBands bands,
             QWidget* parent = nullptr);
  ~TrendsPage() override;

  // Offers the clinic's results beside this workstation's: a meter drawn across every workstation
  // that sent its results to the clinic store the setting names, read in the background.
  void AddClinic(const std::string& setting);
  bool ShowsClinic() const;
  // Reads the meters afresh and draws the one shown before, or else the meter of the newest
  // stored row; the clinic's are asked for, and drawn when they come. Throws DatabaseError
  // naming the statement.
  void Load(Database& db);
  // Draws a meter's trend in the unit chosen; the clinic's when it comes. Throws DatabaseError.
  void ShowMeter(const std::string& meterId);
  void SetUnit(Unit unit);
  // The patients whose results the trend may be narrowed to (those that results have); none
  // hides the choice.
  void SetPatients(const std::vector<Patient>& patients);
  Unit CurrentUnit() const { return unit_; }
  const std::string& Meter() const { return meter_; }

  // Writes the charts as a picture: a PDF when the name ends in ".pdf" (any letter case), a PNG
  // otherwise; the file is replaced whole or left as it was, by the rules of an export (see
  // ReplaceExportFile). Throws std::runtime_error "Unable to write to <path>: <reason>".
  void Save(const std::string& path, const std::vector<std::string>& programFiles);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Lists the meters and draws the one shown before, or else newest.
  void ShowMeters(const std::vector<std::string>& meters, const std::optional<std::string>& newest);
  void ShowTrend(const std::string& meterId, MeterTrend trend);
  void Draw();
  // A chart's value axis: from 0 to top in steps, and the band limits, in the unit drawn.
  struct Scale {
    double top = 0, step = 0;
    std::vector<double> limits;
  };
  Scale ScaleOf(std::size_t analyte) const;
  QString Label(double value) const;
  void DrawChart(std::size_t analyte, double from, double to, const std::vector<TimeTick>& ticks,
                 const Scale& scale, qsizetype labelWidth);
  // What a saved picture says of itself: the meter, the span of its results, the unit, when it was
  // saved, and the note on the bands.
  QString PictureNote() const;
  // Puts the four plots at one left and one right edge.
  void AlignPlots();
  // The tooltip of the point under the pointer at a place of the chart, while it is there.
  void ShowTip(std::size_t analyte, QPointF at);
  // The charts' time of a moment: milliseconds since 1970 of its local time.
  double AxisX(TDateTime when);
  // A band's name in the user's language ("" for no band) and how far it lies from what is
  // wished for, 0 to 4.
  std::pair<std::string, int> Band(std::size_t analyte, std::size_t band) const;

  const UserTexts& texts_;
  NoticeSink& notices_;
  const TrendBands bands_;
  MeterTrend trend_;
  std::string meter_;
  Unit unit_ = Unit::MgPerDl;
  // The points drawn, per chart, with the results their tooltips tell of.
  struct Drawn {
    double x, y;
    const TrendPoint* point;
  };
  std::array<std::vector<Drawn>, kTrendAnalytes> drawn_;
  std::unordered_map<TDateTime, double> axisTimes_;

  QComboBox* meters_;
  QComboBox* units_;
  QLabel* note_;
  QWidget* charts_;
  std::array<QChartView*, kTrendAnalytes> views_{};
  bool alignQueued_ = false;

  QHBoxLayout* choices_;
  std::unique_ptr<PatientChoice> patients_;  // this workstation's results only
  std::unique_ptr<ClinicChoice> clinicChoice_;
  // Last: the clinic's thread stops before what its answers use.
  TrendSource source_;
};

}  // namespace tessel
