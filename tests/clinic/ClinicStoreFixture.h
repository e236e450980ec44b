#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "clinic/ThrowawayStore.h"

namespace tessel {

// The error a statement gives, or nothing.
inline std::optional<ClinicError> Failure(PgConnection& connection, const std::string& sql) {
  try {
    connection.Execute(sql);
  } catch (const ClinicError& error) {
    return error;
  }
  return std::nullopt;
}

class ClinicStoreTest : public ::testing::Test {
 protected:
  // The store set up by its owner, with the roles of two workstations.
  void SetUp() override {
    PgConnection owner(store.Conninfo("postgres"));
    SetUpClinicSchema(owner);
    for (const char* name : {"desk1", "desk2"})
      AddWorkstation(owner, store.Role(name));
  }

  std::vector<std::string> Column(PgConnection& connection, const std::string& sql) {
    const PgResult result = connection.Execute(sql);
    std::vector<std::string> values;
    for (int row = 0; row < result.Rows(); ++row)
      values.push_back(result.IsNull(row, 0) ? "NULL" : result.Text(row, 0));
    return values;
  }

  test::ThrowawayStore store;
};

}  // namespace tessel
