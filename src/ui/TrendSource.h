#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/MeterTrend.h"

class QObject;

namespace tessel {

class ClinicQueries;
class Database;

// Where the Trends page's meters and trends come from: this workstation's file, read at once, or
// the clinic store, asked on a thread of its own and answered on the context's thread. An answer
// of the clinic that comes after the other source was chosen, or after another meter was asked
// for, is dropped. The page draws what it is told and never learns which thread read it. GUI
// thread.
class TrendSource {
 public:
  struct Answers {
    // The meters, and the one to draw when the one drawn is not among them (nullopt: none).
    std::function<void(const std::vector<std::string>&, const std::optional<std::string>&)> meters;
    std::function<void(const std::string& meterId, MeterTrend trend)> trend;
    // The clinic store's failure in its words, "" once it answered again.
    std::function<void(const std::string& reason)> clinic;
  };

  // Answers are called on the context's thread while it lives.
  TrendSource(QObject& context, Answers answers);
  // Joins the clinic's thread; no answer comes after.
  ~TrendSource();
  TrendSource(const TrendSource&) = delete;
  TrendSource& operator=(const TrendSource&) = delete;

  // Offers the clinic store the setting names. Throws std::system_error when its thread's
  // descriptor cannot be made.
  void AddClinic(const std::string& setting);
  // Which results are asked for from now on: the clinic's, or this workstation's.
  void UseClinic(bool clinic) { useClinic_ = clinic; }
  bool UsesClinic() const { return useClinic_; }
  // This workstation's file, which outlives the source.
  void SetLocal(Database& db);
  bool HasLocal() const { return local_ != nullptr; }

  // The meters; for a patient, those that served her, the newest first (this workstation's
  // only). Throws DatabaseError naming the statement.
  void AskMeters(std::optional<std::int64_t> patient);
  // A meter's trend, for a patient if one is given; "" draws none. Throws DatabaseError.
  void AskTrend(const std::string& meterId, std::optional<std::int64_t> patient);

 private:
  QObject& context_;
  const Answers answers_;
  Database* local_ = nullptr;
  std::unique_ptr<MeterTrends> trends_;
  bool useClinic_ = false;
  std::string askedMeter_;  // the clinic meter whose trend was asked for last
  // Last: its thread stops before what its answers use.
  std::unique_ptr<ClinicQueries> clinic_;
};

}  // namespace tessel
