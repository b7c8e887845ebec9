#include "run_window.h"

#include "chart_png.h"
#include "korvo_window.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korvo::window {

namespace {

struct WindowArguments {
    std::string exp, fem, ga, screenshot;
    bool start = false;
    double screenshot_after_s = 0.0;
};

bool parse(int argc, char** argv, WindowArguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--open" && i + 3 < argc) {
            a.exp = argv[++i];
            a.fem = argv[++i];
            a.ga = argv[++i];
        } else if (word == "--start") {
            a.start = true;
        } else if (word == "--screenshot" && i + 2 < argc) {
            a.screenshot = argv[++i];
            char* end = nullptr;
            a.screenshot_after_s = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(a.screenshot_after_s >= 0.0)) {
                std::fprintf(stderr, "korvo: --screenshot: \"%s\" is not a number of seconds\n", argv[i]);
                return false;
            }
        } else {
            std::fprintf(stderr,
                         "korvo: unknown option \"%s\"\n"
                         "usage: korvo [--open EXP.exp.txt FEM/NAME.INP GA/NAME.GA [--start]]\n"
                         "             [--screenshot FILE.png SECONDS]\n"
                         "       korvo --batch ...   (korvo --batch --help)\n",
                         word.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

} // namespace korvo::window

bool write_plot_png(const korvo::KorvoState& state, const std::string& png_path, std::string& error) {
    return korvo::window::write_chart_png(state, png_path, error);
}

int run_window(int argc, char** argv) {
    using namespace korvo::window;
    QApplication application(argc, argv);
    // Qt applies the user's locale to the C library; the file formats need
    // the C number format.
    std::setlocale(LC_NUMERIC, "C");
    WindowArguments args;
    if (!parse(argc, argv, args)) return 2;

    KorvoWindow window;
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
    if (!args.screenshot.empty()) {
        QTimer::singleShot(static_cast<int>(args.screenshot_after_s * 1000.0), &window, [&window, &args] {
            if (!window.grab().save(QString::fromStdString(args.screenshot), "png"))
                std::fprintf(stderr, "korvo: %s: cannot write the screenshot\n", args.screenshot.c_str());
            QApplication::quit();
        });
    }
    return application.exec();
}
