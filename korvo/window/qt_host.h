// The window's side of the coordinator's host interfaces: a clock whose pause
// keeps the window responsive, and a launcher that tells the window the
// moment a child program ends.
#pragma once

#include "platform.h"
#include "posix_platform.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace korvo::window {

// The pause before a child's outputs are read runs the event loop instead of
// blocking, so the window still repaints and answers during it.
class EventLoopClock : public Clock {
  public:
    void sleep_ms(int ms) override;
    double now_seconds() override { return steady_.now_seconds(); }

  private:
    SteadyClock steady_;
};

// Starts children like PosixProcessLauncher and watches each one through a
// process file descriptor: when the child ends, on_exit runs from the event
// loop, so the waiting handler need not wait for its next polling tick.
// Where process descriptors are unavailable, the polling timer alone notices.
class WatchingLauncher : public QObject, public ProcessLauncher {
  public:
    explicit WatchingLauncher(std::function<void()> on_exit);
    ~WatchingLauncher() override;
    int start(const LaunchRequest& request, std::string& error) override;
    ChildStatus status(int id) override;
    ChildStatus wait(int id, int timeout_ms) override;
    void kill(int id) override;
    int exit_code(int id) override { return launcher_.exit_code(id); }

  private:
    void stop_watching(int id);

    PosixProcessLauncher launcher_{true};
    std::function<void()> on_exit_;
    std::map<int, std::unique_ptr<QSocketNotifier>> watchers_;
};

} // namespace korvo::window
