#pragma once

#include <QStringList>

namespace tessel::ctl {

// The commands. Each takes the program's name, the command's name and its options, and gives the
// process's exit code; what goes wrong is said on the standard error stream in one line.

// Stores the meter's next transfer as Start does in the program and prints its rows.
int RunDownload(const QStringList& arguments);
// Writes the result table or the history to a file as a workbook, CSV or a FHIR bundle.
int RunExport(const QStringList& arguments);
// Lists the records of a raw log that the database lacks, and imports them when asked.
int RunRecover(const QStringList& arguments);
// Tells what waits for the clinic store (clinic status), or sends it (clinic send).
int RunClinic(const QStringList& arguments);
// Delivers the results of patients to the EHR (deliver), tells what waits (deliver status), or
// sends a refused message again (deliver retry).
int RunDeliver(const QStringList& arguments);
// Adds a patient to the register, lists the patients, or shows one.
int RunPatients(const QStringList& arguments);
// Gives results to a patient (assign), or takes their patient from them (unassign).
int RunAssign(const QStringList& arguments, bool assign);

}  // namespace tessel::ctl
