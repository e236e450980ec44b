/*
 * Answers which meters there are and what one meter's trend is, from a local database or a clinic
 * store, through the same callbacks. The local path answers before the call returns; the clinic
 * path queues a query and posts its result back to the context's thread. The choice of source and
 * the meter last asked for are compared there, when the answer arrives.
 */
#include "ui/TrendSource.h"

#include <QMetaObject>
#include <QObject>

#include "clinic/ClinicQueries.h"
#include "clinic/ClinicTrends.h"
#include "clinic/Postgres.h"

namespace tessel {

TrendSource::TrendSource(QObject& context, Answers answers)
    : context_(context), answers_(std::move(answers)) {}

TrendSource::~TrendSource() = default;

void TrendSource::AddClinic(const std::string& setting) {
  // Told on the queries' thread, said on the context's.
  clinic_ = std::make_unique<ClinicQueries>(setting, [this](const ClinicError& error) {
    // Copied, since the queued call may run after the error is gone.
    const std::string reason = error.what();
    QMetaObject::invokeMethod(
        &context_, [this, reason] { answers_.clinic(reason); }, Qt::QueuedConnection);
  });
}

void TrendSource::SetLocal(Database& db) {
  // Databases are told apart by address; setting the same one again keeps its reader.
  if (local_ != &db) trends_ = std::make_unique<MeterTrends>(db);
  local_ = &db;
}

void TrendSource::AskMeters(std::optional<std::int64_t> patient) {
  if (useClinic_ && clinic_) {
    clinic_->Ask([this](PgConnection& clinic) {
      std::vector<std::string> meters = ClinicMeters(clinic);
      std::optional<std::string> newest = ClinicNewestMeter(clinic);
      QMetaObject::invokeMethod(
          &context_,
          [this, meters = std::move(meters), newest = std::move(newest)] {
            if (!useClinic_) return;
            answers_.clinic({});
            answers_.meters(meters, newest);
          },
          Qt::QueuedConnection);
    });
    return;
  }
  if (!trends_) return;
  const std::vector<std::string> meters = trends_->Meters(patient);
  // A patient's meters come newest first, so the front one is the newest: of B, A it is B.
  answers_.meters(meters, !patient         ? trends_->NewestMeter()
                          : meters.empty() ? std::nullopt
                                           : std::optional(meters.front()));
}

void TrendSource::AskTrend(const std::string& meterId, std::optional<std::int64_t> patient) {
  if (useClinic_ && clinic_) {
    askedMeter_ = meterId;
    clinic_->Ask([this, meterId](PgConnection& clinic) {
      MeterTrend trend = meterId.empty() ? MeterTrend{} : ReadClinicTrend(clinic, meterId);
      QMetaObject::invokeMethod(
          &context_,
          [this, meterId, trend = std::move(trend)]() mutable {
            // After asking for A and then B, askedMeter_ is B, and A's late answer ends here.
            if (!useClinic_ || meterId != askedMeter_) return;
            answers_.clinic({});
            answers_.trend(meterId, std::move(trend));
          },
          Qt::QueuedConnection);
    });
    return;
  }
  // An empty trend is still an answer, so the page is told even when there is nothing to read.
  answers_.trend(meterId,
                 trends_ && !meterId.empty() ? trends_->Read(meterId, patient) : MeterTrend{});
}

}  // namespace tessel
