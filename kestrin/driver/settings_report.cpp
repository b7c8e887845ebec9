#include "driver/settings_report.h"

#include <cstdio>

#include "model/model_store.h"
#include "number_format.h"

namespace kestrin {

void report_and_correct_settings(int material_sets) {
    run_settings& s = model.settings;
    std::printf("Material set(s)         : %d\n", material_sets);
    std::printf("Material identification : %d\n", s.MatIdent);
    std::printf("Load increments         : %.0lf\n", s.LoadEnd / s.dLoad);
    std::printf("Reduction factor        : %.2lf\n", s.RedFactor);
    std::printf("Violation criterion     : %.2lf%%\n", s.ViolCrit * 100.0);
    std::printf("Criterion limit         : ");
    textio::write_e3(stdout, s.CritLimit);
    std::printf("\n");
    std::printf("Substeps tolerance      : %.5lf%%\n", s.SStol * 100.0);
    // Stress integration needs room to subdivide a strain increment.
    if (s.SSmax < 10) {
        std::printf("Warning! SSmax cannot be less then 10.\n");
        std::printf("Setting SSmax = 10.\n");
        s.SSmax = 10;
    }
    std::printf("Max substeps            : %d\n", s.SSmax);
    std::printf("Error tolerance         : %.5lf%%\n", s.ErrTol * 100.0);
    std::printf("Max iteration           : %d\n", s.ITmax);
    std::printf("Collapse error          : %.5lf%%\n", s.CollapseErr * 100.0);
    std::printf("Overrelaxation          : %.3lf%%\n", s.OverRelax);
    std::printf("Iteration procedure     : %s", s.ViscoFlag == 1 ? "Viscoplastic\n" : "Newton-Raphson\n");
    // The viscoplastic procedure iterates with the elastic matrix only.
    if (s.ViscoFlag == 1 && s.DEPuse == 1) {
        std::printf("Warning! In viscoplastic algorithm DEP cannot be used.\n");
        std::printf("Setting DEPuse = 0.\n");
        s.DEPuse = 0;
    }
    std::printf("Tangent Dep use         : %s", s.DEPuse == 1 ? "YES\n" : "NO\n");
    if (s.AutoStep >= 1) {
        std::printf("Automatic step size     : YES (%d)\n", s.AutoStep);
    } else {
        std::printf("Automatic step size     : NO\n");
    }
    std::printf("\n");
}

} // namespace kestrin
