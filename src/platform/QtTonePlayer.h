#pragma once

#include <QTimer>
#include <memory>

#include "download/DeviceTones.h"

class QAudioSink;
class QIODevice;

namespace tessel {

// Tones as synthesised sine waves through Qt Multimedia's default audio output. A tone is handed
// to one audio stream, which plays tones back to back and is closed five seconds after the last
// one. While a tone plays, the calling thread's event loop runs without user input (the sound
// system is fed from it); with no audio output, or one that fails, the call waits the tone's
// duration in silence. GUI thread only.
class QtTonePlayer : public TonePlayer {
 public:
  QtTonePlayer();
  ~QtTonePlayer() override;

  void PlayTone(std::uint16_t frequency, std::int32_t duration) override;

 private:
  bool OpenStream();
  void CloseStream();

  std::unique_ptr<QAudioSink> sink_;
  QIODevice* stream_ = nullptr;  // the sink's
  QTimer closer_;
};

}  // namespace tessel
