/*
 * Builds the ORU^R01 message that reports one result, segment by segment. OruR01 writes the
 * header, patient, order and panel, then one OBX for each observation and last the specimen.
 * Segment places fields by counting the separators written so far, and Components joins the parts
 * within a field. A result marked as belonging to the wrong patient goes out with the same
 * segments, but with statuses that withdraw it.
 */
#include "ehr/OruMessage.h"

#include <vector>

#include "ehr/Hl7Text.h"

namespace tessel {

namespace {

// A segment built field by field, each field's text given as it goes into the message.
class Segment {
 public:
  explicit Segment(std::string_view name) : text_(name) {}

  // The next field, raw: components and escapes already in place.
  Segment& Raw(std::string_view field) {
    text_ += '|';
    text_ += field;
    return *this;
  }
  // The next field, escaped.
  Segment& Text(std::string_view field) { return Raw(Hl7Escaped(field)); }
  // Empty fields up to field number, so that the next Raw or Text is that field.
  Segment& To(int field) {
    // The next Raw adds one more bar itself, so this stops one short: after OBX-8, To(11) brings 8
    // bars to 10. A field already passed is not returned to.
    while (fields() < field - 1)
      text_ += '|';
    return *this;
  }

  // The segment, without empty fields at its end.
  std::string End() {
    // Stops at the segment's name at the latest, as that holds no bar.
    while (text_.back() == '|')
      text_.pop_back();
    return text_ + '\r';
  }

 private:
  // Counts every bar, so a field's own text must have its bars escaped before it comes to Raw.
  int fields() const {
    int count = 0;
    for (const char c : text_)
      count += c == '|';
    return count;
  }

  std::string text_;
};

// A component list: "a^b^c", each escaped, with the empty ones at the end left out.
std::string Components(std::initializer_list<std::string_view> parts) {
  std::vector<std::string> escaped;
  for (const std::string_view part : parts)
    escaped.push_back(Hl7Escaped(part));
  // Only empty parts at the end go; one in the middle keeps its place, so "a", "", "c" gives
  // "a^^c" and "a", "", "" gives "a".
  while (!escaped.empty() && escaped.back().empty())
    escaped.pop_back();
  std::string out;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (i) out += '^';
    out += escaped[i];
  }
  return out;
}

// A gender outside these four, or none, leaves the field empty.
std::string Sex(const std::string& gender) {
  if (gender == "female") return "F";
  if (gender == "male") return "M";
  if (gender == "other") return "O";
  if (gender == "unknown") return "U";
  return "";
}

// "YYYYMMDD" from "YYYY-MM-DD".
std::string BirthDate(const std::string& date) {
  // Only the length is checked: "1980-02-29" becomes "19800229", and a date of another length,
  // such as a year alone, is left out.
  if (date.size() != 10) return "";
  return date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
}

// Gives the date alone when the time of day is not known, and an empty field when there is no
// moment at all.
std::string Measured(const ResultToDeliver& result) {
  if (!result.measured) return "";
  return Hl7DateTime(*result.measured, result.timeKnown);
}

std::string ObservationSegment(int set, const DeliveredObservation& observation,
                               const ResultToDeliver& result, const std::string& operatorName,
                               bool withdrawn) {
  const ObservationFacts& facts = observation.facts;
  // A LOINC term; else the local code, or the analyte's name for a unit no term is of.
  const Analyte& analyte = *observation.analyte;
  // A code equal to the analyte's local one is not a LOINC code and must not be labelled "LN".
  const bool loinc = !facts.code.empty() && facts.code != analyte.local.code;
  const std::string identifier =
      loinc ? Components({facts.code, facts.display, "LN"})
            : Components({facts.code.empty() ? analyte.name : std::string_view(facts.code),
                          facts.display, kLocalCodingSystem});
  const bool valued = !facts.valueText.empty();
  // A value with a comparator is a structured numeric, "SN": "<" and "50" become "<^50". Without
  // one it is a plain "NM".
  const bool comparator = valued && !facts.comparator.empty();
  const std::string value = !valued      ? ""
                            : comparator ? Hl7Escaped(facts.comparator) + "^" + facts.valueText
                                         : facts.valueText;
  const std::string unit =
      facts.unit.empty() ? "" : Components({facts.unit, "", facts.ucum ? "UCUM" : ""});
  // Withdrawal comes before the other cases, so a withdrawn observation says "W" even without a
  // value.
  const char* status = withdrawn ? "W" : valued ? "F" : "X";
  Segment obx("OBX");
  obx.Raw(std::to_string(set)).Raw(comparator ? "SN" : "NM").Raw(identifier).Raw("").Raw(value);
  obx.Raw(unit).Raw("").Raw(facts.interpretation).To(11).Raw(status);
  obx.To(14).Raw(Measured(result)).To(16).Raw(Components({operatorName}));
  obx.To(18).Raw(Components({result.meterId}));
  return obx.End();
}

}  // namespace

