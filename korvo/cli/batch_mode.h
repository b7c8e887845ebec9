// Batch mode: the identification loop without a window.
//
//   korvo --batch --exp FILE.exp.txt --fem FEM/NAME.INP --ga GA/NAME.GA [OPTION]...
//
// (every option: batch_options.cpp, or korvo --batch --help).
// A fresh run never writes over an identification that has begun in the
// folder (the engine's files exist): it is refused, naming --continue, and
// --fresh first moves the earlier files to GA/NAME.archive-YYYYMMDD-HHMMSS/.
// SIGINT, SIGTERM, SIGUSR1 and SIGHUP end the solver runs under way (a
// running engine may finish), remove FEM/.jobs/ and exit 128 + the signal,
// saying how to continue.
//
// --jobs N evaluates up to N candidates of a generation at once, each solver
// run in its own job folder under FEM/.jobs/ (default: one per available
// core). Objectives, statistics and the files left in FEM/ are those of a
// one-at-a-time run.
//
// Repeated --exp/--fem pairs identify a series of tests jointly
// (series_batch.h). After an identification and after --best the
// identifiability of the free parameters is analysed around the engine's best
// candidate (identifiability_run.h; --no-identifiability leaves it out,
// --profile NAME adds a profile of one parameter).
//
// Runs the same handlers as the window, driven by the children's exits
// instead of timer ticks, prints progress (a bar on a terminal, plain lines
// otherwise) and at the end the best objective and its 18 parameters.
// Exit codes: 0 the identification (or the best-candidate run) ended; 1 a
// file error; 2 a usage error; 3 the engine reported a failed step; 4 no
// candidate scored above the failure threshold 0.01, or the best
// candidate's solver run failed (the message quotes the solver's first
// error line); 1 too when the solver cannot read the mesh, bitmap or loads
// (the run stops at that first failure). Every child's output is kept in its log (child_log.h).
#pragma once

#include "earlier_run.h"
#include "korvo_state.h"
#include "report_content.h"

#include <string>
#include <vector>

namespace korvo {

struct BatchArguments; // batch_arguments.h

// Draws the four charts of the measured and the last simulated curves into a
// picture file of the kind its suffix tells (.png, .svg, .pdf); returns false
// with error filled in. The window owns the chart drawing: when korvo is
// built with it, main() installs korvo::window::write_chart_picture
// (window/chart_pictures.h). Without a writer, --plot is refused.
using PlotWriter = bool (*)(const KorvoState& state, const std::string& png_path, std::string& error);
void set_plot_writer(PlotWriter writer);
// The strength envelope of a series (the tests' peak and end states against
// the Mohr-Coulomb lines of the 18 identified values) into a PNG file; the
// window installs it beside the plot writer.
using EnvelopeWriter = bool (*)(const std::vector<const KorvoState*>& tests, const double* parameters,
                                const std::string& png_path, std::string& error);
void set_envelope_writer(EnvelopeWriter writer);

// The report of a best-candidate run (--best --report FILE.html|.pdf,
// report/report_file.h); the window installs it beside the plot writer.
using ReportWriter = bool (*)(const ReportContent& content, const std::string& path, std::string& error);
void set_report_writer(ReportWriter writer);

// argv[0] is the program; the arguments follow "--batch" (which may be
// among them and is ignored). The options: batch_options.h.
int run_batch(int argc, char** argv);
// The identification the options ask for; returns the exit code.
int run_batch(const BatchArguments& args);

// True for a solver failure that no candidate can change: the mesh, the
// bitmap or the load or displacement file could not be read.
bool shared_input_failure(const std::string& failure);
// The text with every job folder "<dir>/FEM/.jobs/<k>/" named by the folder
// of the templates "<dir>/FEM/", whose files the job folders link to.
std::string template_paths(const std::string& text);

} // namespace korvo
