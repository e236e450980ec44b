// Plays the tones named on the command line ("<frequency> <duration>" pairs) through the program's
// tone player and prints, for each, "<frequency> <duration> <elapsed ms>"; then lets the player
// close its stream as the program would.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/QtTonePlayer.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  tessel::QtTonePlayer player;
  for (int i = 1; i + 1 < argc; i += 2) {
    const auto frequency = static_cast<std::uint16_t>(std::atoi(argv[i]));
    const std::int32_t duration = std::atoi(argv[i + 1]);
    QElapsedTimer clock;
    clock.start();
    player.PlayTone(frequency, duration);
    std::printf("%d %d %lld\n", frequency, duration, static_cast<long long>(clock.elapsed()));
  }
  std::fflush(stdout);
  QTimer::singleShot(6000, &application, &QCoreApplication::quit);
  return QCoreApplication::exec();
}
