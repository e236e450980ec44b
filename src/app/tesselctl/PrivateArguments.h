#pragma once

#include <QStringList>

namespace tessel::ctl {

// The command line as given, bytes that are not UTF-8 taken as the program takes a meter's (each
// as its Latin-1 character), after the values of the options that carry a patient's data
// (--name, --birth-date) were blanked where the system shows the command line to other users
// (/proc/PID/cmdline, ps): they are read from the copy returned. Call first thing in main, before
// anything else reads argv.
QStringList TakePrivateArguments(int argc, char* argv[]);

}  // namespace tessel::ctl
