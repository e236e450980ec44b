#include "ui/TrendsPage.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "clinic/Postgres.h"
#include "platform/QtText.h"
#include "shell/AsciiText.h"
#include "shell/FdWriter.h"
#include "shell/FileReplace.h"
#include "shell/Notice.h"
#include "shell/Translation.h"
#include "ui/ClinicChoice.h"
#include "ui/LocaleDates.h"
#include "ui/PatientChoice.h"
#include "ui/TimeTicks.h"

namespace tessel {

namespace {

const QColor kPointColour(0x2d, 0x5f, 0xb4);

// A point's value in the unit drawn; nothing for a unit that is neither.
std::optional<double> InUnit(const TrendPoint& point, std::size_t analyte, TrendsPage::Unit unit) {
  const bool mg = EqualsIgnoreCase(point.unit, "mg/dL");
  if (!mg && !EqualsIgnoreCase(point.unit, "mmol/L")) return std::nullopt;
  const bool wantMg = unit == TrendsPage::Unit::MgPerDl;
  if (mg == wantMg) return point.value;
  const double mgPerMmol = TrendAnalytes()[analyte]->mgPerMmol;
  return wantMg ? point.value * mgPerMmol : point.value / mgPerMmol;
}

// The local date and time as the charts' time axis counts it, by the program's one source of
// local time, as the FHIR export dates the same result.
double AxisTime(TDateTime when) {
  if (const auto moment = ResolveLocalTime(when))
    return static_cast<double>(moment->unixMilliseconds);
  // Beyond what the C library can place: as if the zone were UTC.
  return (when - 25569.0) * 86400000.0;
}

// The font at a share of its size, whether that is given in points or, as the window's, in
// pixels.
QFont Scaled(QFont font, double share) {
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * share);
  } else {
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * share))));
  }
  return font;
}

// A step of 1, 2 or 5 times a power of ten, at least the rough one.
double NiceStep(double rough) {
  const double power = std::pow(10, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  return 10 * power;
}

// The colour of a band by how far it lies from what is wished for.
QColor BandColour(int severity) {
  static const QColor colours[] = {QColor(0xcf, 0xe8, 0xc6), QColor(0xe6, 0xf0, 0xc0),
                                   QColor(0xfb, 0xe8, 0xa6), QColor(0xf8, 0xd2, 0xa8),
                                   QColor(0xf6, 0xc0, 0xba)};
  return colours[std::clamp(severity, 0, 4)];
}

}  // namespace

