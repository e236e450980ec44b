#include "export/PieceWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessel {
namespace {

TEST(PieceWorker, TakesEveryPieceInOrderAndWaitReturnsWhenAllAreDone) {
  std::vector<std::string> seen;  // the worker's until Wait returns
  PieceWorker worker([&](const std::string& piece, bool flush) {
    // A slow step: the queue fills and Add waits for room.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seen.push_back(piece + (flush ? "!" : ""));
  });
  std::vector<std::string> expected;
  for (int i = 0; i < 50; ++i) {
    worker.Add(std::to_string(i), i == 49);
    expected.push_back(std::to_string(i) + (i == 49 ? "!" : ""));
  }
  worker.Wait();
  EXPECT_EQ(seen, expected);
  worker.Add("more", true);
  worker.Wait();
  EXPECT_EQ(seen.back(), "more!");
}

// A full disk met while a piece is written is said by the caller's next call, and nothing after
// the failed piece is written.
TEST(PieceWorker, AStepsFailureIsThrownToTheCallerAndDropsTheRest) {
  std::atomic<int> taken = 0;
  PieceWorker worker([&](const std::string& piece, bool) {
    ++taken;
    if (piece == "3") throw std::runtime_error("No space left on device");
  });
  bool thrown = false;
  try {
    for (int i = 0; i < 1000; ++i)
      worker.Add(std::to_string(i));
    worker.Wait();
  } catch (const std::runtime_error& error) {
    thrown = true;
    EXPECT_STREQ(error.what(), "No space left on device");
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(taken, 4);
  EXPECT_THROW(worker.Wait(), std::runtime_error) << "the failure stays";
}

TEST(PieceWorker, EndsWithPiecesStillWaiting) {
  std::atomic<int> taken = 0;
  {
    PieceWorker worker([&](const std::string&, bool) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++taken;
    });
    for (int i = 0; i < 4; ++i)
      worker.Add("piece");
  }
  EXPECT_LT(taken, 4) << "the waiting pieces are dropped, not worked through";
}

}  // namespace
}  // namespace tessel
