#include "qt_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

namespace korvo::window {

void EventLoopClock::sleep_ms(int ms) {
    if (ms <= 0) return;
    QElapsedTimer elapsed;
    elapsed.start();
    // A single-shot timer guarantees an event at the end of the pause, so
    // waiting for events cannot sleep past it. Leaving the application does
    // not cut the pause short: the caller reads the child's outputs after it.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(ms);
    while (elapsed.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

WatchingLauncher::WatchingLauncher(std::function<void()> on_exit) : on_exit_(std::move(on_exit)) {}

WatchingLauncher::~WatchingLauncher() {
    // Children keep running when the window ends; only the descriptors go.
    for (auto& watcher : watchers_) {
        watcher.second->setEnabled(false);
        const int descriptor = static_cast<int>(watcher.second->socket());
        watcher.second.reset();
        ::close(descriptor);
    }
}

int WatchingLauncher::start(const LaunchRequest& request, std::string& error) {
    const int id = launcher_.start(request, error);
    if (id == 0) return 0;
#ifdef SYS_pidfd_open
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0));
    if (descriptor >= 0) {
        auto notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        // The descriptor becomes readable when the process ends.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, this, [this, id] {
            stop_watching(id);
            if (on_exit_) on_exit_();
        });
        watchers_[id] = std::move(notifier);
    }
#endif
    return id;
}

void WatchingLauncher::stop_watching(int id) {
    auto found = watchers_.find(id);
    if (found == watchers_.end()) return;
    found->second->setEnabled(false);
    const int descriptor = static_cast<int>(found->second->socket());
    // The notifier may be the sender of the running signal: delete it later.
    found->second.release()->deleteLater();
    ::close(descriptor);
    watchers_.erase(found);
}

ChildStatus WatchingLauncher::status(int id) {
    return launcher_.status(id);
}

ChildStatus WatchingLauncher::wait(int id, int timeout_ms) {
    return launcher_.wait(id, timeout_ms);
}

void WatchingLauncher::kill(int id) {
    stop_watching(id);
    launcher_.kill(id);
}

} // namespace korvo::window
