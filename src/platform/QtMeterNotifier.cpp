/*
 * Carries meter events to a Qt receiver through Qt's event queue.
 */
#include "platform/QtMeterNotifier.h"

#include <QCoreApplication>

namespace tessel {

QEvent::Type MeterQtEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void QtMeterNotifier::PostMeterEvent(MeterEvent event) {
  // The queue owns the event and deletes it after delivery.
  QCoreApplication::postEvent(receiver_, new MeterQtEvent(std::move(event)));
}

}  // namespace tessel
