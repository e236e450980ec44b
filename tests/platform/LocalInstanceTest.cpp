/*
 * Checks how a second copy of the program finds the first: Raise reaches the copy listening under
 * the same title and data folder and makes it run its callback. It returns false when nobody
 * listens, when the folder differs or when the name is held by another user's process.
 */
#include "platform/LocalInstance.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QUuid>

namespace tessel {
namespace {

TEST(LocalInstance, ALaterCopyReachesTheFirstOnItsDataFolderAndAsksForItsWindow) {
  // A fresh name for each run keeps the test apart from other runs and from an installed program.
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
  // The listening copy lives in this same thread, so its callback needs the event loop to be run
  // here.
  while (raised == 0 && timer.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(raised, 1);
}

// Another local user binds the name first and answers every connection: this user's program is
// not fooled into ending, and still starts.
TEST(LocalInstance, AHolderOfAnotherUserIsNoRunningCopy) {
  // Root is needed because setpriv changes the user of the process it starts.
  if (::geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
  const QString title = QStringLiteral("tessel-test-") + QUuid::createUuid().toString();
  LocalInstance copy(title, "/clinic/VEXADATA");
  QProcess squatter;
  squatter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  squatter.start("setpriv",
                 {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3", "-c",
                  "import socket, sys\n"
                  "s = socket.socket(socket.AF_UNIX)\n"
                  "s.bind(b'\\0' + sys.argv[1].encode())\n"
                  "s.listen()\n"
                  "print('bound', flush=True)\n"
                  "while True:\n"
                  "    c, _ = s.accept()\n"
                  "    c.recv(64)\n",
                  copy.Name()});
  // Raise must come after the name is bound; earlier it would return false merely because nobody
  // was listening.
  while (!squatter.canReadLine() && squatter.waitForReadyRead(5000)) {
  }
  ASSERT_EQ(squatter.readLine(), "bound\n") << "the other user's process did not bind the name";
  EXPECT_FALSE(copy.Raise()) << "a process of another user is no copy of ours";
  squatter.kill();
  squatter.waitForFinished();
}

}  // namespace
}  // namespace tessel