// Row 12 of file "a" at revision 3 gives "a.12.3". Sending the same revision again repeats the id,
// while a new revision gets its own.
std::string Hl7ControlId(const std::string& file, std::int64_t row, std::int64_t revision) {
  return file + "." + std::to_string(row) + "." + std::to_string(revision);
}

std::string OruR01(const ResultToDeliver& result, const Hl7Parties& parties,
                   const std::string& operatorName, TDateTime now) {
  const bool withdrawn = result.revision.status == ResultRevision::Status::WrongPatient;
  const std::string controlId =
      Hl7ControlId(result.file, result.revision.row, result.revision.revision);
  // Leaves the revision out, so later revisions of a result name the same order.
  const std::string fillerOrder =
      Components({result.file + "." + std::to_string(result.revision.row), "TesselHB"});
  std::string message =
      Segment("MSH")
          .Raw("^~\\&")
          .Raw("TesselHB")
          .Text(parties.sendingFacility)
          .Text(parties.receivingApplication)
          .Text(parties.receivingFacility)
          .Raw(Hl7DateTime(now))
          .Raw("")
          .Raw("ORU^R01^ORU_R01")
          .Text(controlId)
          .Text(parties.processingId)
          .Raw("2.5.1")
          // MSH-1 is the first "|" itself, so MSH's field n follows its (n - 1)th.
          .To(14)
          .Text(parties.acceptAck)
          .Text(parties.applicationAck)
          .To(17)
          .Raw("UNICODE UTF-8")
          .End();
  const Patient& patient = result.patient;
  // PID-3 holds the assigning authority as its fourth component: "123" with system "urn:x" gives
  // "123^^^&urn:x&URI^MR", and without a system "123^^^^MR".
  message +=
      Segment("PID")
          .Raw("1")
          .To(3)
          .Raw(Components({patient.identifier}) + "^^^" +
               (patient.system.empty() ? "" : "&" + Hl7Escaped(patient.system) + "&URI") + "^MR")
          .To(5)
          .Raw(Components({patient.last, patient.first, patient.middle}))
          .To(7)
          .Raw(BirthDate(patient.birthDate))
          .Raw(Sex(patient.gender))
          .End();
  message += Segment("ORC").Raw("RE").To(3).Raw(fillerOrder).End();
  message += Segment("OBR")
                 .Raw("1")
                 .To(3)
                 .Raw(fillerOrder)
                 .Raw(Components({kLipidPanel.code, kLipidPanel.display, "LN"}))
                 .To(7)
                 .Raw(Measured(result))
                 .To(25)
                 .Raw(withdrawn ? "C" : "F")
                 .End();
  // Numbers the OBX segments from 1, in the order of the observations.
  int set = 0;
  for (const DeliveredObservation& observation : result.observations)
    message += ObservationSegment(++set, observation, result, operatorName, withdrawn);
  message +=
      Segment("SPM").Raw("1").To(4).Raw(Components({"CAPLB", "Capillary blood", "HL70487"})).End();
  message.pop_back();
  return message;
}

}  // namespace tessel
