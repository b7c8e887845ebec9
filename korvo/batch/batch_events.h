// What the batch mode shows of the loop: progress on the terminal (one bar
// line rewritten in place) or plain lines when the output is redirected,
// messages on standard error, and what the end of the run needs to know.
#pragma once

#include "batch_mode.h"
#include "number_text.h"
#include "platform.h"

#include <cstdio>
#include <string>
#include <vector>

namespace korvo {

// Progress on the terminal (one bar line rewritten in place) or as plain
// lines when the output is redirected.
class BatchEvents : public KorvoEvents {
  public:
    BatchEvents(Clock& clock, bool terminal)
        : clock_(clock), terminal_(terminal), started_(clock.now_seconds()) {}

    void message_box(MessageKind kind, const std::string& job_text) override {
        end_bar();
        const std::string text = template_paths(job_text);
        if (kind == MessageKind::information) {
            std::printf("%s\n", text.c_str());
        } else {
            std::fprintf(stderr, "korvo: %s%s\n", kind == MessageKind::warning ? "warning: " : "",
                         text.c_str());
        }
        std::fflush(stdout);
    }
    void warning_window(bool visible) override {
        if (!visible) return;
        end_bar();
        std::fprintf(stderr, "korvo: Still waiting for FEM...\n");
    }
    void status_message(const std::string& text) override {
        end_bar();
        std::fprintf(stderr, "korvo: warning: %s\n", template_paths(text).c_str());
    }
    bool confirm_go_on(const std::string& text) override {
        // Nobody to ask: a specimen that is not the measured one is refused.
        end_bar();
        std::fprintf(stderr, "korvo: %s\n", text.c_str());
        return false;
    }
    void engine_failed(const std::string& line) override {
        engine_failed_ = true;
        engine_line_ = line;
    }
    void identification_done() override { done_ = true; }
    void generation_started(int generation, int generations, int candidates, std::size_t tests) override {
        if (tests < 2) return;
        end_bar();
        std::printf("generation %d/%d: %d candidates x %zu tests = %zu solver runs\n", generation,
                    generations, candidates, tests, static_cast<std::size_t>(candidates) * tests);
        std::fflush(stdout);
    }
    void candidate_scored(const Evaluation& e) override {
        last_ = e;
        scored_ = true;
        if (e.best_run) {
            best_run_done_ = true;
            return;
        }
        if (e.objective > best_) best_ = e.objective;
        show(e.generation, e.candidate, e.candidates, true);
    }

    void tick(const KorvoState& s) {
        if (terminal_) show(s.GACounter, s.FEMCounter, s.FEMCounterMax, false);
    }
    void end_bar() {
        if (bar_shown_) std::fputs("\n", stdout);
        bar_shown_ = false;
    }

    bool engine_failed_ = false, done_ = false, best_run_done_ = false, scored_ = false;
    std::string engine_line_;
    Evaluation last_;
    double best_ = 0.0;
    int generations_ = 0;

  private:
    void show(int generation, int candidate, int candidates, bool scored) {
        const double elapsed = clock_.now_seconds() - started_;
        const std::string best = fixed(best_, 3);
        if (terminal_) {
            constexpr int width = 20;
            const int filled = candidates > 0 ? width * candidate / candidates : 0;
            std::string bar(static_cast<std::size_t>(filled), '#');
            bar.append(static_cast<std::size_t>(width - filled), '-');
            std::printf("\r[%s] generation %d/%d  candidate %d/%d  best %s  %.0f s ", bar.c_str(), generation,
                        generations_, candidate, candidates, best.c_str(), elapsed);
            bar_shown_ = true;
        } else if (scored) {
            std::printf("generation %d/%d candidate %d/%d objective %s best %s elapsed %.1f s%s\n",
                        generation, generations_, candidate, candidates, fixed(last_.objective, 3).c_str(),
                        best.c_str(), elapsed, test_objectives().c_str());
        }
        std::fflush(stdout);
    }

    // A series: " tests A 1.234 B failed ...", each test's own objective.
    std::string test_objectives() const {
        if (last_.tests.size() < 2) return std::string();
        std::string text = " tests";
        for (std::size_t t = 0; t < last_.tests.size() && t < labels_.size(); ++t)
            text += " " + labels_[t] + " " +
                    (last_.tests[t].failed ? std::string("failed") : fixed(last_.tests[t].objective, 3));
        return text;
    }

  public:
    std::vector<std::string> labels_; // the tests' names, in order

  private:
    Clock& clock_;
    bool terminal_;
    double started_;
    bool bar_shown_ = false;
};

} // namespace korvo
