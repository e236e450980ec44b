/*
 * Runs TermiosSerialPort, alone or under a CHBMeter, on devices that a symlink in a temporary
 * "ports" folder maps to COM port 3. In the transfer test a simulator process writes a sample into
 * one end of a socat pair; the driver queues the parsed records and posts events through its
 * notifier, and the receiver collects them while the test pumps the Qt event loop. The other tests
 * cover failed openings, the line settings in force, exclusive use and the mapping of errno
 * values. The symlink has to exist before the port is started.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <vector>

#include "SocatPair.h"
#include "meter/HBMeter.h"
#include "meter/HexDump.h"
#include "meter/RecordText.h"
#include "platform/QtMeterNotifier.h"
#include "platform/TermiosSerialPort.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"

namespace tessel {
namespace {

struct Received {
  MeterEvent event;
  bool onGuiThread;
};

// Collects meter events in order of arrival and notes for each whether it was handled on the
// application's thread.
class Receiver : public QObject {
 public:
  std::vector<Received> received;

 protected:
  void customEvent(QEvent* event) override {
    // The cast below holds only for this event type, so other custom events are left out first.
    if (event->type() != MeterQtEvent::EventType()) return;
    // Qt deletes a posted event once it is delivered, so its content is copied out here.
    received.push_back({static_cast<MeterQtEvent*>(event)->Event(),
                        QThread::currentThread() == QCoreApplication::instance()->thread()});
  }
};

// Runs the event loop until done() or a few seconds have passed.
template <typename Done>
void ProcessEventsUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  // processEvents returns at once when nothing is waiting, so done() is polled and also sees
  // changes that no event announces. Running out of time is not reported; callers must check the
  // outcome themselves.
  while (!done() && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class SerialPortTest : public ::testing::Test {
 protected:
  // create_symlink does not make parent folders, so "ports" must exist before a test adds its
  // entry.
  void SetUp() override { std::filesystem::create_directories(dir.Path() / "ports"); }

  // The meter is given the address of the fixture's notifier, so it must not outlive the fixture;
  // the tests keep it in a local, which is gone before the members are.
  std::unique_ptr<CHBMeter> MakeMeter() {
    auto meter =
        std::make_unique<CHBMeter>(std::make_unique<TermiosSerialPort>(dir.Path().string()),
                                   (dir.Path() / "CHOLRaw.txt").string());
    meter->SetCommParams(3, 9600, TParity::None, TByteSize::_8, TStopBits::_1);
    meter->SetOwnerHandle(&notifier);
    return meter;
  }

  test::TempDir dir;
  Receiver receiver;
  // Declared after receiver, whose address it takes, and therefore destroyed before it.
  QtMeterNotifier notifier{&receiver};
};

TEST_F(SerialPortTest, RecordsSplitAcrossChunksArriveWholeOnTheGuiThread) {
  tools::SocatPair pair(SOCAT_PATH, dir.Path().string());
  std::filesystem::create_symlink(pair.A(), dir.Path() / "ports" / "com3");
  auto meter = MakeMeter();
  meter->SetActive(true);
  ASSERT_TRUE(meter->Comm().PortOpen()) << meter->Comm().PortOpenError();

  const std::string sample = std::string(SAMPLES_DIR) + "/transfer-3.txt";
  QProcess sim;
  sim.start(METER_SIM_PATH, {"--device", QString::fromStdString(pair.B()), "--chunk", "1-7",
                             "--pace-ms", "3", QString::fromStdString(sample)});
  // Four events are due: one TransferStarted and one RecordsReady for each of three records. Both
  // counts are awaited, since a record can be in the queue before its event has gone through the
  // loop.
  ProcessEventsUntil([&] { return meter->RecordCount() == 3 && receiver.received.size() >= 4; });
  sim.waitForFinished();
  EXPECT_EQ(sim.exitCode(), 0);

  // Stops the test here if the count is off, as the checks below index up to element 3.
  ASSERT_EQ(receiver.received.size(), 4u);
  EXPECT_EQ(receiver.received[0].event.kind, MeterEvent::Kind::TransferStarted);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(receiver.received[1 + i].event.kind, MeterEvent::Kind::RecordsReady);
    // The count runs 1, 2, 3 across the events; it is not one per event.
    EXPECT_EQ(receiver.received[1 + i].event.recordCount, static_cast<std::int32_t>(i + 1));
  }
  for (const auto& r : receiver.received)
    EXPECT_TRUE(r.onGuiThread);

  // The same records as one whole read of the file gives, each dumped to the raw log in order.
  const auto raws = SplitText(test::ReadFile(sample), "\r\n\r\n");
  ASSERT_EQ(raws.size(), 3u);
  std::string expectedLog;
  for (const auto& raw : raws) {
    // SplitText takes the end marker off, so it is put back for both the parser and the expected
    // dump.
    const auto expected = ParseRecordText(raw + "\r\n\r\n");
    TMeterRecord record;
    ASSERT_TRUE(meter->RecordQueue().Pop(record));
    EXPECT_EQ(record, *expected);
    expectedLog += HexDumpText(raw + "\r\n\r\n");
  }
  EXPECT_EQ(test::ReadFile(dir.Path() / "CHOLRaw.txt"), expectedLog);
  meter->SetActive(false);
  EXPECT_FALSE(meter->Comm().PortOpen());
}

TEST_F(SerialPortTest, FailedOpeningsAreRecordedNotRaised) {
  auto meter = MakeMeter();
  // A link to a missing file: the mapping finds an entry, but opening its target fails.
  std::filesystem::create_symlink(dir.Path() / "nothing", dir.Path() / "ports" / "COM3");
  meter->SetActive(true);
  EXPECT_FALSE(meter->Comm().PortOpen());
  EXPECT_EQ(meter->Comm().PortOpenError(), "Error opening serial port");
  EXPECT_FALSE(meter->Paused()) << "the driver goes on as opened";

  // A regular file can be opened but has no line settings, so the failure comes a step later and
  // has its own message, whose trailing blank is part of the text.
  test::WriteFile(dir.Path() / "plain", "not a device");
  std::filesystem::remove(dir.Path() / "ports" / "COM3");
  std::filesystem::create_symlink(dir.Path() / "plain", dir.Path() / "ports" / "COM3");
  meter->SetActive(true);
  EXPECT_FALSE(meter->Comm().PortOpen());
  EXPECT_EQ(meter->Comm().PortOpenError(), "File handle is not a comm handle ");
}

// Every line setting is read back; a terminal's missing modem lines alone are no failure.
TEST_F(SerialPortTest, TheLineRunsAsConfiguredOrDoesNotOpen) {
  test::PseudoTerminal terminal;
  std::filesystem::create_symlink(terminal.Name(), dir.Path() / "ports" / "COM3");
  TermiosSerialPort port(dir.Path().string());
  port.SetCommPort(3);
  // termios has no speed constant for 12345. PortOpenError gives the fixed text for the failed
  // step, SystemError the detail.
  port.SetLineSettings(12345, TParity::None, TByteSize::_8, TStopBits::_1);
  port.StartComm();
  EXPECT_FALSE(port.PortOpen());
  EXPECT_EQ(port.PortOpenError(), "Error setting up serial port");
  EXPECT_NE(port.SystemError().find("the baud rate 12345 is not supported"), std::string::npos)
      << port.SystemError();

  // A pseudo-terminal keeps eight data bits without parity whatever it is asked for.
  port.SetLineSettings(19200, TParity::Even, TByteSize::_7, TStopBits::_1);
  // The same object is started again after a failure, with no StopComm in between.
  port.StartComm();
  EXPECT_FALSE(port.PortOpen());
  EXPECT_NE(port.SystemError().find("the device did not take the line settings"), std::string::npos)
      << port.SystemError();

  port.SetLineSettings(19200, TParity::None, TByteSize::_8, TStopBits::_2);
  port.StartComm();
  ASSERT_TRUE(port.PortOpen()) << port.SystemError();
  termios line{};
  // Line settings belong to the terminal, not to a descriptor, so a second open reads what the
  // port has set. O_NOCTTY keeps the terminal from becoming the controlling one of the test
  // process.
  const int fd = ::open(terminal.Name().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_EQ(::tcgetattr(fd, &line), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetispeed(&line), B19200);
  // One comparison checks four settings: eight data bits and two stop bits are on, parity and
  // hardware flow control are off.
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), CS8 | CSTOPB);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u) << "raw";
}

// The exclusive-use flag stays on a pseudo-terminal after its descriptor is closed, and root is
// exempt from it: only another user's open tells whether Close gave the port back.
TEST_F(SerialPortTest, APortClosedIsFreeForAnotherUserAndAPortOpenIsNot) {
  if (::geteuid() != 0) GTEST_SKIP() << "opening as another user needs root";
  test::PseudoTerminal terminal;
  // Everyone may read and write the device, so a refused open is not a matter of file permissions.
  ASSERT_EQ(::chmod(terminal.Name().c_str(), 0666), 0);
  std::filesystem::create_symlink(terminal.Name(), dir.Path() / "ports" / "COM3");
  // 0: opened; 1: busy; 2 and 3: the child could not become the user or failed otherwise.
  const auto openAsNobody = [&] {
    // The change of user cannot be taken back, so it happens in a child process, which answers
    // through its exit code.
    const pid_t child = ::fork();
    if (child == 0) {
      // The group goes first, because after setuid the child may no longer change it. _exit skips
      // the cleanup of objects and buffers copied from the parent.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      const int fd = ::open(terminal.Name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      ::_exit(fd >= 0 ? 0 : errno == EBUSY ? 1 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which matches neither expected answer.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  TermiosSerialPort port(dir.Path().string());
  port.SetCommPort(3);
  port.SetLineSettings(9600, TParity::None, TByteSize::_8, TStopBits::_1);
  // The second round shows that a port given back can be taken and given back again by the same
  // object.
  for (int start = 1; start <= 2; ++start) {
    port.StartComm();
    ASSERT_TRUE(port.PortOpen()) << port.SystemError();
    EXPECT_EQ(openAsNobody(), 1) << "start " << start << ": another user shares the meter";
    port.StopComm();
    EXPECT_EQ(openAsNobody(), 0) << "start " << start << ": the closed port stays taken";
  }
}

// Permission cannot be refused to root, who runs the tests: the mapping itself is checked.
TEST(PortFailure, SystemErrorsBecomeCausesAUserCanActOn) {
  // Several codes share a cause, as ENXIO counts as a missing device just like ENOENT; EIO falls
  // to Other.
  const struct {
    int error;
    PortFailure cause;
  } cases[] = {
      {ENOENT, PortFailure::NoSuchDevice},    {ENODEV, PortFailure::NoSuchDevice},
      {ENXIO, PortFailure::NoSuchDevice},     {EACCES, PortFailure::PermissionDenied},
      {EPERM, PortFailure::PermissionDenied}, {EBUSY, PortFailure::Busy},
      {EWOULDBLOCK, PortFailure::Busy},       {EIO, PortFailure::Other},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PortFailureFromErrno(c.error), c.cause) << c.error;
}

}  // namespace
}  // namespace tessel
