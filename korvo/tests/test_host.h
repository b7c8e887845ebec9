// A host for the coordinator's logic in tests: it records every message and
// scored candidate, and its clock does not sleep.
#pragma once

#include "korvo.h"
#include "posix_platform.h"

#include <string>
#include <vector>

namespace korvo_test {

class RecordingEvents : public korvo::KorvoEvents {
  public:
    void message_box(korvo::MessageKind kind, const std::string& text) override {
        messages.push_back(text);
        kinds.push_back(kind);
    }
    void candidate_scored(const korvo::Evaluation& e) override { scored.push_back(e); }
    void engine_failed(const std::string& line) override { engine_lines.push_back(line); }
    void identification_done() override { ++done; }
    void warning_window(bool visible) override { warning_shown = warning_shown || visible; }
    void press_ignored(const std::string& button) override { ignored.push_back(button); }
    void status_message(const std::string& text) override { statuses.push_back(text); }
    bool confirm_go_on(const std::string& text) override {
        questions.push_back(text);
        return go_on;
    }

    bool said(const std::string& text) const {
        for (const auto& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> messages;
    std::vector<korvo::MessageKind> kinds;
    std::vector<korvo::Evaluation> scored;
    std::vector<std::string> engine_lines;
    std::vector<std::string> ignored;
    std::vector<std::string> statuses;  // failures after the first of a generation
    std::vector<std::string> questions; // specimen size mismatches put to the user
    bool go_on = false;                 // the answer to them
    int done = 0;
    bool warning_shown = false;
};

class NoWaitClock : public korvo::Clock {
  public:
    void sleep_ms(int ms) override { slept_ms += ms; }
    double now_seconds() override { return real.now_seconds(); }
    long long slept_ms = 0;
    korvo::SteadyClock real;
};

// The window's first timer tick runs Init; so does the host's constructor.
struct TestHost {
    explicit TestHost(korvo::KorvoOptions options = {}) : korvo{launcher, clock, events, options} { korvo.Init(); }
    korvo::PosixProcessLauncher launcher{true};
    NoWaitClock clock;
    RecordingEvents events;
    korvo::Korvo korvo;
};

} // namespace korvo_test
