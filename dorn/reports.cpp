/*
 * Formats the run state as text lines and appends best records to a file. The writers only read
 * the state, so the statistics and BestOfGen must be up to date before they are called.
 */
#include "reports.h"

namespace dorn {

void WriteStatistics(const EngineState& s, std::FILE* file) {
    if (s.IterGA == 1) {
        std::fputs("  Itr          Max          Avg          Min            Var          Dif  Cros   Mut    "
                   "Phenots\n",
                   file);
    }
    const ObjectiveStats& o = s.objective_stats;
    std::fprintf(file, "%5hu %12.5lf %12.5lf %12.5lf %14.5lf %12.5lf %5hu %5hu",
                 static_cast<unsigned short>(s.IterGA), o.MaxObjective, o.AvgObjective, o.MinObjective,
                 o.VarObjective, o.SdObjective, s.CrossCount, s.MutCount);
    // One column per variable, so the line's length follows NVariabs while the header names the
    // group once.
    for (int v = 0; v < s.params.NVariabs; ++v) std::fprintf(file, " %10.5lf", s.BestOfGen.phenotype[v]);
    std::fputc('\n', file);
}

void WriteBest(const EngineState& s, std::FILE* file) {
    std::fputs("  Itr    Objective      Phenots\n", file);
    std::fprintf(file, "%5hu %12.5lf", static_cast<unsigned short>(s.IterGA), s.BestOfGen.Objective);
    for (int v = 0; v < s.params.NVariabs; ++v) std::fprintf(file, " %12.5lf", s.BestOfGen.phenotype[v]);
    std::fputc('\n', file);
}

bool SaveBest(const EngineState& s, const char* path) {
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) return false;
    WriteBest(s, file);
    const bool write_failed = std::ferror(file) != 0;
    // fclose comes first in the condition so that the file is closed even after a failed write;
    // the other order would skip it.
    return std::fclose(file) == 0 && !write_failed;
}

} // namespace dorn
