#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <memory>

#include "download/DeviceTones.h"

class QAudioSink;
class QIODevice;

namespace tessel {

// Tones as synthesised sine waves through Qt Multimedia's default audio output, one after another
// in the order asked for, each for its duration. A timer of the thread's event loop feeds the one
// audio stream, which is closed five seconds after the last tone; no call waits for a tone. With
// no audio output, or one that fails, a tone is a silence of its duration. GUI thread only.
class QtTonePlayer : public TonePlayer {
 public:
  QtTonePlayer();
  ~QtTonePlayer() override;

  void PlayTone(std::uint16_t frequency, std::int32_t duration) override;
  // Whether a tone is playing or waiting.
  bool Busy() const { return playing_ || !waiting_.empty(); }

 private:
  struct Tone {
    std::uint16_t frequency;
    std::int32_t duration;
  };

  // Feeds the stream and, when the tone's time is up, begins the next.
  void Pump();
  void BeginNext();
  bool OpenStream();
  void CloseStream();

  std::deque<Tone> waiting_;
  bool playing_ = false;
  std::int32_t duration_ = 0;  // of the tone playing
  QElapsedTimer clock_;        // since it began
  QByteArray pcm_;             // its samples
  qint64 written_ = 0;         // of them, into the stream
  std::unique_ptr<QAudioSink> sink_;
  QIODevice* stream_ = nullptr;  // the sink's
  QTimer pump_;
  QTimer closer_;
};

}  // namespace tessel
