#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/Analytes.h"
#include "shell/DateTime.h"

namespace tessel {

class FdWriter;
class GridRows;

// What a stored result line says, in the terms of a FHIR R4 Observation.
struct ObservationFacts {
  std::string code;     // LOINC; "" when the unit names no LOINC term, and the code is text only
  std::string display;  // LOINC's long common name, or the analyte's name for a text-only code
  std::optional<double> value;
  std::string valueText;       // value with the digits the meter sent ("1.20"), or "" when unknown
  std::string comparator;      // "<", "<=", ">=", ">" from the meter's flag, or ""
  std::string unit;            // "mg/dL", "mmol/L", "{ratio}"; otherwise the meter's unit text
  bool ucum = false;           // whether unit is a UCUM code
  std::string interpretation;  // "H" or "L" from the meter's HI or LO flag, or ""
  std::string absentReason;    // "unknown" when there is no value to give, else ""
};

// Reads one analyte of a row from its stored columns (the line as received, the flag, the unit
// text and the value); nothing when the row has no line for it. A value is given only when the
// flag is not "NA" and the value is above 0, as the grid shows it. A line without a value is
// coded as the analyte whatever its unit.
std::optional<ObservationFacts> ReadObservation(const Analyte& analyte, std::string_view line,
                                                std::string_view flag, std::string_view unit,
                                                std::optional<double> value);

// Reads a score (an analyte without a LOINC term) from the text stored after its label: coded
// under the program's own system, with its number when the text is one above 0 and value is
// that number; nothing when the text is empty.
std::optional<ObservationFacts> ReadScore(const Analyte& analyte, std::string_view text,
                                          std::optional<double> value);
// What a report says of a score in words, "Coronary heart disease risk: 2.1"; "" without a value.
std::string ScoreConclusion(const ObservationFacts& score);

// A FHIR dateTime of a local date and time, with the offset of this computer's time zone at that
// moment: "2026-11-20T08:05:00+01:00". The date alone when the offset is unknown.
std::string FhirDateTime(TDateTime local);

// "urn:uuid:" and a random version 4 UUID, from the system's random source. Throws
// std::system_error when there is none.
std::string RandomUuidUrn();

// The rows as one FHIR R4 Bundle of type "transaction" (JSON), for a server to take: for each
// row a DiagnosticReport "Lipid panel" (LOINC 24331-1) whose results are one Observation per
// analyte with a LOINC term the row has, and which tells a score in its conclusion, each tied to
// a Device that carries the meter ID; a row whose meter time could not be read is dated by its
// date alone. Rows with a field Workstation (the clinic's) name it as the source of their
// resources (meta.source "urn:tesselhb:workstation:ROLE"). A row with a patient (the patient
// fields, PatientFields) has it as the subject of its report and observations: one Patient entry
// for each identifier, with its system, name, gender and birth date. Patient and Device are
// conditional creates on their identifiers; so are a row's resources when identityOf gives the
// row a ResultIdentity, else they are plain creates named by newUrn (FhirEntries). Returns
// whether any row had a patient. Throws what reading the rows or writing throws.
bool WriteFhirBundle(GridRows& rows, FdWriter& out,
                     const std::function<std::string(int row)>& identityOf = {},
                     const std::function<std::string()>& newUrn = RandomUuidUrn);

}  // namespace tessel
