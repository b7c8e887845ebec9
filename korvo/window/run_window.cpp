#include "run_window.h"

#include "chart_pictures.h"
#include "korvo_window.h"
#include "workbench_window.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace korvo::window {

namespace {

struct WindowArguments {
    std::string exp, fem, ga, screenshot;
    std::string folder; // --open DIR: the folder's first measured test
    bool start = false;
    bool classic = false;
    bool quit_when_done = false;
    bool screenshot_when_done = false;
    bool identifiability = false;
    double screenshot_after_s = 0.0;
    long long seed = -1;
    int jobs = 0;
    bool serve = true;                                        // --no-serve: a solver process per candidate
    std::vector<std::pair<std::string, std::string>> further; // --add EXP FEM
};

bool whole_number(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

const char* const usage =
    "usage: korvo [--classic] [--open DIR | --open EXP.exp.txt FEM/NAME.INP GA/NAME.GA [--add EXP "
    "FEM/NAME.INP "
    "...] [--start]]\n"
    "             [--seed N] [--jobs N] [--no-serve] [--quit-when-done] [--identifiability]\n"
    "             [--screenshot FILE.png SECONDS|done]\n"
    "       korvo --batch ...   (korvo --batch --help)\n";

bool parse(int argc, char** argv, WindowArguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--open" && i + 1 < argc && std::filesystem::is_directory(argv[i + 1])) {
            a.folder = argv[++i];
        } else if (word == "--open" && i + 3 < argc) {
            a.exp = argv[++i];
            a.fem = argv[++i];
            a.ga = argv[++i];
        } else if (word == "--add" && i + 2 < argc) {
            // A further test of a series, after --open.
            a.further.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (word == "--start") {
            a.start = true;
        } else if (word == "--classic") {
            a.classic = true;
        } else if (word == "--no-serve") {
            a.serve = false;
        } else if (word == "--identifiability") {
            a.identifiability = true;
        } else if (word == "--quit-when-done") {
            a.quit_when_done = true;
        } else if (word == "--seed" && i + 1 < argc) {
            if (!whole_number(argv[++i], 0, 2147483647, a.seed)) {
                std::fprintf(stderr, "korvo: --seed needs a non-negative integer, not \"%s\"\n", argv[i]);
                return false;
            }
        } else if (word == "--jobs" && i + 1 < argc) {
            long long jobs = 0;
            if (!whole_number(argv[++i], 1, 100, jobs)) {
                std::fprintf(stderr, "korvo: --jobs needs a whole number from 1 to 100, not \"%s\"\n",
                             argv[i]);
                return false;
            }
            a.jobs = static_cast<int>(jobs);
        } else if (word == "--screenshot" && i + 2 < argc && std::strcmp(argv[i + 2], "done") == 0) {
            a.screenshot = argv[++i];
            ++i;
            a.screenshot_when_done = true;
        } else if (word == "--screenshot" && i + 2 < argc) {
            a.screenshot = argv[++i];
            char* end = nullptr;
            a.screenshot_after_s = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(a.screenshot_after_s >= 0.0)) {
                std::fprintf(stderr, "korvo: --screenshot: \"%s\" is not a number of seconds\n", argv[i]);
                return false;
            }
        } else {
            std::fprintf(stderr, "korvo: unknown option \"%s\"\n%s", word.c_str(), usage);
            return false;
        }
    }
    return true;
}

// The form of the original program: fixed size, every control at its place.
int run_classic(QApplication& application, const WindowArguments& args) {
    KorvoOptions options;
    options.engine_seed = args.seed;
    if (args.jobs > 0) options.jobs = args.jobs;
    KorvoWindow window(options);
    window.show();
    if (!args.exp.empty()) {
        // After the start-up tick, as if the user had opened the files.
        QTimer::singleShot(150, &window, [&window, &args] {
            const QString paths[] = {QString::fromStdString(args.exp), QString::fromStdString(args.fem),
                                     QString::fromStdString(args.ga)};
            window.set_file_chooser([&paths](OpenKind kind) { return paths[static_cast<int>(kind)]; });
            for (const char* name : {"ButtonOpenT", "ButtonOpenF", "ButtonOpenG"})
                if (auto* button = window.findChild<QPushButton*>(name)) button->click();
            window.set_file_chooser(nullptr);
            if (args.start)
                if (auto* start = window.findChild<QPushButton*>("ButtonStart")) start->click();
        });
    }
    if (!args.screenshot.empty() && !args.screenshot_when_done) {
        QTimer::singleShot(static_cast<int>(args.screenshot_after_s * 1000.0), &window, [&window, &args] {
            if (!window.grab().save(QString::fromStdString(args.screenshot), "png"))
                std::fprintf(stderr, "korvo: %s: cannot write the screenshot\n", args.screenshot.c_str());
            QApplication::quit();
        });
    }
    return application.exec();
}

} // namespace

} // namespace korvo::window

int run_window(int argc, char** argv) {
    using namespace korvo::window;
    QApplication application(argc, argv);
    // Qt applies the user's locale to the C library; the file formats need
    // the C number format.
    std::setlocale(LC_NUMERIC, "C");
    WindowArguments args;
    if (!parse(argc, argv, args)) return 2;

    if (args.classic) return run_classic(application, args);
    korvo::KorvoOptions options;
    options.engine_seed = args.seed;
    options.jobs = args.jobs;   // 0: the usable cores
    options.serve = args.serve; // candidates to solver servers, as in the batch mode
    WorkbenchWindow window(options);
    window.show();
    if (args.quit_when_done && !args.screenshot_when_done && !args.identifiability)
        window.set_quit_when_done(true);
    if (!args.exp.empty() || !args.folder.empty()) {
        QTimer::singleShot(0, &window, [&window, &args] {
            const bool opened = args.folder.empty() ? window.open_test(QString::fromStdString(args.exp),
                                                                       QString::fromStdString(args.fem),
                                                                       QString::fromStdString(args.ga))
                                                    : window.open_folder(QString::fromStdString(args.folder));
            if (!opened) return;
            for (const auto& [exp, fem] : args.further)
                if (!window.add_test(QString::fromStdString(exp), QString::fromStdString(fem))) return;
            if (args.start)
                window.start();
            else if (args.identifiability)
                window.run_identifiability();
        });
    }
    auto save = [&window, &args] {
        if (!window.grab().save(QString::fromStdString(args.screenshot), "png"))
            std::fprintf(stderr, "korvo: %s: cannot write the screenshot\n", args.screenshot.c_str());
        QApplication::quit();
    };
    if (args.identifiability) {
        // After the identification (or at once without --start), the
        // analysis runs; "done" then means its end.
        if (args.start) window.set_done_observer([&window] { window.run_identifiability(); });
        if (args.screenshot_when_done)
            window.set_identifiability_observer([save] { QTimer::singleShot(300, qApp, save); });
        else if (args.quit_when_done)
            window.set_identifiability_observer([] { QApplication::quit(); });
    } else if (args.screenshot_when_done) {
        window.set_done_observer([save] { QTimer::singleShot(300, qApp, save); });
    } else if (!args.screenshot.empty()) {
        QTimer::singleShot(static_cast<int>(args.screenshot_after_s * 1000.0), &window, save);
    }
    return application.exec();
}
