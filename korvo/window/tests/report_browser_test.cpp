// The HTML report in a real browser: the bundled drained example is
// identified, its report written with --best --report, and headless
// Chromium renders it to a screenshot, which must show text and the
// simulated curves (red) of the inline figures. Exits 77 (skipped) where
// Chromium is not installed; CI installs it.
#include "test_files.h"
#include "window_test_support.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace {

// Runs a program to its end and succeeds just for a normal exit with code 0. A program that cannot
// start, crashes, exceeds timeout_ms or returns another code gives false. Standard output and
// error arrive merged in output, so a failure can be shown with its messages.
bool run(const QString& program, const QStringList& args, int timeout_ms, QString& output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ended = process.waitForFinished(timeout_ms);
    // Read before the kill, so after a timeout output still holds what the program had printed
    // until then.
    output = QString::fromLocal8Bit(process.readAll());
    if (!ended) process.kill();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Returns the exit code 1, so main can report a failure and leave in one statement.
int fail(const char* what, const QString& output = QString()) {
    std::fprintf(stderr, "report_browser_test: FAIL: %s\n%s\n", what, output.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object, which picks its platform when constructed; a
    // platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty()) {
        std::printf(
            "report_browser_test: skipped: chromium is not installed (Debian: apt-get install chromium)\n");
        return 77;
    }
    window_test::ExampleFolder folder;
    const QString exp = QString::fromStdString(folder.dir / "triax_synthetic.exp.txt");
    // Shared by both runs below: --best reports on the identification made by the first, so the
    // two must name the same files.
    const QStringList files{"--exp", exp,
                            "--fem", QString::fromStdString(folder.fem()),
                            "--ga",  QString::fromStdString(folder.ga())};
    QString output;
    if (!run(KORVO_BIN, QStringList{"--batch"} + files + QStringList{"--seed", "1", "--no-identifiability"},
             300000, output))
        return fail("the identification of the example failed", output);
    const std::string report = folder.dir / "report.html";
    if (!run(KORVO_BIN,
             QStringList{"--batch", "--best"} + files +
                 QStringList{"--report", QString::fromStdString(report)},
             300000, output))
        return fail("korvo --best --report failed", output);

    // A new empty profile, no network and no background services.
    korvo_test::TempDir profile;
    const std::string screenshot = profile / "report.png";
    // The screenshot covers the window and not the full length of the page, so the height of 3000
    // pixels decides how many of the figures can be counted below.
    QStringList args{"--headless",
                     "--disable-gpu",
                     "--disable-quic",
                     "--no-first-run",
                     "--disable-background-networking",
                     "--disable-component-update",
                     "--disable-sync",
                     "--hide-scrollbars",
                     QString::fromStdString("--user-data-dir=" + (profile / "chromium")),
                     "--window-size=1200,3000",
                     QString::fromStdString("--screenshot=" + screenshot)};
    if (geteuid() == 0) args << "--no-sandbox"; // Chromium refuses to run as root in its sandbox
    args << QString::fromStdString("file://" + report);
    run(chromium, args, 120000, output); // its exit code varies with D-Bus; the picture tells
    QImage image;
    // The result of the browser run is dropped above, so a missing or unreadable picture is what
    // reveals its failure.
    if (!image.load(QString::fromStdString(screenshot))) return fail("Chromium wrote no screenshot", output);
    // The three classes cannot overlap, and many pixels belong to none: (30, 30, 30) is dark,
    // (210, 0, 0) is red, while a mid grey such as (128, 128, 128) from a smoothed edge is not
    // counted.
    long dark = 0, red = 0, white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 245 && c.green() > 245 && c.blue() > 245) ++white;
            if (c.red() < 80 && c.green() < 80 && c.blue() < 80) ++dark;
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
        }
    std::printf("report_browser_test: screenshot %dx%d: %ld dark (text), %ld red (simulated curves), %ld "
                "white pixels\n",
                image.width(), image.height(), dark, red, white);
    // Widened before the multiplication, so the product is formed in long; 1200 x 3000 gives
    // 3,600,000.
    const long all = static_cast<long>(image.width()) * image.height();
    // Tested first because a blank page would also fail the text check, with a less exact message.
    if (white == all) return fail("the screenshot is blank");
    // At 1200 x 3000 pixels this asks for about 0.14 % of the picture to be dark.
    if (dark < 5000) return fail("the screenshot shows hardly any text");
    if (red < 500) return fail("the screenshot shows no simulated curve: the inline figures were not drawn");
    std::printf("report_browser_test: passed\n");
    return 0;
}
