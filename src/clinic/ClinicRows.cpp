/*
 * Shows the clinic store's results as a grid that reads its rows by page from one read-only
 * snapshot. Open notes the key of the first row of each page and the row count; after that, Page
 * turns a row number into a page number, ReadFrom seeks to that page's key, and ReadWhere runs the
 * queries and packs what they return. Pages are shared through cache_, which Row, EnsureRead and
 * ReadPage all reach by way of Page. Columns are matched to the layout's fields by position, so
 * ClinicTable and SelectList must keep the same order.
 */
#include "clinic/ClinicRows.h"

#include <charconv>

#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "shell/DateTimeText.h"
#include "store/PatientFields.h"
#include "store/Schema.h"

namespace tessel {

namespace {

// The order of the rows of one date, as kClinicNewestFirst orders them.
constexpr char kOrder[] = "workstation DESC, local_file DESC, local_id DESC";

// The fields of a row's patient that the rows tell, empty for a row without one.
const std::vector<const PatientField*>& RowPatientFields() {
  static const std::vector<const PatientField*> fields = [] {
    std::vector<const PatientField*> told;
    for (const PatientField& field : kPatientFields) {
      if (!field.resultField.empty()) told.push_back(&field);
    }
    return told;
  }();
  return fields;
}

// Widens the local history's table with the columns only the clinic has. 63 is also the longest
// role name AddWorkstation accepts.
TableDef ClinicTable() {
  TableDef table = ResultLogHisTable();
  table.name = "clinic_results";
  table.fields.push_back({"Workstation", FieldType::Text, 63});
  for (const PatientField* field : RowPatientFields())
    table.fields.push_back({"patient_" + std::string(field->clinicColumn), FieldType::Text, 255});
  return table;
}

// The store's columns of the fields in order (the local row number fID, first, is local_id there),
// then the local file, which only the order needs.
std::string SelectList() {
  std::string list = "local_id";
  for (const std::string& column : ClinicColumns())
    list += ", " + column;
  list += ", workstation";
  // A row without a patient finds nothing in the left joins; coalesce gives it empty texts instead
  // of NULL.
  for (const PatientField* field : RowPatientFields())
    list += ", coalesce(p." + std::string(field->clinicColumn) + ", '')";
  return list + ", local_file";
}

// USING merges the key columns of both tables, so conditions and orders can name workstation,
// local_file and local_id without a prefix.
constexpr char kRowsAndPatients[] =
    " FROM clinic_results LEFT JOIN clinic_assignments a USING (workstation, local_file, "
    "local_id) LEFT JOIN clinic_patients p ON p.identifier = a.patient";

template <typename Number>
Number LeadingNumber(std::string_view text) {
  // Stays zero when the text begins with no number or one out of range; "12 mg" read as an integer
  // gives 12.
  Number number{};
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace

FieldValue LocalValueOf(std::string_view text, FieldType type) {
  switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
      return LeadingNumber<std::int64_t>(text);
    case FieldType::Float:
      return LeadingNumber<double>(text);
    case FieldType::DateTime: {
      TDateTime value = 0;
      if (DbTextToDateTime(std::string(text), value)) return value;
      const auto end = text.data() + text.size();
      // Text that is no database date may still be a plain number, but only if the number reaches
      // the end: "45000.5" is kept, "45000.5x" becomes null.
      return std::from_chars(text.data(), end, value).ptr == end ? FieldValue(value) : FieldValue();
    }
    case FieldType::Text:
      return std::string(text);
  }
  return {};
}

ClinicRows::ClinicRows() : layout_("qryClinicHistory", ClinicTable()), display_(layout_) {
  // The patient columns stand side by side from here on, in RowPatientFields() order, which lets
  // the callback walk them with at++. The callback also holds this, so the layout depends on the
  // object staying in place.
  const int firstStored =
      layout_.CheckedIndex("patient_" + std::string(RowPatientFields().front()->clinicColumn));
  layout_.SetCalculatedFields(
      ResultCalculatedFields(),
      [this, firstStored](const std::vector<FieldValue>& stored, std::vector<FieldValue>& texts) {
        display_.Compute(stored, texts, DateTimeConventions().decimalSeparator);
        const auto text = [&](int field) {
          const auto* value = std::get_if<std::string>(&stored[static_cast<std::size_t>(field)]);
          return value ? *value : std::string();
        };
        Patient patient;
        int at = firstStored;
        for (const PatientField* field : RowPatientFields())
          patient.*field->member = text(at++);
        FillPatientFields(patient, texts, DisplayFields().size());
      });
  layout_.SetBlankDisplayFields(BlankDisplayFields());
}

void ClinicRows::Open(PgConnection& connection) {
  Close();
  // Repeatable read makes all later queries see the same rows, which keeps the page keys and the
  // count valid until Close.
  snapshot_.emplace(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  try {
    RequireClinicSchema(connection);
    // One pass over the order's index, as the local history makes at its open: the key of each
    // page's first row, and the last row's place, which is the count. A jump is then one seek.
    const std::string rows =
        patient_ ? " FROM clinic_results JOIN clinic_assignments USING (workstation, local_file, "
                   "local_id) WHERE patient = $1"
                 : " FROM clinic_results";
    // local_id is never NULL, so lead() is NULL just for the last row. With 600 rows this returns
    // n = 1, 257, 513 and 600: three page starts and the count.
    const PgResult starts = connection.Execute(
        "SELECT fdate, workstation, local_file, local_id::text, n FROM (SELECT fdate, "
        "workstation, local_file, local_id, row_number() OVER w AS n, lead(local_id) OVER w IS "
        "NULL AS last" +
            rows + " WINDOW w AS (ORDER BY " + kClinicNewestFirst + ")) k WHERE n % " +
            std::to_string(kPageRows) + " = 1 OR last ORDER BY n",
        patient_ ? Parameters{*patient_} : Parameters{});
    for (int row = 0; row < starts.Rows(); ++row) {
      const int n = std::stoi(starts.Text(row, 4));
      if (n % kPageRows == 1) {
        pageStarts_.push_back(
            {starts.IsNull(row, 0) ? std::nullopt : std::optional(starts.Text(row, 0)),
             starts.Text(row, 1), starts.Text(row, 2), starts.Text(row, 3)});
      }
      // Results are sorted by n, so the last one leaves the total; an empty store returns none and
      // keeps the 0 that Close set.
      rows_ = n;
    }
  } catch (const ClinicError&) {
    rows_ = 0;
    pageStarts_.clear();
    snapshot_.reset();
    throw;
  }
  // Set only once everything has succeeded, so after a failed Open the rows are inactive and Page
  // returns null.
  connection_ = &connection;
  if (observer_) observer_->Reset();
}

// Call only while the rows are open. The list ignores the patient chosen with SetPatient.
std::vector<std::string> ClinicRows::Patients() const {
  return PgDistinct(*connection_, "clinic_assignments", "patient");
}

void ClinicRows::Close() {
  if (snapshot_) {
    try {
      snapshot_->Commit();
    } catch (const ClinicError&) {
      // A lost connection ended the snapshot itself.
    }
  }
  Drop();
}

// The patient chosen with SetPatient is kept and applies to the next Open.
void ClinicRows::Drop() {
  if (snapshot_) snapshot_->Abandon();
  snapshot_.reset();
  connection_ = nullptr;
  rows_ = 0;
  pageStarts_.clear();
  cache_.Clear();
  if (observer_) observer_->Reset();
}

int ClinicRows::ReadWhere(const std::string& condition, const Parameters& parameters,
                          const std::string& order, int limit, std::vector<PackedRow>& rows) const {
  Parameters bound = parameters;
  std::string where = condition;
  // The patient is bound last, so its number is the new parameter count: $5 after a condition with
  // four. The parentheses keep the condition whole beside the AND.
  if (patient_) {
    bound.push_back(*patient_);
    where = "(" + where + ") AND a.patient = $" + std::to_string(bound.size());
  }
  const PgResult page =
      connection_->Execute("SELECT " + SelectList() + kRowsAndPatients + " WHERE " + where +
                               " ORDER BY " + order + " LIMIT " + std::to_string(limit),
                           bound);
  const std::vector<FieldDef>& fields = layout_.Fields();
  std::vector<FieldValue> stored(fields.size());
  for (int row = 0; row < page.Rows(); ++row) {
    // Counts the layout's fields, not the result's columns, so the trailing local_file is left
    // unread.
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const int column = static_cast<int>(f);
      stored[f] = page.IsNull(row, column)
                      ? FieldValue()
                      : LocalValueOf(page.TextView(row, column), fields[f].type);
    }
    rows.push_back(layout_.Pack(stored));
  }
  return page.Rows();
}

void ClinicRows::ReadFrom(const Key& from, std::vector<PackedRow>& rows) const {
  const Parameters rest{from.workstation, from.file, from.id};
  // Undated rows come last in the order, so a page starting at one holds only undated rows. The
  // order descends, hence <=, which includes the first row itself.
  if (!from.date) {
    ReadWhere("fdate IS NULL AND (workstation, local_file, local_id) <= ($1, $2, $3::bigint)", rest,
              kOrder, kPageRows, rows);
    return;
  }
  // As three seeks: the rest of the first row's date, the older dates, the undated rows.
  Parameters dated{from.date};
  dated.insert(dated.end(), rest.begin(), rest.end());
  // If 40 rows remain of the first date, the next query asks for 216 older ones. Within one date
  // kOrder alone is enough.
  int read = ReadWhere("fdate = $1 AND (workstation, local_file, local_id) <= ($2, $3, $4::bigint)",
                       dated, kOrder, kPageRows, rows);
  if (read < kPageRows) {
    read += ReadWhere("fdate < $1", {from.date}, std::string(kClinicNewestFirst), kPageRows - read,
                      rows);
  }
  // NULL never satisfies fdate < $1, so undated rows need their own query to fill the page.
  if (read < kPageRows) ReadWhere("fdate IS NULL", {}, kOrder, kPageRows - read, rows);
}

const std::vector<PackedRow>* ClinicRows::Page(int row) const {
  if (row < 0 || row >= rows_ || !connection_) return nullptr;
  const int number = row / kPageRows;
  if (const std::vector<PackedRow>* held = cache_.Find(number)) return held;
  std::vector<PackedRow> rows;
  ReadFrom(pageStarts_[static_cast<std::size_t>(number)], rows);
  // Reached only if the read succeeded; after a ClinicError nothing is cached and the next call
  // tries again.
  return cache_.Keep(number, std::move(rows));
}

std::vector<PackedRow> ClinicRows::ReadPage(int page) const {
  const std::vector<PackedRow>* rows = Page(page * kPageRows);
  // Copied, so the caller's rows don't depend on how long the cache holds the page.
  return rows ? *rows : std::vector<PackedRow>();
}

void ClinicRows::EnsureRead(int row) const {
  Page(row);
}

const PackedRow* ClinicRows::Row(int row) const {
  return RowOfPage<ClinicError>(row, kPageRows, [this](int at) { return Page(at); });
}

}  // namespace tessel
