// korvo --collect [--list LIST] FOLDER...: one CSV table, on standard
// output, of the identifications in many working folders (a site
// investigation run as a cluster job array, or the same test identified with
// several seeds). --list reads the folders of a folder list (its first words;
// blank lines and '#' lines skipped; LF or CRLF), and a folder word ending in
// the CR of a CRLF list means the folder without it.
//
// An identification is a GA settings file DIR/GA/NAME.GA. Its tests are the
// measured files DIR/*.exp.txt: all of them when the folder holds one
// identification (one test, or several identified jointly), only
// DIR/NAME.exp.txt when the folder holds several. Each identification is one
// row, and so is every folder named that holds none or does not exist:
//
//   folder, identification, tests (names joined by ';'),
//   status (done | failed | interrupted | unrecorded | not run | corrupt | missing),
//   failed_step, exit_code,
//   best_generation, best_objective      from the last record of GA/NAME.best.txt,
//   rho .. psir                          the 18 parameters of that record,
//   rho_verdict .. psir_verdict          from <first test>.exp.txt.identifiability.txt,
//   correlated                           its pairs "name1/name2 r" joined by ';',
//   deviator_rms_percent                 per test, from <test>.exp.txt.best.txt, joined by ';',
//   reason                               what could not be read, or why there is no row's result.
//
// The status comes from DIR/GA/NAME.exit.txt, which the job scripts of
// scripts/cluster/ write after running korvo: a line "batch CODE" and, when
// the best candidate was re-run, a line "best CODE"; "batch interrupted" or
// "best interrupted" for a task stopped at its time limit (it continues when
// resubmitted). Without that file an identification with a best record is
// "unrecorded" (run by hand, or a task that ended before it could write it),
// one without is "not run". "corrupt": the exit record cannot be read, or the
// best file cannot (cut inside a header or a record, a non-finite value), or
// is absent although the run is recorded as done. "missing": no such folder,
// or no GA/NAME.GA in it.
//
// A file that cannot be read leaves its cells empty, is named in the reason
// and on standard error; the exit code is then 1 (0 otherwise, 2 on a usage
// error).
#pragma once

#include <string>
#include <vector>

namespace korvo {

// The exit-record file of an identification: "<dir>/GA/<name>.exit.txt".
std::string exit_record_path(const std::string& folder, const std::string& identification);

// The rows' text for the given folders (the header line first); problems go
// to `errors`, one line each.
std::string collect_table(const std::vector<std::string>& folders, std::vector<std::string>& errors);

// The folders of a folder list as the cluster scripts read it: the first
// word of each line, blank lines and '#' lines skipped, LF or CRLF. False
// after a message on standard error when it cannot be read.
bool read_folder_list(const std::string& path, std::vector<std::string>& folders);

// argv[0] is the program; the folders follow "--collect" (cli/tool_commands.cpp).
int run_collect(int argc, char** argv);

} // namespace korvo
