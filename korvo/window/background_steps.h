// The steps of an identification that block until they end (the polish, the
// identifiability analysis, several starts) run on a thread of their own, so
// that the window stays responsive; their end is handed back on the window's
// thread. They are the very functions the batch mode calls, and they print
// what the batch mode prints on standard output.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

namespace korvo::window {

class BackgroundSteps {
  public:
    explicit BackgroundSteps(QObject* owner) : owner_(owner) {}
    // A step still running is asked to stop, and waited for.
    ~BackgroundSteps();
    BackgroundSteps(const BackgroundSteps&) = delete;
    BackgroundSteps& operator=(const BackgroundSteps&) = delete;

    bool running() const { return running_; }
    // Runs steps() on the thread; done(its result) follows on the owner's
    // thread. Ignored while steps run.
    void run(std::function<int()> steps, std::function<void(int)> done);
    // Asks the steps to stop as a stop signal does (they end their solver
    // runs and leave their files ready for --continue).
    void stop();

  private:
    QObject* owner_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

} // namespace korvo::window
