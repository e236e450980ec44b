#include "platform/QtTonePlayer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "support/EventLoop.h"

namespace tessel {
namespace {

// Two device signals in a row: four tones, queued in order, and nothing runs inside a call.
TEST(QtTonePlayer, TonesQueueOneAfterAnotherAndNothingRunsInsideOne) {
  QtTonePlayer player;
  bool ranInside = false;
  bool asking = true;
  QTimer::singleShot(0, [&] { ranInside = asking; });
  QElapsedTimer clock;
  clock.start();
  PlayDeviceTone(player, kDeviceArrivalTone);
  PlayDeviceTone(player, kDeviceRemovalTone);
  asking = false;
  EXPECT_LT(clock.elapsed(), 100) << "no call waits for its tone";
  EXPECT_TRUE(player.Busy());
  ASSERT_TRUE(test::RunUntil([&] { return !player.Busy(); }, 3000));
  EXPECT_FALSE(ranInside) << "an event ran inside a tone";
  EXPECT_GE(clock.elapsed(), 4 * 150) << "each tone lasts its duration, one after another";

  player.PlayTone(20, 150);
  player.PlayTone(500, 0);
  EXPECT_FALSE(player.Busy()) << "what cannot sound is nothing";
}

}  // namespace
}  // namespace tessel
