#include "platform/QtTonePlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessel {

namespace {

constexpr int kSampleRate = 48000;
constexpr double kAmplitude = 0.3 * 32767;
constexpr int kFadeSamples = kSampleRate / 200;  // 5 ms, against clicks at the ends
constexpr int kBufferMs = 100;                   // the stream's latency, about
// Quiet before the stream is closed: a sink may hold what it was given for two seconds.
constexpr int kCloseAfter = 5000;
constexpr int kPumpMs = 5;
// A stream that takes nothing for this long after a tone's time is up loses the tone's rest.
constexpr int kStallMs = 1000;

QByteArray SineWave(std::uint16_t frequency, std::int32_t duration) {
  const int count = static_cast<int>(static_cast<qint64>(kSampleRate) * duration / 1000);
  QByteArray pcm(count * static_cast<int>(sizeof(qint16)), Qt::Uninitialized);
  auto* samples = reinterpret_cast<qint16*>(pcm.data());
  const double step = 2 * std::numbers::pi * frequency / kSampleRate;
  for (int i = 0; i < count; ++i) {
    const double fade = std::min({1.0, static_cast<double>(i) / kFadeSamples,
                                  static_cast<double>(count - 1 - i) / kFadeSamples});
    samples[i] = static_cast<qint16>(std::lround(kAmplitude * fade * std::sin(step * i)));
  }
  return pcm;
}

}  // namespace

QtTonePlayer::QtTonePlayer() {
  pump_.setInterval(kPumpMs);
  QObject::connect(&pump_, &QTimer::timeout, [this] { Pump(); });
  closer_.setSingleShot(true);
  closer_.setInterval(kCloseAfter);
  QObject::connect(&closer_, &QTimer::timeout, [this] { CloseStream(); });
}

QtTonePlayer::~QtTonePlayer() {
  CloseStream();
}

bool QtTonePlayer::OpenStream() {
  if (stream_) return true;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  QAudioFormat format;
  format.setSampleRate(kSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (device.isNull() || !device.isFormatSupported(format)) return false;
  sink_ = std::make_unique<QAudioSink>(device, format);
  sink_->setBufferSize(kSampleRate / 1000 * kBufferMs * static_cast<int>(sizeof(qint16)));
  stream_ = sink_->start();
  if (!stream_) sink_.reset();
  return stream_ != nullptr;
}

void QtTonePlayer::CloseStream() {
  closer_.stop();
  if (sink_) sink_->stop();
  sink_.reset();
  stream_ = nullptr;
}

void QtTonePlayer::PlayTone(std::uint16_t frequency, std::int32_t duration) {
  if (!IsAudibleTone(frequency) || duration <= 0) return;
  waiting_.push_back({frequency, duration});
  if (!playing_) BeginNext();
}

void QtTonePlayer::BeginNext() {
  if (waiting_.empty()) {
    playing_ = false;
    pump_.stop();
    if (stream_) closer_.start();
    return;
  }
  const Tone tone = waiting_.front();
  waiting_.pop_front();
  playing_ = true;
  closer_.stop();
  duration_ = tone.duration;
  pcm_ = OpenStream() ? SineWave(tone.frequency, tone.duration) : QByteArray();
  written_ = 0;
  clock_.start();
  Pump();
  pump_.start();
}

void QtTonePlayer::Pump() {
  // The stream takes what fits now; the rest as it plays. What it holds when the tone is all
  // written plays on while the next tone is written behind it.
  if (stream_ && written_ < pcm_.size()) {
    const qint64 taken = stream_->write(pcm_.constData() + written_, pcm_.size() - written_);
    if (taken < 0 || sink_->error() != QAudio::NoError) {
      CloseStream();
    } else {
      written_ += taken;
    }
  }
  // A tone lasts its duration, and is written whole unless the stream has stopped taking.
  const qint64 elapsed = clock_.elapsed();
  if (elapsed >= duration_ &&
      (!stream_ || written_ >= pcm_.size() || elapsed >= duration_ + kStallMs))
    BeginNext();
}

}  // namespace tessel
