#pragma once

#include <QEvent>

#include "meter/MeterNotifier.h"

namespace tessel {

// One meter event as a Qt event.
class MeterQtEvent : public QEvent {
 public:
  static QEvent::Type EventType();

  explicit MeterQtEvent(MeterEvent event) : QEvent(EventType()), event_(std::move(event)) {}

  const MeterEvent& Event() const { return event_; }

 private:
  MeterEvent event_;
};

// Posts the meter's events as MeterQtEvents to a receiver, which handles them on its own thread
// in the order in which they were posted.
class QtMeterNotifier : public MeterNotifier {
 public:
  explicit QtMeterNotifier(QObject* receiver) : receiver_(receiver) {}

  void PostMeterEvent(MeterEvent event) override;

 private:
  QObject* receiver_;
};

}  // namespace tessel
