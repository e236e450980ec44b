/*
 * Runs the real link against an HL7 receiver in a process of its own and checks delivery and
 * shutdown. The fixture leaves two results assigned to a patient in the result file, so the link
 * has work as soon as it is built. What arrives is seen from two sides: States holds what the link
 * reports through its callback, and Receiver counts the lines of the log on disk. The receiver has
 * to be up first, because its port goes into the link's settings.
 */
#include "ehr/EhrLink.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "store/Outbox.h"
#include "store/PatientAssignments.h"
#include "store/PatientRegister.h"
#include "store/ResultRevisions.h"
#include "support/Person.h"
#include "support/ResultTable.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the receiver
// inherits the test's environment.
extern char** environ;

namespace tessel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// hl7_receiver.py (Debian's python3-hl7) in a process of its own, started before any thread of
// the test, ended when it goes.
class Receiver {
 public:
  // The port is not chosen here: the receiver writes it to the file "port", which is polled for up
  // to 200 × 50 ms = 10 s. If the file never comes, Port() is 0.
  Receiver(const fs::path& store, std::vector<std::string> options) : store_(store) {
    fs::create_directories(store_);
    std::vector<std::string> words = {"/usr/bin/python3",         HL7_RECEIVER, "--port-file",
                                      (store_ / "port").string(), "--store",    store_.string()};
    words.insert(words.end(), options.begin(), options.end());
    // These pointers lead into the strings of words, so words must be complete before this loop
    // and outlive the spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 200 && !fs::exists(store_ / "port"); ++i)
      std::this_thread::sleep_for(50ms);
    port_ = fs::exists(store_ / "port") ? std::stoi(test::ReadFile(store_ / "port")) : 0;
  }
  ~Receiver() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  int Port() const { return port_; }
  // Reads the log afresh on each call, so it can be polled. A log that does not exist yet counts
  // as nothing received.
  std::size_t Received() const {
    if (!fs::exists(store_ / "received.log")) return 0;
    std::istringstream log(test::ReadFile(store_ / "received.log"));
    std::size_t lines = 0;
    for (std::string line; std::getline(log, line);)
      ++lines;
    return lines;
  }

 private:
  fs::path store_;
  pid_t pid_ = 0;
  int port_ = 0;
};

// Whether what is looked at comes true within 20 s, looked at every 50 ms.
template <typename Looked>
bool Eventually(Looked looked) {
  // 400 looks at 50 ms make the 20 s. looked is called once more after the loop, even when it has
  // just come true, so it must bear repeating.
  for (int i = 0; i < 400 && !looked(); ++i)
    std::this_thread::sleep_for(50ms);
  return looked();
}

// The link's states as they come.
class States {
 public:
  // Keeps the newest state alone: one that is replaced before a waiter wakes is never seen by it.
  void Tell(const EhrState& state) {
    std::lock_guard lock(mutex_);
    last_ = state;
    changed_.notify_all();
  }
  template <typename Wanted>
  bool WaitFor(Wanted wanted) {
    // The predicate is tried before the first wait, so a state told earlier still counts. It runs
    // with the mutex held and must not call back into this object.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return wanted(last_); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  EhrState last_;
};

class Hl7LinkTest : public ::testing::Test {
 protected:
  // Both rows get a patient before any link exists, which makes them the two results that the
  // tests expect to be waiting.
  Hl7LinkTest() {
    table.Import(
        "2026-11-20 08:05\r\nID: LPX-1\r\nCHOL: 187 mg/dL\r\n\r\n"
        "2026-11-21 09:40\r\nID: LPX-1\r\nCHOL: 5.17 mmol/L\r\n\r\n");
    const std::int64_t anna =
        PatientRegister(table.db).Add(test::Person("MRN-1", "Anna", "Schmidt"));
    PatientAssignments(table.db, {"nurse", "desk-1"}).Assign({1, 2}, anna);
  }

  THl7Option Setting(int port, int timeout) const {
    THl7Option setting;
    setting.Host = "127.0.0.1";
    setting.Port = port;
    setting.AckTimeoutSeconds = timeout;
    return setting;
  }

  // Short pauses keep the tests quick; timings not set here keep their defaults.
  EhrLink::Timing Quick() const {
    EhrLink::Timing timing;
    timing.retry.firstPause = 100ms;
    timing.look = 100ms;
    timing.gather = 10ms;
    return timing;
  }

  test::ResultTable table;
  // The link's callback writes here. As a fixture member it outlives the link, which is local to
  // the test body.
  States states;
};

TEST_F(Hl7LinkTest, TheLinkDeliversWhatWaitsAndSaysSo) {
  Receiver receiver(table.dir.Path() / "ehr", {});
  const std::string path = (table.dir.Path() / "CHOLdata1.dat").string();
  EhrLink link(
      path, "key", Hl7DestinationOf(Setting(receiver.Port(), 5), "nurse"),
      [this](const EhrState& state) { states.Tell(state); }, Quick());
  // All three conditions are asked of one and the same state, so a delivery with another result
  // still waiting does not end the wait.
  ASSERT_TRUE(states.WaitFor([](const EhrState& state) {
    return state.kind == EhrState::Kind::Delivered && state.waiting == 0 && !state.last.empty();
  }));
  EXPECT_EQ(receiver.Received(), 2u);

  // A result given its patient while the link runs goes at the link's next look.
  table.Import("2026-11-22 10:00\r\nID: LPX-1\r\nCHOL: 190 mg/dL\r\n\r\n");
  PatientAssignments(table.db, {"nurse", "desk-1"}).Assign({3}, 1);
  link.Wake();
  EXPECT_TRUE(Eventually([&] { return receiver.Received() == 3; }));
}

// A receiver frozen with the message: the link's end cuts its wait for the answer short, and
// what was not acknowledged waits in the file.
TEST_F(Hl7LinkTest, StoppingCutsAWaitForAFrozenReceiverShort) {
  Receiver receiver(table.dir.Path() / "ehr", {"--answers", "FREEZE", "--freeze-seconds", "60"});
  const std::string path = (table.dir.Path() / "CHOLdata1.dat").string();
  auto stopped = std::chrono::steady_clock::now();
  {
    // The link would itself wait 60 s for an answer, far beyond the 10 s allowed below, so a
    // timeout cannot pass for a prompt stop.
    EhrLink link(
        path, "key", Hl7DestinationOf(Setting(receiver.Port(), 60), "nurse"),
        [this](const EhrState& state) { states.Tell(state); }, Quick());
    ASSERT_TRUE(Eventually([&] { return receiver.Received() == 1; }));
    // Taken as the last step of the block, so the time measured below is that of the link's
    // destructor.
    stopped = std::chrono::steady_clock::now();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 10s)
      << "the link waited out the receiver's 60 s";
  EXPECT_EQ(ResultRevisions(table.db).CountAfter(0), 2);
  // The outbox is named by the receiver's host and port. A mark of 0 lies before the first
  // revision, so both are still to be sent.
  EXPECT_EQ(Outbox(table.db, "hl7:127.0.0.1:" + std::to_string(receiver.Port()))
                .Mark(OutboxKind::EhrResults),
            0)
      << "nothing was acknowledged";
}

}  // namespace
}  // namespace tessel
