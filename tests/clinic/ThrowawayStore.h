#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "clinic/Postgres.h"

namespace tessel::test {

// A database of its own in the tests' cluster, which a CTest fixture starts for the run and whose
// folder it names in the file CLINIC_CLUSTER_FILE. Roles made through Role() are dropped with it.
class ThrowawayStore {
 public:
  ThrowawayStore() : socketDir_(ClusterDir()), name_(NewName()) {
    PgConnection(Conninfo("postgres", "postgres")).Execute("CREATE DATABASE " + name_);
  }
  ~ThrowawayStore() {
    try {
      PgConnection admin(Conninfo("postgres", "postgres"));
      admin.Execute("DROP DATABASE " + name_ + " WITH (FORCE)");
      admin.Execute(
          "DO $$ DECLARE r text; BEGIN FOR r IN SELECT rolname FROM pg_roles WHERE "
          "rolname LIKE '" +
          name_ + "\\_%' LOOP EXECUTE format('DROP ROLE %I', r); END LOOP; END $$");
    } catch (const ClinicError&) {
    }
  }
  ThrowawayStore(const ThrowawayStore&) = delete;
  ThrowawayStore& operator=(const ThrowawayStore&) = delete;

  // Connects as user; trusted, as peer authentication would be.
  std::string Conninfo(const std::string& user) const { return Conninfo(user, name_); }
  // A role name of this store's own.
  std::string Role(const std::string& name) const { return name_ + "_" + name; }
  const std::string& SocketDir() const { return socketDir_; }
  const std::string& Name() const { return name_; }

 private:
  std::string Conninfo(const std::string& user, const std::string& database) const {
    return "host=" + socketDir_ + " dbname=" + database + " user=" + user;
  }
  static std::string ClusterDir() {
    const char* file = std::getenv("CLINIC_CLUSTER_FILE");
    std::string dir;
    if (!file || !std::getline(std::ifstream(file), dir) || dir.empty())
      throw std::runtime_error("the tests' cluster is not running (CLINIC_CLUSTER_FILE)");
    return dir;
  }
  static std::string NewName() {
    static std::atomic<int> counter{0};
    return "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  }

  std::string socketDir_;
  std::string name_;
};

}  // namespace tessel::test
