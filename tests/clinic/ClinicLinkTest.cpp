/*
 * Runs a ClinicLink against a throwaway store and checks both the rows that arrive and the states
 * the link tells. The fixture sets up the schema and one role, rows are written straight into the
 * local file, and the link sends them from its own thread. That thread reports through ToldStates,
 * where the test waits for the state it expects. The cases cover sending at once and on Wake, a
 * store that is away or refuses, and a stop while the server is silent.
 */
#include "clinic/ClinicLink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "clinic/ClinicSchema.h"
#include "clinic/Postgres.h"
#include "clinic/ThrowawayStore.h"
#include "store/Sqlite.h"
#include "support/ProgramFolder.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The states a link told, from its thread.
class ToldStates {
 public:
  // The returned function keeps a pointer to this object and runs on the link's thread, so the
  // object must outlive the link.
  std::function<void(const ClinicState&)> Sink() {
    return [this](const ClinicState& state) {
      std::lock_guard lock(mutex_);
      states_.push_back(state);
    };
  }
  std::vector<ClinicState> States() {
    std::lock_guard lock(mutex_);
    return states_;
  }
  // Waits up to 10 s for the states told to satisfy done.
  bool WaitUntil(const std::function<bool(const std::vector<ClinicState>&)>& done) {
    // The sleep stands in the loop's step, after the lock is released, so the link can add states
    // between looks. The mutex is held while done runs, so done must not call States, which would
    // lock it again.
    for (auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < 10s; std::this_thread::sleep_for(10ms)) {
      std::lock_guard lock(mutex_);
      if (done(states_)) return true;
    }
    return false;
  }
  // The same for the last state told.
  bool WaitFor(const std::function<bool(const ClinicState&)>& done) {
    // Looks only at the newest state, so one that is quickly followed by another can be missed;
    // use WaitUntil to check a sequence.
    return WaitUntil([&](const std::vector<ClinicState>& states) {
      return !states.empty() && done(states.back());
    });
  }

 private:
  std::mutex mutex_;
  std::vector<ClinicState> states_;
};

bool Is(const ClinicState& state, ClinicState::Kind kind, std::int64_t waiting) {
  return state.kind == kind && state.waiting == waiting;
}

class ClinicLinkTest : public ::testing::Test {
 protected:
  ClinicLinkTest() {
    PgConnection owner(store.Conninfo("postgres"));
    SetUpClinicSchema(owner);
    AddWorkstation(owner, store.Role("desk"));
  }

  void StoreLocally(int rows) {
    Database local(folder.DbPath(), folder.kKey);
    for (int i = 0; i < rows; ++i)
      local.Execute("INSERT INTO Result_Log (fMeterID) VALUES (' LP-1')");
  }
  std::string Stored() {
    PgConnection owner(store.Conninfo("postgres"));
    return owner.Execute("SELECT count(*) FROM clinic_results").Text(0, 0);
  }
  // The workstation's setting for a server whose socket lies in socketDir.
  std::string DeskIn(const fs::path& socketDir) {
    return "host=" + socketDir.string() + " dbname=" + store.Name() + " user=" + store.Role("desk");
  }

  // The 60s pause between looks is longer than the 10 s WaitUntil allows, so rows stored later
  // arrive in time only through Wake.
  static constexpr ClinicLink::Timing kQuick{{2000ms, 50ms, 200ms}, 60s};
  test::ThrowawayStore store;
  test::ProgramFolder folder;
  // As a member it outlives the link, which is a local of the test body and goes first.
  ToldStates told;
};

TEST_F(ClinicLinkTest, WhatWaitsIsSentAtOnceAndWhatComesLaterWhenWoken) {
  StoreLocally(2);
  ClinicLink link(folder.DbPath(), folder.kKey, store.Conninfo(store.Role("desk")), told.Sink(),
                  kQuick);
  ASSERT_TRUE(
      told.WaitFor([](const ClinicState& s) { return Is(s, ClinicState::Kind::Connected, 0); }));
  EXPECT_EQ(Stored(), "2");
  const auto states = told.States();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_TRUE(Is(states[0], ClinicState::Kind::Sending, 2));

  StoreLocally(1);
  link.Wake();  // the next look would be a minute away
  // The last state is already Connected with 0 waiting from the first send, so WaitFor would
  // return at once; the whole list of four is checked instead.
  ASSERT_TRUE(told.WaitUntil([](const std::vector<ClinicState>& states) {
    return states.size() == 4u && Is(states[2], ClinicState::Kind::Sending, 1) &&
           Is(states[3], ClinicState::Kind::Connected, 0);
  }));
  EXPECT_EQ(Stored(), "3");
}

TEST_F(ClinicLinkTest, AStoreThatIsAwayIsSaidOnceAndReachedWhenItIsBack) {
  StoreLocally(3);
  test::TempDir away;
  ClinicLink link(folder.DbPath(), folder.kKey, DeskIn(away.Path()), told.Sink(), kQuick);
  ASSERT_TRUE(
      told.WaitFor([](const ClinicState& s) { return Is(s, ClinicState::Kind::Unreachable, 3); }));
  std::this_thread::sleep_for(600ms);  // several tries
  ASSERT_EQ(told.States().size(), 1u) << "said once, not at every try";
  const ClinicState lost = told.States()[0];
  EXPECT_EQ(lost.since.size(), 5u) << lost.since;
  EXPECT_NE(lost.reason.find("cannot be reached"), std::string::npos) << lost.reason;

  // The server's socket appears where the setting looks.
  fs::create_symlink(fs::path(store.SocketDir()) / ".s.PGSQL.5432", away.Path() / ".s.PGSQL.5432");
  // Nobody calls Wake here: the link has to find the server again by its own tries.
  ASSERT_TRUE(
      told.WaitFor([](const ClinicState& s) { return Is(s, ClinicState::Kind::Connected, 0); }));
  EXPECT_EQ(Stored(), "3");
}

TEST_F(ClinicLinkTest, ARefusalIsSaidWithItsReason) {
  StoreLocally(1);
  ClinicLink link(folder.DbPath(), folder.kKey, store.Conninfo("nobody"), told.Sink(), kQuick);
  ASSERT_TRUE(
      told.WaitFor([](const ClinicState& s) { return Is(s, ClinicState::Kind::Refused, 1); }));
  EXPECT_NE(told.States()[0].reason.find("\"nobody\""), std::string::npos);
}

TEST_F(ClinicLinkTest, TheLinkStopsAtOnceWhileTheStoreIsSilent) {
  // A socket that takes the connection and never says a word, as a frozen server does.
  test::TempDir silent;
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (silent.Path() / ".s.PGSQL.5432").string();
  // Copying at most one byte less than the field leaves the final zero of the cleared address in
  // place.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Nothing ever accepts: the kernel completes the connection from the queue, and the client waits
  // for an answer that does not come.
  ASSERT_EQ(::listen(listener, 4), 0);
  StoreLocally(1);
  auto link =
      std::make_unique<ClinicLink>(folder.DbPath(), folder.kKey, DeskIn(silent.Path()), told.Sink(),
                                   ClinicLink::Timing{{30s, 50ms, 200ms}, 60s});
  // Gives the link's thread time to connect and start waiting, so that the stop interrupts a wait
  // in progress.
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  // Destroying the link is the stop being timed; a 30s wait that ran its course would break the 2
  // s limit.
  link.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(told.States().empty()) << "nothing said for a stop";
  ::close(listener);
}

}  // namespace
}  // namespace tessel
