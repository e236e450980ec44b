#include "platform/LocalInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

namespace tessel {
namespace {

TEST(LocalInstance, ALaterCopyReachesTheFirstOnItsDataFolderAndAsksForItsWindow) {
  const QString title = QStringLiteral("tessel-test-") + QUuid::createUuid().toString();
  LocalInstance later(title, "/clinic/VEXADATA");
  EXPECT_FALSE(later.Raise()) << "no copy is running yet";

  LocalInstance first(title, "/clinic/VEXADATA");
  int raised = 0;
  first.Listen([&raised] { ++raised; });
  LocalInstance elsewhere(title, "/home/nurse/TesselHB/VEXADATA");
  EXPECT_FALSE(elsewhere.Raise()) << "a copy on another data folder is another program";
  EXPECT_TRUE(later.Raise());
  QElapsedTimer timer;
  timer.start();
  while (raised == 0 && timer.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace tessel