TrendsPage::TrendsPage(const UserTexts& texts, NoticeSink& notices, TrendBands bands,
                       QWidget* parent)
    : QWidget(parent),
      texts_(texts),
      notices_(notices),
      bands_(std::move(bands)),
      source_(
          *this,
          {.meters = [this](
                         const std::vector<std::string>& meters,
                         const std::optional<std::string>& newest) { ShowMeters(meters, newest); },
           .trend = [this](const std::string& meterId,
                           MeterTrend trend) { ShowTrend(meterId, std::move(trend)); },
           .clinic = [this](const std::string& reason) { clinicChoice_->ShowFailure(reason); }}) {
  setObjectName(QStringLiteral("TrendsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(2);
  auto* choices = choices_ = new QHBoxLayout;
  auto* meterLabel = new QLabel(ToQString(texts_.LangText("Meter:")), this);
  meters_ = new QComboBox(this);
  meters_->setObjectName(QStringLiteral("cbMeter"));
  meters_->setMinimumContentsLength(24);
  meterLabel->setBuddy(meters_);
  auto* unitLabel = new QLabel(ToQString(texts_.LangText("Unit:")), this);
  units_ = new QComboBox(this);
  units_->setObjectName(QStringLiteral("cbUnit"));
  units_->addItems({QStringLiteral("mg/dL"), QStringLiteral("mmol/L")});
  unitLabel->setBuddy(units_);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("lbBandsNote"));
  note_->setWordWrap(true);
  for (QWidget* widget : std::initializer_list<QWidget*>{meterLabel, meters_, unitLabel, units_})
    choices->addWidget(widget);
  choices->addStretch(1);
  layout->addLayout(choices);
  // A line of its own, so that the choices keep their room in every language.
  layout->addWidget(note_);
  patients_ = std::make_unique<PatientChoice>(texts_, *this, *choices, 4, QStringLiteral("Trends"),
                                              [this](std::optional<std::int64_t>) {
                                                Reported(notices_, [this] {
                                                  if (source_.HasLocal())
                                                    source_.AskMeters(patients_->Chosen());
                                                });
                                              });

  charts_ = new QWidget(this);
  charts_->setObjectName(QStringLiteral("Charts"));
  auto* stack = new QVBoxLayout(charts_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  for (std::size_t a = 0; a < kTrendAnalytes; ++a) {
    views_[a] = new QChartView(new QChart, charts_);
    views_[a]->setObjectName(QStringLiteral("chart") + ToQString(TrendAnalytes()[a]->name));
    views_[a]->setRenderHint(QPainter::Antialiasing);
    views_[a]->setFrameShape(QFrame::NoFrame);
    views_[a]->installEventFilter(this);
    stack->addWidget(views_[a]);
  }
  layout->addWidget(charts_, 1);

  connect(meters_, &QComboBox::activated, this, [this](int index) {
    Reported(notices_, [&] { ShowMeter(meters_->itemData(index).toByteArray().toStdString()); });
  });
  connect(units_, &QComboBox::activated, this,
          [this](int index) { SetUnit(index == 0 ? Unit::MgPerDl : Unit::MmolPerL); });
  Draw();
}

TrendsPage::~TrendsPage() = default;

void TrendsPage::AddClinic(const std::string& setting) {
  auto show = [this](bool clinic) {
    source_.UseClinic(clinic);
    if (clinic || source_.HasLocal())
      Reported(notices_, [this] { source_.AskMeters(patients_->Chosen()); });
  };
  clinicChoice_ = std::make_unique<ClinicChoice>(texts_, *this, *choices_, QStringLiteral("Trends"),
                                                 std::move(show));
  source_.UseClinic(clinicChoice_->ShowsClinic());
  source_.AddClinic(setting);
}

bool TrendsPage::ShowsClinic() const {
  return clinicChoice_ && clinicChoice_->ShowsClinic();
}

void TrendsPage::Load(Database& db) {
  source_.SetLocal(db);
  source_.AskMeters(patients_->Chosen());
}

void TrendsPage::ShowMeters(const std::vector<std::string>& meters,
                            const std::optional<std::string>& newest) {
  meters_->clear();
  for (const std::string& meter : meters)
    meters_->addItem(ToQString(TrimmedAscii(meter)), QByteArray::fromStdString(meter));
  std::string shown = meter_;
  if (std::find(meters.begin(), meters.end(), shown) == meters.end())
    shown = newest.value_or(std::string());
  meter_.clear();  // a new look at the meter, in the unit of its newest result
  ShowMeter(shown);
}

void TrendsPage::ShowMeter(const std::string& meterId) {
  // The clinic's comes later: the choice shows the meter meanwhile.
  meters_->setCurrentIndex(meters_->findData(QByteArray::fromStdString(meterId)));
  source_.AskTrend(meterId, patients_->Chosen());
}

void TrendsPage::SetPatients(const std::vector<Patient>& patients) {
  patients_->SetPatients(patients);
}

void TrendsPage::ShowTrend(const std::string& meterId, MeterTrend trend) {
  const bool newMeter = meterId != meter_;
  meter_ = meterId;
  meters_->setCurrentIndex(meters_->findData(QByteArray::fromStdString(meterId)));
  trend_ = std::move(trend);
  axisTimes_.clear();
  if (newMeter) {
    // The unit the meter measures in, as its newest result says.
    const TrendPoint* newest = nullptr;
    for (const auto& points : trend_.points) {
      if (!points.empty() && (!newest || points.back().when > newest->when))
        newest = &points.back();
    }
    if (newest && EqualsIgnoreCase(newest->unit, "mmol/L")) unit_ = Unit::MmolPerL;
    if (newest && EqualsIgnoreCase(newest->unit, "mg/dL")) unit_ = Unit::MgPerDl;
  }
  Draw();
}

double TrendsPage::AxisX(TDateTime when) {
  // A result's four analytes share its moment: the system's time-zone rules are asked once.
  const auto [known, added] = axisTimes_.try_emplace(when, 0);
  if (added) known->second = AxisTime(when);
  return known->second;
}

void TrendsPage::SetUnit(Unit unit) {
  unit_ = unit;
  Draw();
}

void TrendsPage::Draw() {
  units_->setCurrentIndex(unit_ == Unit::MgPerDl ? 0 : 1);
  QString note = ToQString(texts_.LangText(
      "Bands for orientation only, after NCEP ATP III for adults; they are not a diagnosis."));
  note += QLatin1Char(' ') +
          ToQString(texts_.LangText(
              "An open circle is a result beyond the meter's range, drawn at the range's end."));
  if (trend_.bounded)
    note +=
        QLatin1Char(' ') + ToQString(texts_.LangText("Only the newest 50,000 results are drawn."));
  note_->setText(note);
  double from = 0, to = 0;
  bool any = false;
  for (const auto& points : trend_.points) {
    for (const TrendPoint& point : points) {
      const double x = AxisX(point.when);
      from = any ? std::min(from, x) : x;
      to = any ? std::max(to, x) : x;
      any = true;
    }
  }
  constexpr double kDay = 24 * 3600 * 1000.0;
  if (!any) from = AxisTime(Now()) - 30 * kDay, to = AxisTime(Now());
  // A margin on either side, so that the first and the last point are not cut in half.
  const double margin = std::max((to - from) * 0.03, kDay / 2);
  // Each chart fits its plot to the width of its value labels: padded to one width, the four
  // plots start at the same place, and one moment lies at one place in all of them.
  std::array<Scale, kTrendAnalytes> scales;
  qsizetype width = 0;
  for (std::size_t a = 0; a < kTrendAnalytes; ++a) {
    scales[a] = ScaleOf(a);
    width = std::max(width, Label(scales[a].top).size());
  }
  const std::vector<TimeTick> ticks = TimeTicks(from - margin, to + margin, QLocale(), 6);
  for (std::size_t a = 0; a < kTrendAnalytes; ++a)
    DrawChart(a, from - margin, to + margin, ticks, scales[a], width);
  AlignPlots();
}

void TrendsPage::AlignPlots() {
  // Each chart lays its plot out beside its own labels and title, which differ by a few pixels:
  // one moment must lie at one place in all four.
  // Margins, not a fixed plot area, so that the plots keep following the views' size.
  if (!charts_->isVisible()) return;  // laid out when shown
  qreal left = 0, right = std::numeric_limits<qreal>::max();
  for (QChartView* view : views_) {
    QChart* chart = view->chart();
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->layout()->activate();
    left = std::max(left, chart->plotArea().left());
    right = std::min(right, chart->plotArea().right());
  }
  for (QChartView* view : views_) {
    QChart* chart = view->chart();
    const QRectF own = chart->plotArea();
    chart->layout()->setContentsMargins(left - own.left(), 0, own.right() - right, 0);
    chart->layout()->activate();
  }
}

bool TrendsPage::eventFilter(QObject* watched, QEvent* event) {
  // The chart takes its view's new size after the view has seen the event.
  const bool laidOut = event->type() == QEvent::Resize || event->type() == QEvent::Show;
  if (laidOut && !alignQueued_) {
    alignQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          alignQueued_ = false;
          AlignPlots();
        },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

TrendsPage::Scale TrendsPage::ScaleOf(std::size_t analyte) const {
  const bool mg = unit_ == Unit::MgPerDl;
  Scale scale;
  scale.limits = bands_.limits[analyte];
  for (double& limit : scale.limits)
    limit = mg ? limit : limit / TrendAnalytes()[analyte]->mgPerMmol;
  double highest = scale.limits.back();
  for (const TrendPoint& point : trend_.points[analyte])
    highest = std::max(highest, InUnit(point, analyte, unit_).value_or(0));
  // A little above the highest point and limit, at least 100 mg/dL.
  highest = std::max(highest * 1.1, mg ? 100.0 : 0.0);
  scale.step = NiceStep(highest / 3);
  scale.top = std::ceil(highest / scale.step) * scale.step;
  return scale;
}

QString TrendsPage::Label(double value) const {
  // In the user's decimal separator, as the grid writes the values.
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', unit_ == Unit::MgPerDl ? 0 : 1);
}

void TrendsPage::DrawChart(std::size_t analyte, double from, double to,
                           const std::vector<TimeTick>& ticks, const Scale& scale,
                           qsizetype labelWidth) {
  drawn_[analyte].clear();
  const bool mg = unit_ == Unit::MgPerDl;
  auto* chart = new QChart;
  chart->setMargins(QMargins(0, 0, 0, 0));
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setBackgroundRoundness(0);
  const QFont small = Scaled(font(), 0.9);
  QFont title = small;
  title.setBold(true);
  // The bands' names in a row above the plot, which so keeps the whole width in every chart.
  chart->legend()->setAlignment(Qt::AlignTop);
  chart->legend()->setFont(small);

  auto* values = new QLineSeries(chart);
  values->setObjectName(QStringLiteral("results"));
  values->setPointsVisible(true);
  values->setColor(kPointColour);
  values->setMarkerSize(6);
  auto* beyond = new QScatterSeries(chart);
  beyond->setObjectName(QStringLiteral("beyondRange"));
  beyond->setMarkerSize(10);
  beyond->setColor(Qt::white);
  // A border of two pixels: an open circle reads as clearly as a filled point.
  beyond->setPen(QPen(kPointColour, 2));
  // Given to the series at once: each point appended alone is a change the chart follows.
  QList<QPointF> shown, beyondShown;
  for (const TrendPoint& point : trend_.points[analyte]) {
    const auto y = InUnit(point, analyte, unit_);
    if (!y) continue;
    const double x = AxisX(point.when);
    shown.append(QPointF(x, *y));
    if (!point.flag.empty() && (point.flag[0] == '>' || point.flag[0] == '<'))
      beyondShown.append(QPointF(x, *y));
    drawn_[analyte].push_back({x, *y, &point});
  }
  values->replace(shown);
  beyond->replace(beyondShown);

  auto* level = new QCategoryAxis(chart);
  level->setRange(0, scale.top);
  level->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (double tick = 0; tick <= scale.top + scale.step / 2; tick += scale.step) {
    QString label = Label(tick);
    while (label.size() < labelWidth)
      label.prepend(QChar(0x2007));  // a figure space: as wide as a digit
    level->append(label, tick);
  }
  // The bands behind the points.
  const std::vector<double>& limits = scale.limits;
  const double top = scale.top;
  for (std::size_t band = 0; band <= limits.size(); ++band) {
    const auto [name, severity] = Band(analyte, band);
    if (name.empty()) continue;
    auto* upper = new QLineSeries(chart);
    auto* lower = new QLineSeries(chart);
    const double low = band == 0 ? 0 : limits[band - 1];
    const double high = band == limits.size() ? top : limits[band];
    upper->append({QPointF(from, high), QPointF(to, high)});
    lower->append({QPointF(from, low), QPointF(to, low)});
    auto* area = new QAreaSeries(upper, lower);
    area->setObjectName(QStringLiteral("band"));
    area->setName(ToQString(name));
    area->setColor(BandColour(severity));
    area->setBorderColor(Qt::transparent);
    chart->addSeries(area);
  }
  auto* time = new QCategoryAxis(chart);
  time->setRange(from, to);
  time->setStartValue(from);
  time->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (const TimeTick& tick : ticks)
    time->append(tick.label, tick.at);
  level->setLabelsFont(small);
  // Two short lines fit beside the small plot, where one long one is cut.
  level->setTitleText(QStringLiteral("%1<br>%2")
                          .arg(ToQString(TrendAnalytes()[analyte]->name),
                               mg ? QStringLiteral("mg/dL") : QStringLiteral("mmol/L")));
  level->setTitleFont(title);
  time->setLabelsFont(small);
  chart->addSeries(values);
  chart->addSeries(beyond);
  for (QAbstractSeries* series :
       {static_cast<QAbstractSeries*>(values), static_cast<QAbstractSeries*>(beyond)}) {
    for (QLegendMarker* marker : chart->legend()->markers(series))
      marker->setVisible(false);
  }

  chart->addAxis(time, Qt::AlignBottom);
  chart->addAxis(level, Qt::AlignLeft);
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(time);
    series->attachAxis(level);
  }
  for (QXYSeries* series : {static_cast<QXYSeries*>(values), static_cast<QXYSeries*>(beyond)}) {
    // Leaving the series is not leaving the point (the line is thinner than its marker): the tip
    // goes when the pointer leaves the point's marker.
    connect(series, &QXYSeries::hovered, this, [this, analyte](const QPointF& point, bool on) {
      if (on) ShowTip(analyte, point);
    });
  }
  QChart* old = views_[analyte]->chart();
  views_[analyte]->setChart(chart);
  delete old;
}

void TrendsPage::ShowTip(std::size_t analyte, QPointF at) {
  const auto& points = drawn_[analyte];
  QChart* chart = views_[analyte]->chart();
  const auto pixel = [&](double x, double y) {
    return views_[analyte]->mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(x, y))));
  };
  const QPoint pointer = pixel(at.x(), at.y());
  const auto nearest =
      std::min_element(points.begin(), points.end(), [&](const Drawn& a, const Drawn& b) {
        return (pixel(a.x, a.y) - pointer).manhattanLength() <
               (pixel(b.x, b.y) - pointer).manhattanLength();
      });
  constexpr int kReach = 7;  // the larger marker's radius, and a pixel
  const QRect marker = nearest == points.end()
                           ? QRect()
                           : QRect(pixel(nearest->x, nearest->y) - QPoint(kReach, kReach),
                                   QSize(2 * kReach + 1, 2 * kReach + 1));
  if (!marker.contains(pointer)) {
    QToolTip::hideText();
    return;
  }
  const TrendPoint& point = *nearest->point;
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(nearest->x));
  const QLocale locale;
  QString tip = locale.toString(when, FullYearDateTimeFormat(locale)) + QLatin1Char('\n') +
                ToQString(point.received);
  if (!point.flag.empty() && (point.flag[0] == '>' || point.flag[0] == '<')) {
    tip += QLatin1Char('\n') +
           ToQString(texts_.LangText(point.flag[0] == '>' ? USER_TEXT("above the meter's range")
                                                          : USER_TEXT("below the meter's range")));
  }
  QToolTip::showText(views_[analyte]->mapToGlobal(marker.center()), tip, views_[analyte], marker);
}

