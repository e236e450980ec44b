#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>

namespace tessel::test {

// Runs the event loop until done() or ms have passed; whether done() came true.
template <typename Done>
bool RunUntil(Done done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Writes bytes to the meter's end of a pseudo-terminal pair, as a meter sends them.
inline void SendFromMeter(const std::string& device, const std::string& bytes) {
  const int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

}  // namespace tessel::test
