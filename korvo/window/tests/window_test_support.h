// Shared pieces of the window's tests: a measured test, a working folder made
// from the bundled example, and a window whose messages are recorded instead
// of shown in modal boxes.
#pragma once

#include "korvo_window.h"
#include "make_exp.h"
#include "test_files.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

namespace window_test {

using korvo_test::TempDir;
using korvo_test::measured_test;
using korvo_test::write_file;

inline void replace_in_file(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = korvo_test::read_file(path);
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    write_file(path, text);
}

// A copy of the bundled drained example with the engine and the solver
// beside their files. The measured test is the solver's own answer for the
// example's material line, made into an experimental file.
struct ExampleFolder {
    ExampleFolder() {
        namespace fs = std::filesystem;
        fs::copy(EXAMPLE_DIR, dir.path(), fs::copy_options::recursive);
        fs::copy_file(DORN_BIN, dir / "GA/dorn", fs::copy_options::overwrite_existing);
        fs::copy_file(KESTRIN_BIN, dir / "FEM/kestrin", fs::copy_options::overwrite_existing);
    }
    // Runs the solver once and turns its triaxial table into the measured test.
    bool make_measured_test() {
        QProcess solver;
        solver.setWorkingDirectory(QString::fromStdString(dir / "FEM"));
        solver.start(QString::fromStdString(dir / "FEM/kestrin"),
                     QStringList{QString::fromStdString(dir / "FEM/triax"), "K0"});
        if (!solver.waitForFinished(60000)) return false;
        korvo::MakeExpRequest request;
        request.triax_path = dir / "FEM/triax.triax.txt";
        request.height_mm = 76.0;
        request.radius_mm = 19.0;
        request.out_path = exp();
        return korvo::make_experimental_file(request).empty();
    }
    std::string exp() const { return dir / "triax.exp.txt"; }
    std::string fem() const { return dir / "FEM/triax.INP"; }
    std::string ga() const { return dir / "GA/triax.GA"; }
    TempDir dir;
};

struct Message {
    korvo::MessageKind kind;
    QString text;
};

// The window with its dialogs and message boxes replaced.
struct TestWindow {
    // The engine is seeded, so its candidate lists repeat from run to run.
    explicit TestWindow(long long engine_seed = 11) : window(seeded(engine_seed)) {
        window.set_message_presenter([this](korvo::MessageKind kind, const QString& text) {
            messages.push_back({kind, text});
        });
        window.set_file_chooser([this](korvo::window::OpenKind kind) {
            return QString::fromStdString(paths[static_cast<int>(kind)]);
        });
    }
    bool said(const QString& text) const {
        for (const Message& m : messages)
            if (m.text.contains(text)) return true;
        return false;
    }
    static korvo::KorvoOptions seeded(long long seed) {
        korvo::KorvoOptions options;
        options.engine_seed = seed;
        return options;
    }
    korvo::window::KorvoWindow window;
    std::string paths[3];
    std::vector<Message> messages;
};

} // namespace window_test