std::pair<std::string, int> TrendsPage::Band(std::size_t analyte, std::size_t band) const {
  const auto& bands = TrendAnalytes()[analyte]->bands;
  if (band >= bands.size() || bands[band].name.empty()) return {std::string(), 0};
  return {texts_.LangText(std::string(bands[band].name)), bands[band].severity};
}

QString TrendsPage::PictureNote() const {
  const QLocale locale;
  const QString dateFormat = FullYearDateFormat(locale);
  double first = std::numeric_limits<double>::max(), last = 0;
  for (const auto& points : drawn_) {
    for (const Drawn& point : points) {
      first = std::min(first, point.x);
      last = std::max(last, point.x);
    }
  }
  const auto date = [&](double at) {
    return locale.toString(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(at)), dateFormat);
  };
  QString what =
      ToQString(texts_.LangText("Meter:")) + QLatin1Char(' ') + ToQString(TrimmedAscii(meter_));
  if (last > 0) {
    what += QStringLiteral("    ") + date(first);
    if (date(last) != date(first)) what += QStringLiteral(" \u2013 ") + date(last);
  }
  what += QStringLiteral("    ") + units_->currentText();
  // A picture of one patient's results says whose they are.
  if (const std::optional<Patient> patient = patients_->ChosenPatient()) {
    const QString who = ToQString(patient->NameAndIdentifier());
    what += QLatin1Char('\n') + (patient->birthDate.empty()
                                     ? ToQString(texts_.LangText("Patient: %1")).arg(who)
                                     : ToQString(texts_.LangText("Patient: %1, born %2"))
                                           .arg(who, ToQString(patient->birthDate)));
  }
  const QDateTime now = QDateTime::currentDateTime();
  return what + QLatin1Char('\n') + ToQString(texts_.LangText("Saved:")) + QLatin1Char(' ') +
         locale.toString(now, FullYearDateTimeFormat(locale)) + QLatin1Char('\n') + note_->text();
}

