#pragma once

#include <cstdint>
#include <string>

#include "shell/Settings.h"

namespace tessel {

class Database;
class ResultSet;

// The operator: patient targets and the settings row's user. The administrator password is held
// in memory only: never shown, logged or stored by the program.
struct TOperator {
  std::int32_t PatientId = 0;
  std::int32_t TargetHigh = 0;
  std::int32_t TargetLow = 0;
  std::int32_t TargetHypo = 0;
  std::string AdminPassword;
  std::int32_t LastUser = 0;
};

// Reads the first row of System_Info, when there is one, into the meter settings and the operator.
// A missing column or a value of the wrong kind stops the reading there with an error; what was
// read before it stays.
void LoadSystemInfo(Database& db, TMeterSetting& meter, TOperator& op);

// Takes the patient targets from the current (last) row of the patient query.
void ReadPatientTargets(const ResultSet& patients, TOperator& op);

}  // namespace tessel
