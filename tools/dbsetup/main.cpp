// Creates the program's encrypted database, with every table, at the place the program looks for
// it: run from the program folder, it uses the same paths and settings file as the program (for
// an installed program, those of the user who runs it).
//
//   tessel-dbsetup      creates VEXADATA/Data/CHOLdata1.dat when it is missing
//   tessel-dbsetup --clinic SERVICE [--add-workstation ROLE]
//                       creates or upgrades a clinic store's schema, and adds a workstation
//   tessel-dbsetup --check
//                       checks the chain of the audit of results' patients
//
// The key is the settings file's [DATABASE] Password. An existing database only gains the patient
// register when it lacks it.

#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <variant>

#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "shell/AppPaths.h"
#include "shell/CaseInsensitivePath.h"
#include "shell/Settings.h"
#include "shell/Version.h"
#include "store/DatabaseFile.h"
#include "store/LocalFile.h"
#include "store/PatientAuditChain.h"
#include "store/PatientRegister.h"
#include "store/Sqlite.h"

namespace {

// The folders hold results: their owner alone may look inside.
bool MakeFolder(const std::filesystem::path& folder) {
  // Testing for the folder first lets a second run pass, and leaves the mode of a folder that is
  // already there alone. mkdir makes one level only, so the parent must exist, and it sets errno
  // for the message below.
  if (std::filesystem::is_directory(folder) || ::mkdir(folder.c_str(), 0700) == 0) return true;
  std::cerr << "tessel-dbsetup: cannot create the folder " << folder.string() << ": "
            << std::strerror(errno) << "\n";
  return false;
}

// Also the value ParseCommandLine hands back for a wrong command line; PrintHelp states the same
// number in words.
constexpr int kUsage = 2;

// Goes to standard output, because it was asked for; the hints on a wrong command line go to
// standard error. The exit statuses in the text repeat the constants and the returns of main, so a
// change to one needs the other.
void PrintHelp() {
  std::cout << "Usage: tessel-dbsetup [OPTION]\n"
               "  or:  tessel-dbsetup --clinic SERVICE [--add-workstation ROLE]\n"
               "  or:  tessel-dbsetup --check\n"
               "Create the encrypted database of TesselHB, with every table, where the program\n"
               "looks for it: VEXADATA/Data/CHOLdata1.dat in the program folder, or in the\n"
               "user's data folder (~/.local/share/TesselHB) for an installed program.\n"
               "\n"
               "The key is the Password of the [DATABASE] section of the settings file\n"
               "APP.INI. An existing database is left as it is, but for the patient register\n"
               "(the patients' identifiers, whose results are whose, and the audit of\n"
               "every change), which a database made before it gains in one transaction.\n"
               "\n"
               "With --clinic, create or upgrade instead the schema of the clinic store\n"
               "SERVICE (a pg_service.conf entry, or a connection string without a\n"
               "password), which every workstation's rows are sent to; a second run changes\n"
               "nothing. It runs as the store's owner, never as a workstation's role. With\n"
               "--add-workstation, also create the login role ROLE, without a password (it\n"
               "logs in by peer authentication or a client certificate), in the group\n"
               "tessel_workstation, which may read every row and add rows in its own name.\n"
               "\n"
               "With --check, check instead that the audit of results' patients in the\n"
               "database is as the program wrote it: each entry's digest covers it and the\n"
               "entry before, so that an entry changed, removed or added by other means is\n"
               "found. Nothing is changed.\n"
               "\n"
               "  -c, --clinic=SERVICE           the clinic store to set up\n"
               "  -k, --check                    check the audit of results' patients\n"
               "  -w, --add-workstation=ROLE     add a workstation's role (with --clinic)\n"
               "  -h, --help                     display this help and exit\n"
               "  -v, --version                  output version information and exit\n"
               "\n"
               "Exit status: 0 when the database (or the clinic schema) was created or is\n"
               "there already (or the audit is whole), 1 when it cannot be (or the audit is\n"
               "not whole), 2 for a wrong command line, 6 when the clinic store cannot be\n"
               "reached, 7 when it refuses.\n";
}

// Kept apart from 1 and 2, so that a calling script can tell a store that does not answer from one
// that says no.
constexpr int kClinicUnreachable = 6;
constexpr int kClinicRefused = 7;

// One run does one job: a clinic store when clinic is set, else the audit check when check is
// true, else the local database. ParseCommandLine lets through neither check together with clinic
// nor workstation without clinic, so the code after it does not test for these.
struct Command {
  std::string clinic;       // the clinic store to set up, or "" for the local database
  std::string workstation;  // a workstation's role to add to it
  bool check = false;       // check the local audit instead
};

// Answers --help and --version, or gives the exit code of a wrong command line; else the command.
std::variant<Command, int> ParseCommandLine(int argc, char* argv[]) {
  // The null flag pointers make getopt_long return the last member, so --clinic and -c reach the
  // same case. The row of zeros ends the table; without it getopt_long would read past the array.
  static const option options[] = {{"clinic", required_argument, nullptr, 'c'},
                                   {"add-workstation", required_argument, nullptr, 'w'},
                                   {"check", no_argument, nullptr, 'k'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'v'},
                                   {nullptr, 0, nullptr, 0}};
  Command command;
  for (int option = 0; (option = getopt_long(argc, argv, "c:w:khv", options, nullptr)) != -1;) {
    switch (option) {
      case 'c':
        command.clinic = optarg;
        break;
      case 'w':
        command.workstation = optarg;
        break;
      case 'k':
        command.check = true;
        break;
      // Help and version answer at once, before the checks after the loop: --check --clinic X
      // --help prints the help and exits with 0.
      case 'h':
        PrintHelp();
        return 0;
      case 'v':
        std::cout << "tessel-dbsetup (TesselHB) " << tessel::kPackageVersion << "\n";
        return 0;
      // getopt_long has already said on standard error which option was wrong, so only the hint is
      // added.
      default:
        std::cerr << "Try 'tessel-dbsetup --help' for more information.\n";
        return kUsage;
    }
  }
  // optind is now the index of the first argument that is no option. This tool takes none, so a
  // mistyped "check" without its dashes stops here instead of starting a database setup.
  if (optind < argc) {
    std::cerr << "tessel-dbsetup: unexpected argument '" << argv[optind] << "'\n"
              << "Try 'tessel-dbsetup --help' for more information.\n";
    return kUsage;
  }
  // The combinations are checked once all options are read, so their order on the command line
  // does not matter.
  if (command.check && !command.clinic.empty()) {
    std::cerr << "tessel-dbsetup: --check checks the local database, not a clinic store\n"
              << "Try 'tessel-dbsetup --help' for more information.\n";
    return kUsage;
  }
  // This also stops --check with --add-workstation: clinic is empty, so the test above lets it
  // pass.
  if (!command.workstation.empty() && command.clinic.empty()) {
    std::cerr << "tessel-dbsetup: --add-workstation needs --clinic\n"
              << "Try 'tessel-dbsetup --help' for more information.\n";
    return kUsage;
  }
  return command;
}

int SetUpClinic(const Command& command) {
  using namespace tessel;
  try {
    PgConnection clinic(ClinicConninfo(command.clinic));
    // The schema is settled before any role is added; if this throws, AddWorkstation is not
    // called.
    const SchemaChange change = SetUpClinicSchema(clinic);
    // A before of 0 is reported as a store that had no schema yet. With after at 3, for example, a
    // before of 0 prints "created at version 3", 2 prints "upgraded from version 2 to version 3",
    // and 3 prints that nothing was changed.
    if (change.before == change.after) {
      std::cout << "The clinic schema is at version " << change.after << "; nothing was changed.\n";
    } else {
      if (change.before == 0) {
        std::cout << "The clinic schema was created at version " << change.after << ".\n";
      } else {
        std::cout << "The clinic schema was upgraded from version " << change.before
                  << " to version " << change.after << ".\n";
      }
    }
    // A role that was there already is no error: AddWorkstation returns false, the other sentence
    // is printed and the exit code stays 0, so the command can be repeated.
    if (!command.workstation.empty()) {
      std::cout << (AddWorkstation(clinic, command.workstation)
                        ? "Created the workstation role " + command.workstation + "\n"
                        : "The role " + command.workstation +
                              " was there already; it is a member of tessel_workstation now.\n");
    }
  } catch (const ClinicError& error) {
    std::cerr << "tessel-dbsetup: " << error.what() << "\n";
    // Any cause other than Unreachable counts as a refusal.
    return error.GetCause() == ClinicError::Cause::Unreachable ? kClinicUnreachable
                                                               : kClinicRefused;
  }
  return 0;
}

// Returns the exit code. It catches nothing itself: a database that does not open is reported by
// the catch in main, which also ends with 1. The finding goes to standard output, such a failure
// to standard error.
int CheckAudit(const std::string& file, const std::string& key) {
  using namespace tessel;
  Database db(file, key);
  if (const auto broken = CheckPatientAudit(db)) {
    std::cout << broken->English() << " " << broken->entry << "\n";
    return 1;
  }
  std::cout << "The audit of results' patients in " << file << " is as the program wrote it.\n";
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  namespace fs = std::filesystem;
  using namespace tessel;
  const auto parsed = ParseCommandLine(argc, argv);
  // An int means that the command line has been answered, with help, version or an error, and
  // nothing is left to do.
  if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
  // Taken before any path is looked up, so setting up a clinic store needs neither the program
  // folder nor the settings file.
  if (!std::get<Command>(parsed).clinic.empty()) return SetUpClinic(std::get<Command>(parsed));
  std::error_code error;
  // The link names the running executable itself, so the result depends neither on the working
  // directory nor on how the tool was called. The error_code form reports a failure there instead
  // of throwing.
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    std::cerr << "tessel-dbsetup: cannot tell where the program folder is: " << error.message()
              << "\n";
    return 1;
  }
  AppPaths paths;
  // Has its own try because the later catch names the database file, which is not known until the
  // paths are.
  try {
    paths = LocateAppPaths(exe.string());
  } catch (const std::exception& failure) {
    std::cerr << "tessel-dbsetup: " << failure.what() << "\n";
    return 1;
  }
  const fs::path folder = ResolveCaseInsensitive(paths.DataRoot, {"Data"});
  const fs::path file = paths.DatabaseFile();
  try {
    PrepareUserFolder(paths);
    TGlobalOption option;
    // The password read here is the key for each branch below: the check, the creation and the
    // opening of an existing file.
    LoadAppSettings(paths.UserDir, option, paths.SiteSettingsFile);
    // Leaves before MakeFolder and CreateDatabaseFile, so a check does not go on to set up a
    // database.
    if (std::get<Command>(parsed).check) return CheckAudit(file.string(), option.DatabasePassword);
    // The outer folder comes first, since MakeFolder makes one level at a time. A failure stops at
    // once, and MakeFolder has already said why.
    if (!MakeFolder(paths.DataRoot) || !MakeFolder(folder)) return 1;
    // False is taken to mean that the file was there before; it is then opened with the same key
    // and upgraded.
    if (!CreateDatabaseFile(file.string(), option.DatabasePassword)) {
      // A file of an earlier shape is brought to this one; nothing else of it is touched.
      Database db(file.string(), option.DatabasePassword);
      // Read before the upgrade, because the message needs the old number and the file has the new
      // shape afterwards.
      const int shape = LocalFileShape(db);
      UpgradeLocalFile(db);
      std::cout << (shape < kLocalFileShape
                        ? "The database " + file.string() + " was brought from shape " +
                              std::to_string(shape) + " to " + std::to_string(kLocalFileShape) +
                              ".\n"
                        : "The database " + file.string() +
                              " already exists; nothing was changed.\n");
      return 0;
    }
  } catch (const std::exception& failure) {
    // Exceptions from the settings, the check, the creation and the upgrade all end here.
    std::cerr << "tessel-dbsetup: cannot set up the database " << file.string() << ": "
              << failure.what() << "\n";
    return 1;
  }
  std::cout << "Created the database " << file.string() << "\n";
  return 0;
}