void TrendsPage::Save(const std::string& path, const std::vector<std::string>& programFiles) {
  // What the picture is, above the charts: meter, span, unit, when it was saved, and the note.
  const QString note = PictureNote();
  const QFontMetrics metrics(font());
  constexpr int kMargin = 8;
  const int width = charts_->width();
  const int header =
      metrics.boundingRect(QRect(0, 0, width - 2 * kMargin, 10000), Qt::TextWordWrap, note)
          .height() +
      2 * kMargin;
  const QSize size(width, header + charts_->height());
  const auto paintNote = [&](QPainter& painter) {
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    painter.setFont(font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(kMargin, kMargin, width - 2 * kMargin, header), Qt::TextWordWrap, note);
  };
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  const std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  if (EqualsIgnoreCase(extension, ".pdf")) {
    QPdfWriter pdf(&buffer);
    constexpr int kDotsPerInch = 96;
    pdf.setResolution(kDotsPerInch);
    pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / kDotsPerInch, QPageSize::Point));
    pdf.setPageMargins(QMarginsF());
    pdf.setTitle(QStringLiteral("TesselHB ") + ToQString(texts_.LangText("Trends")));
    QPainter painter(&pdf);
    paintNote(painter);
    // The charts as the PNG shows them, at three times its resolution: drawn into the PDF as
    // shapes, the charts' legends lose most of their colour keys.
    constexpr int kScale = 3;
    QImage charts(charts_->size() * kScale, QImage::Format_ARGB32);
    charts.setDevicePixelRatio(kScale);
    charts.fill(Qt::white);
    QPainter chartsPainter(&charts);
    charts_->render(&chartsPainter);
    chartsPainter.end();
    painter.drawImage(QRect(QPoint(0, header), charts_->size()), charts);
  } else {
    QImage picture(size, QImage::Format_ARGB32);
    QPainter painter(&picture);
    paintNote(painter);
    charts_->render(&painter, QPoint(0, header));
    painter.end();
    if (!picture.save(&buffer, "PNG"))
      throw std::runtime_error("Unable to write to " + path + ": the picture could not be made");
  }
  ReplaceExportFile(path, programFiles,
                    [&buffer](int fd) { WriteAll(fd, buffer.data().toStdString()); });
}

}  // namespace tessel
