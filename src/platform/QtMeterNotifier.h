#pragma once

#include <QEvent>

#include "meter/MeterNotifier.h"

namespace tessel {

// One meter message as a Qt event: the message number and its two integers.
class MeterEvent : public QEvent {
 public:
  static QEvent::Type EventType();

  MeterEvent(unsigned message, std::int64_t wParam, std::int64_t lParam)
      : QEvent(EventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

  unsigned Message() const { return message_; }
  std::int64_t WParam() const { return wParam_; }
  std::int64_t LParam() const { return lParam_; }

 private:
  unsigned message_;
  std::int64_t wParam_;
  std::int64_t lParam_;
};

// Posts the meter's messages as MeterEvents to a receiver, which handles them on its own thread in
// the order in which they were posted.
class QtMeterNotifier : public MeterNotifier {
 public:
  explicit QtMeterNotifier(QObject* receiver) : receiver_(receiver) {}

  void PostMeterMessage(unsigned message, std::int64_t wParam, std::int64_t lParam) override;

 private:
  QObject* receiver_;
};

}  // namespace tessel
