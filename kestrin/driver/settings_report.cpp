/*
 * Prints the run settings held in the model store and repairs two of them in place, so the
 * calculation that follows uses the corrected values. Each correction comes before the line that
 * prints its setting, so the report shows the value in force. The warnings are written straight to
 * the console, not through progress_line.
 */
#include "driver/settings_report.h"

#include <cstdio>

#include "io/progress_console.h"
#include "model/model_store.h"
#include "number_format.h"

namespace kestrin {

void report_and_correct_settings(int material_sets) {
    run_settings& s = model.settings;
    progress_line("Material set(s)         : %d\n", material_sets);
    progress_line("Material identification : %d\n", s.MatIdent);
    progress_line("Load increments         : %.0lf\n", s.LoadEnd / s.dLoad);
    progress_line("Reduction factor        : %.2lf\n", s.RedFactor);
    // Settings kept as fractions are shown as percentages: 0.01 prints as 1.00%.
    progress_line("Violation criterion     : %.2lf%%\n", s.ViolCrit * 100.0);
    progress_line("Criterion limit         : ");
    // write_e3 bypasses progress_line, so it needs its own check; otherwise a lone number would
    // appear in a lean or served run.
    if (progress_lines_shown()) textio::write_e3(console(), s.CritLimit);
    progress_line("\n");
    progress_line("Substeps tolerance      : %.5lf%%\n", s.SStol * 100.0);
    // Stress integration needs room to subdivide a strain increment.
    if (s.SSmax < 10) {
        std::fprintf(console(), "Warning! SSmax cannot be less then 10.\n");
        std::fprintf(console(), "Setting SSmax = 10.\n");
        s.SSmax = 10;
    }
    progress_line("Max substeps            : %d\n", s.SSmax);
    progress_line("Error tolerance         : %.5lf%%\n", s.ErrTol * 100.0);
    progress_line("Max iteration           : %d\n", s.ITmax);
    progress_line("Collapse error          : %.5lf%%\n", s.CollapseErr * 100.0);
    progress_line("Overrelaxation          : %.3lf%%\n", s.OverRelax);
    progress_line("Iteration procedure     : %s", s.ViscoFlag == 1 ? "Viscoplastic\n" : "Newton-Raphson\n");
    // The viscoplastic procedure iterates with the elastic matrix only.
    if (s.ViscoFlag == 1 && s.DEPuse == 1) {
        std::fprintf(console(), "Warning! In viscoplastic algorithm DEP cannot be used.\n");
        std::fprintf(console(), "Setting DEPuse = 0.\n");
        // stiffness_material_matrix selects the elasto-plastic tangent only while DEPuse is 1, so
        // 0 rules it out at every point.
        s.DEPuse = 0;
    }
    progress_line("Tangent Dep use         : %s", s.DEPuse == 1 ? "YES\n" : "NO\n");
    if (s.AutoStep >= 1) {
        progress_line("Automatic step size     : YES (%d)\n", s.AutoStep);
    } else {
        progress_line("Automatic step size     : NO\n");
    }
    progress_line("\n");
}

} // namespace kestrin
