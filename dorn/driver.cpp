#include "driver.h"

#include "build_version.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "candidates.h"
#include "coding.h"
#include "diagnostic.h"
#include "environment_file.h"
#include "fitness.h"
#include "parameter_file.h"
#include "replacement_file.h"
#include "reports.h"
#include "reproduction.h"
#include "run_files.h"
#include "seed_key.h"
#include "status_file.h"

namespace dorn {

namespace {

enum class Mode { first, next };

struct CommandLine {
    const char* problem = nullptr;
    Mode mode = Mode::first;
    bool seeded = false;
    std::uint64_t seed = 0;
};

void PrintUsage(std::FILE* out) {
    std::fputs("Dorn - genetic-algorithm engine, one generation per run\n", out);
    std::fputs("Syntax : Dorn problem_name first/next\n", out);
    std::fputs("         problem_name first/next --seed N   repeats a run exactly\n", out);
    std::fputs("         --help | --version   this text; the release and the commit\n", out);
}

bool ParseSeed(const char* text, std::uint64_t& seed) {
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, seed);
    return text != end && result.ec == std::errc() && result.ptr == end;
}

// The mode word, then optionally "--seed N"; anything else is refused.
bool ParseMode(int argc, const char* const* argv, CommandLine& cl, Diagnostic& why) {
    if (std::strcmp(argv[2], "first") == 0) {
        cl.mode = Mode::first;
    } else if (std::strcmp(argv[2], "next") == 0) {
        cl.mode = Mode::next;
    } else {
        why.set("unknown mode word \"%s\" (first or next)", argv[2]);
        return false;
    }
    if (argc == 3) return true;
    if (argc == 5 && std::strcmp(argv[3], "--seed") == 0 && ParseSeed(argv[4], cl.seed)) {
        cl.seeded = true;
        return true;
    }
    why.set("after the mode word only \"--seed N\" is accepted, N a non-negative integer");
    return false;
}

// A failed step: its status line, and the reason for whoever reads standard error.
void Fail(const RunFiles& files, const char* step, const Diagnostic& why, std::FILE* err) {
    WriteStatus(files.status, status_error, step);
    if (!why.empty()) std::fprintf(err, "dorn: %s\n", why.text);
}

// The outputs of one run, written to temporaries and renamed into place
// together at its end (replacement_file.h).
struct RunOutputs {
    ReplacementFile best, statistics, phenotypes, environment;

