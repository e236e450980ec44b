#include "platform/QtTonePlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QThread>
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
  QElapsedTimer clock;
  clock.start();
  closer_.stop();
  const QByteArray pcm = OpenStream() ? SineWave(frequency, duration) : QByteArray();
  // The stream takes what fits now; the rest as it plays. What it holds at the end plays on
  // after the call, just as the tone before it has.
  qint64 written = 0;
  while (true) {
    if (stream_ && written < pcm.size()) {
      const qint64 taken = stream_->write(pcm.constData() + written, pcm.size() - written);
      if (taken < 0 || sink_->error() != QAudio::NoError) {
        CloseStream();
      } else {
        written += taken;
      }
    }
    const qint64 left = duration - clock.elapsed();
    if (left <= 0) break;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                    static_cast<int>(std::min<qint64>(left, 10)));
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 5)));
  }
  if (stream_) closer_.start();
}

}  // namespace tessel
