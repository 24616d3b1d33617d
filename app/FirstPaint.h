#pragma once
// Launch-to-picture timing for the benchmarks: with ORVANEL_FIRST_PAINT set in the environment,
// the first paint of the watched widget is let through, and once the event loop has flushed it
// the program prints CLOCK_MONOTONIC in nanoseconds on standard output and ends at once. The
// window and the minimal Qt program of bench/ are timed the same way.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace orvanel {

class FirstPaintProbe : public QObject {
 public:
  // Watches the widget when the environment asks for it; otherwise does nothing.
  static void WatchIfAsked(QObject* widget) {
    if (qEnvironmentVariableIsEmpty("ORVANEL_FIRST_PAINT")) return;
    widget->installEventFilter(new FirstPaintProbe(widget));
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || seen_) return false;
    seen_ = true;
    QTimer::singleShot(0, [] {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      std::fflush(stdout);
      std::_Exit(0);
    });
    return false;
  }

 private:
  explicit FirstPaintProbe(QObject* parent) : QObject(parent) {}
  bool seen_ = false;
};

}  // namespace orvanel