    // Every temporary removed, the previous files left as they were; done
    // before the failure is reported, so that the space the temporaries took
    // is free again for the status line and the reason.
    void abandon() {
        AbandonReplacement(best);
        AbandonReplacement(statistics);
        AbandonReplacement(phenotypes);
        AbandonReplacement(environment);
    }
};

// "<path>: cannot <what>: <reason>", the reason from the file's errno.
void SetWriteFailure(Diagnostic& why, const ReplacementFile& file, const char* path, const char* what) {
    why.set("%s: cannot %s: %s", path, what,
            file.error != 0 ? std::strerror(file.error) : "the write or the close failed");
}

// Scores the generation whose objectives were just read; a new best is
// written to the best file's temporary. False only when that cannot be
// written.
bool EvaluateGeneration(EngineState& s, const RunFiles& files, ReplacementFile& best) {
    const int best_index = ObjectiveStatistics(s);
    s.BestOfGen = s.pop[best_index];
    if (s.objective_stats.MaxObjective > s.BestObjective) {
        s.BestObjective = s.objective_stats.MaxObjective;
        s.DIauto = 0;
        if (!BeginAppending(best, files.best)) return false;
        WriteBest(s, best.file);
        if (!FinishWriting(best)) return false;
    } else {
        ++s.DIauto;
    }
    ShareFitness(s, s.params.SigmaShare, s.params.AlphaShare);
    FitnessStatistics(s);
    ScaleFitness(s);
    FitnessStatistics(s); // selection works on the sum and average of the scaled fitness
    ++s.DImpact;
    return true;
}

void Run(const CommandLine& cl, const RunFiles& files, EngineState& s, RunOutputs& out, std::FILE* err) {
    Diagnostic why;
    if (GetGlobalParams(s, files.parameters, why) != ParamsResult::ok) {
        Fail(files, "GetGlobalParams:", why, err);
        return;
    }
    if (cl.seeded) {
        DeriveSeededKey(cl.seed, RunMode::first, 1, empty_input_hash, s.seed_key);
    } else {
        DrawClockKey(s.seed_key);
    }

    InitRun(s);
    if (cl.mode == Mode::first) {
        InitPopulation(s);
    } else {
        if (ReadEnvironment(s, files.environment, why) != EnvironmentResult::ok) {
            Fail(files, "ReadEnvironment:", why, err);
            return;
        }
        if (!ReadOBJ(s, files.objectives)) {
            why.set("%s: cannot open the objective file", files.objectives);
            Fail(files, "ReadOBJ:", why, err);
            return;
        }
        if (cl.seeded) {
            // Nothing has been drawn yet: the stream of a seeded "next" run
            // follows the generation and the files it has just read.
            const std::uint64_t inputs =
                HashFileContents(files.objectives, HashFileContents(files.environment, empty_input_hash));
            DeriveSeededKey(cl.seed, RunMode::next, s.IterGA, inputs, s.seed_key);
            SeedByArray(s.rng, s.seed_key, seed_key_words);
        }
        ReportNonFiniteObjectives(s, files.objectives, err);
        CopyDuplicateObjectives(s);
        if (CheckObjectives(s) != ObjectivesCheck::ok) {
            // Not scored: the window moves at once when moves are periodic,
            // and the generation number does not advance.
            s.DImpact = s.params.DIperiod;
            --s.IterGA;
        } else if (!EvaluateGeneration(s, files, out.best)) {
            SetWriteFailure(why, out.best, files.best, "append to the best file");
            out.abandon();
            Fail(files, "SaveBest:", why, err);
            return;
        }
        Reproduce(s);
    }

    DecodeAll(s);
    if (!PrepareCalcList(s)) {
        out.abandon();
        why.set("an individual was left without an evaluation in the candidate list");
        Fail(files, "PrepareCalcList:", why, err);
        return;
    }
    // Every output is written in full before any is replaced: a step that
    // fails leaves all of them as the previous run left them.
    const auto failed = [&](const ReplacementFile& file, const char* path, const char* what,
                            const char* step) {
        SetWriteFailure(why, file, path, what);
        out.abandon();
        Fail(files, step, why, err);
    };
    if (!BeginReplacement(out.phenotypes, files.phenotypes)) {
        failed(out.phenotypes, files.phenotypes, "write the phenotype file", "SavePhenots:");
        return;
    }
    WritePhenots(s, out.phenotypes.file); // a failed write shows when the file is finished
    if (!FinishWriting(out.phenotypes)) {
        failed(out.phenotypes, files.phenotypes, "write the phenotype file", "SavePhenots:");
        return;
    }
    if (!BeginReplacement(out.environment, files.environment)) {
        failed(out.environment, files.environment, "write the environment file", "SaveEnvironment:");
        return;
    }
    WriteEnvironment(s, out.environment.file);
    if (!FinishWriting(out.environment)) {
        failed(out.environment, files.environment, "write the environment file", "SaveEnvironment:");
        return;
    }
    if (!BeginAppending(out.statistics, files.statistics)) {
        failed(out.statistics, files.statistics, "append to the statistics file", "SaveStatistics:");
        return;
    }
    WriteStatistics(s, out.statistics.file);
    if (!FinishWriting(out.statistics)) {
        failed(out.statistics, files.statistics, "write the statistics line", "SaveStatistics:");
        return;
    }
    // Renames need no free space. The environment goes last: until it is in
    // place the coordinator takes the run for one that did not end.
    struct {
        ReplacementFile* file;
        const char* path;
        const char* step;
    } const renames[] = {{&out.best, files.best, "SaveBest:"},
                         {&out.statistics, files.statistics, "SaveStatistics:"},
                         {&out.phenotypes, files.phenotypes, "SavePhenots:"},
                         {&out.environment, files.environment, "SaveEnvironment:"}};
    for (const auto& r : renames) {
        if (!r.file->written) continue; // no new best
        if (!CommitReplacement(*r.file)) {
            failed(*r.file, r.path, "replace it with its new text", r.step);
            return;
        }
    }
    if (!WriteStatus(files.status, status_ok, "Program:")) {
        std::fprintf(err, "dorn: %s: cannot write the status line \"Program: OK\": %s\n", files.status,
                     std::strerror(errno));
    }
}

} // namespace

int RunEngine(int argc, const char* const* argv, EngineState& s, std::FILE* out, std::FILE* err) {
    s = EngineState{};
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fprintf(out, "dorn %s, %s\n", build_version::release, build_version::commit);
        return 0;
    }
    if (argc < 3 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(out);
        return 0;
    }
    CommandLine cl;
    cl.problem = argv[1];
    RunFiles files;
    if (!BuildRunFiles(files, cl.problem)) {
        // No file name can be formed, so not even the status file is written.
        std::fprintf(err, "dorn: the problem path is longer than %d characters: %s\n", max_problem_length,
                     cl.problem);
        return 0;
    }
    Diagnostic why;
    if (!ParseMode(argc, argv, cl, why)) {
        Fail(files, "Main:", why, err);
        return 0;
    }
    if (!WriteStatus(files.status, status_run, "Main:")) {
        // Without a status line the coordinator could take an old "Program: OK"
        // for this run: remove it and change nothing else.
        std::remove(files.status);
        std::fprintf(err, "dorn: %s: cannot write the status file; nothing was changed\n", files.status);
        return 0;
    }
    RunOutputs outputs;
    Run(cl, files, s, outputs, err);
    return 0;
}

} // namespace dorn
