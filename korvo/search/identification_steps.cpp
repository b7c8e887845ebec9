/*
 * Takes an identification from the end of its search to its finished answer. The polish comes
 * first and settles which values are printed, and the identifiability analysis follows as a step
 * of its own. A step is marked as ended after its work is done, and continue_after_search reads
 * that mark to decide whether the analysis is still due. Results are passed on as exit statuses,
 * with messages on standard error.
 */
#include "identification_steps.h"

#include "batch_mode.h"
#include "bound_check.h"
#include "ended_steps.h"
#include "engine_files.h"
#include "file_names.h"
#include "flow_liquefaction.h"
#include "identifiability_run.h"
#include "korvo_error.h"
#include "polish_run.h"
#include "posix_platform.h"

#include <cstdio>
#include <filesystem>

namespace korvo {

namespace {

// Records an ended step; false after a message naming the record's file.
bool mark_ended(const std::string& ga_path, EndedStep step) {
    try {
        mark_step_ended(ga_path, step);
        return true;
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: %s\n", error.what());
        return false;
    }
}

// The number of variables of the GA file (18 when it cannot be read: the
// values printed are then the 18 of every material line).
int variables_of(const std::string& ga_path) {
    try {
        return static_cast<int>(read_search_ranges(ga_path).size());
    } catch (const KorvoError&) {
        return material_values;
    }
}

} // namespace

int polish_step(const SeriesBatchOptions& options, double search_objective, const double* search_values) {
    // The engine's best record, or the polished candidate appended after
    // it: what --best and The Best run next.
    const PolishOutcome polished = options.polish ? polish_after_search(options) : PolishOutcome{};
    // Checked before anything is printed or marked: an interrupted polish leaves no mark, so the
    // step still counts as unfinished.
    if (polished.stop_signal != 0)
        return report_interruption(polished.stop_signal, options.ga_path, false, "polish");
    if (polished.improved) {
        print_best_values(polished.objective, polished.values.data(), variables_of(options.ga_path));
        report_values_at_bounds(options.ga_path, polished.values.data());
    } else {
        print_best_values(search_objective, search_values, variables_of(options.ga_path));
        report_values_at_bounds(options.ga_path, search_values);
    }
    std::printf("%s", flow_liquefaction_remarks(options.experimental_paths).c_str());
    // The mark comes last, after the answer is out. If it cannot be written the status is 1,
    // although the values have been printed.
    return mark_ended(options.ga_path, EndedStep::search_and_polish) ? 0 : 1;
}

int identifiability_step(const SeriesBatchOptions& options) {
    switch (run_identifiability_after(options)) {
    case AnalysisEnd::stopped:
        return report_interruption(stop_signal(), options.ga_path, false, "identifiability analysis");
    case AnalysisEnd::made:
        return mark_ended(options.ga_path, EndedStep::identifiability) ? 0 : 1;
    // An analysis that could not be made leaves the identification valid, hence status 0. The step
    // stays unmarked, so a later continuation tries it again.
    case AnalysisEnd::not_made:
        break;
    }
    return 0;
}

int continue_after_search(const SeriesBatchOptions& options, int generations) {
    const std::string best_path = drop_last(options.ga_path, 3) + ".best.txt";
    BestRecord record;
    // Read before the choice below because both branches print this record; an unreadable file
    // ends the call before any step is begun.
    try {
        record = read_best_file(best_path);
    } catch (const KorvoError& error) {
        std::fprintf(stderr, "korvo: %s\n", error.what());
        return 1;
    }
    // An analysis that was not asked for counts as nothing left to do, whether or not a mark
    // exists.
    const bool analysis_left =
        options.identifiability && !step_ended(options.ga_path, EndedStep::identifiability);
    if (!analysis_left) {
        std::printf("The identification has ended: the engine has scored all %d generations, and the polish "
                    "and the analysis after them ended in the earlier run; nothing to continue, and no file "
                    "was changed (--best runs its best candidate again; more generations in %s search on; "
                    "--fresh starts afresh)\n",
                    generations, options.ga_path.c_str());
        print_best_values(record.objective, record.parameters.data(), record.values);
        return 0;
    }
    std::printf("The engine has scored all %d generations and the polish after them has ended; the "
                "identifiability analysis goes on\n",
                generations);
    print_best_values(record.objective, record.parameters.data(), record.values);
    // Brings the answer out before the solver runs of the analysis begin.
    std::fflush(stdout);
    return identifiability_step(options);
}

std::string identifiability_table_path(const SeriesBatchOptions& options) {
    if (options.experimental_paths.empty()) return std::string();
    std::error_code error;
    // The overload with an error code reports failure without throwing, and the path is then used
    // as given. From the directory /work, "tests/../a.exp" becomes "/work/a.exp"; the ".." is
    // resolved in the text alone, without following symbolic links.
    const std::filesystem::path exp = std::filesystem::absolute(options.experimental_paths.front(), error);
    // The plain suffix has to match the default file_suffix of IdentifiabilityOptions, or the path
    // returned would not be that of the table written.
    return (error ? options.experimental_paths.front() : exp.lexically_normal().string()) +
           (options.best ? ".best.identifiability.txt" : ".identifiability.txt");
}

} // namespace korvo
