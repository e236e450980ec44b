// Asks the program's tone player for the tones named on the command line ("<frequency>
// <duration>" pairs) and prints, for each, "<frequency> <duration> <ms the call took>"; then
// "played <ms>" once the player is done with them all, and lets it close its stream as the
// program would.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/QtTonePlayer.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  tessel::QtTonePlayer player;
  QElapsedTimer all;
  all.start();
  for (int i = 1; i + 1 < argc; i += 2) {
    const auto frequency = static_cast<std::uint16_t>(std::atoi(argv[i]));
    const std::int32_t duration = std::atoi(argv[i + 1]);
    QElapsedTimer clock;
    clock.start();
    player.PlayTone(frequency, duration);
    std::printf("%d %d %lld\n", frequency, duration, static_cast<long long>(clock.elapsed()));
  }
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (player.Busy()) return;
    watch.stop();
    std::printf("played %lld\n", static_cast<long long>(all.elapsed()));
    std::fflush(stdout);
    QTimer::singleShot(6000, &application, &QCoreApplication::quit);
  });
  watch.start(1);
  return QCoreApplication::exec();
}
