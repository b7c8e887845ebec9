/*
 * Starts either form of the coordinator's window and plays the command line's requests into it.
 * The application object comes first, then the number locale, the check for leftover words, and
 * the choice between the classic form and the workbench. Opening files and starting are queued as
 * timer events, so they run once exec has the event loop going; in the workbench the observers
 * that save a picture or quit are registered by then. The queued callbacks hold the window and the
 * options by reference, and both live until exec returns.
 */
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

using korvo::WindowOptions;

// The form of the original program: fixed size, every control at its place.
int run_classic(QApplication& application, const WindowOptions& args) {
    KorvoOptions options;
    options.engine_seed = args.seed;
    // Zero keeps the default of KorvoOptions here, while the workbench below is handed the zero
    // itself.
    if (args.jobs > 0) options.jobs = args.jobs;
    KorvoWindow window(options);
    window.show();
    if (!args.exp.empty()) {
        // After the start-up tick, as if the user had opened the files.
        QTimer::singleShot(150, &window, [&window, &args] {
            // The order follows the values of OpenKind, which serves as the index: experimental 0,
            // fem 1, ga 2.
            const QString paths[] = {QString::fromStdString(args.exp), QString::fromStdString(args.fem),
                                     QString::fromStdString(args.ga)};
            window.set_file_chooser([&paths](OpenKind kind) { return paths[static_cast<int>(kind)]; });
            for (const char* name : {"ButtonOpenT", "ButtonOpenF", "ButtonOpenG"})
                if (auto* button = window.findChild<QPushButton*>(name)) button->click();
            // The chooser refers to the local paths, so it has to go before this callback returns;
            // later presses show the open dialog again.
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

int run_window(const korvo::WindowOptions& args, int toolkit_argc, char** toolkit_argv) {
    using namespace korvo::window;
    // Qt changes toolkit_argc and toolkit_argv in place, so the count tested below is what remains
    // after its own options; the program name alone leaves 1.
    QApplication application(toolkit_argc, toolkit_argv);
    // Qt applies the user's locale to the C library; the file formats need
    // the C number format.
    std::setlocale(LC_NUMERIC, "C");
    // The toolkit takes its own options out; what is left is no option of either.
    if (toolkit_argc > 1) {
        std::fprintf(stderr, "korvo: unknown option \"%s\"\n(korvo --window --help: every option)\n",
                     toolkit_argv[1]);
        return 2;
    }

    if (args.classic) return run_classic(application, args);
    korvo::KorvoOptions options;
    options.engine_seed = args.seed;
    options.jobs = args.jobs;   // 0: the usable cores
    options.serve = args.serve; // candidates to solver servers, as in the batch mode
    WorkbenchWindow window(options);
    window.show();
    // Quitting at the end of the identification would cut off a picture or an analysis still to
    // come; those cases quit from their own observers below.
    if (args.quit_when_done && !args.screenshot_when_done && !args.identifiability)
        window.set_quit_when_done(true);
    if (!args.exp.empty() || !args.folder.empty()) {
        QTimer::singleShot(0, &window, [&window, &args] {
            const bool opened = args.folder.empty() ? window.open_test(QString::fromStdString(args.exp),
                                                                       QString::fromStdString(args.fem),
                                                                       QString::fromStdString(args.ga))
                                                    : window.open_folder(QString::fromStdString(args.folder));
            // The window stays open after a failed opening, but nothing is added or started.
            if (!opened) return;
            for (const auto& [exp, fem] : args.further)
                if (!window.add_test(QString::fromStdString(exp), QString::fromStdString(fem))) return;
            // With both options given the identification goes first, and the done observer below
            // begins the analysis.
            if (args.start)
                window.start();
            else if (args.identifiability)
                window.run_identifiability();
        });
    }
    // Quits whether or not the picture could be written, so a failure does not leave the program
    // running.
    auto save = [&window, &args] {
        if (!window.grab().save(QString::fromStdString(args.screenshot), "png"))
            std::fprintf(stderr, "korvo: %s: cannot write the screenshot\n", args.screenshot.c_str());
        QApplication::quit();
    };
    if (args.identifiability) {
        // After the identification (or at once without --start), the
        // analysis runs; "done" then means its end.
        if (args.start) window.set_done_observer([&window] { window.run_identifiability(); });
        // The 300 ms let the event loop handle pending repaints before the window is grabbed.
        if (args.screenshot_when_done)
            window.set_identifiability_observer([save] { QTimer::singleShot(300, qApp, save); });
        else if (args.quit_when_done)
            window.set_identifiability_observer([] { QApplication::quit(); });
    } else if (args.screenshot_when_done) {
        window.set_done_observer([save] { QTimer::singleShot(300, qApp, save); });
    } else if (!args.screenshot.empty()) {
        // The option is in seconds and the timer in milliseconds: 2.5 becomes 2500.
        QTimer::singleShot(static_cast<int>(args.screenshot_after_s * 1000.0), &window, save);
    }
    return application.exec();
}
