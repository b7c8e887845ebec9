/*
 * Runs one blocking job at a time on its own thread and posts the result to the owner's event
 * loop. The owner's thread must therefore keep processing events: the join, the reset of the
 * running flag and the call of done all happen there.
 */
#include "background_steps.h"

#include "posix_platform.h"

#include <QMetaObject>

namespace korvo::window {

BackgroundSteps::~BackgroundSteps() {
    if (!thread_.joinable()) return;
    if (running_) request_stop();
    thread_.join();
    clear_stop_request();
}

void BackgroundSteps::run(std::function<int()> steps, std::function<void(int)> done) {
    if (running_) return;
    if (thread_.joinable()) thread_.join();
    clear_stop_request();
    running_ = true;
    thread_ = std::thread([this, steps = std::move(steps), done = std::move(done)]() mutable {
        const int code = steps();
        QMetaObject::invokeMethod(
            owner_,
            [this, code, done = std::move(done)] {
                // Posting this call was the thread's last act, so the join hardly waits.
                if (thread_.joinable()) thread_.join();
                running_ = false;
                clear_stop_request();
                done(code);
            },
            Qt::QueuedConnection);
    });
}

void BackgroundSteps::stop() {
    if (running_) request_stop();
}

} // namespace korvo::window
