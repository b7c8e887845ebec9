/*
 * Builds the coordinator's file names by cutting a fixed number of characters off a path and
 * adding suffixes, without looking at the disk or checking the extension. The experimental and
 * solver names must be derived before the monitor name, which joins a part of each.
 */
#include "file_names.h"

#include "korvo.h"

namespace korvo {

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // The slash is kept so that callers can append a name directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string bare_name(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string drop_last(const std::string& path, std::size_t n) {
    // A path of n characters or fewer gives an empty string.
    return path.size() > n ? path.substr(0, path.size() - n) : std::string();
}

void derive_experimental_names(FileNames& names, const std::string& path) {
    names.FullProbName = path;
    names.CurrentDir = directory_of(path);
    // Only ".txt" is cut, so "a/sand.exp.txt" gives "sand.exp".
    names.ProbName = drop_last(bare_name(path), 4);
    names.BestFitName = path + ".best.txt";
}

void derive_solver_names(FileNames& names, const std::string& path) {
    names.FullFEMname = path;
    const std::string base = drop_last(path, 4);
    names.FEMEndName = base + ".matlab.txt";
    names.FEMCTRname = base + ".CTR";
    names.FEMLoadDisp = base + ".LOAD.DISP.TXT";
    names.FEMOutName = base + ".triax.txt";
    names.FEMname = drop_last(bare_name(path), 4);
}

void derive_monitor_name(FileNames& names, long long node) {
    // CurrentDir "a/", FEMname "sand" and node 12 give "a/FEM/sand.12.TXT".
    names.FEMMonName = names.CurrentDir + "FEM/" + names.FEMname + "." + std::to_string(node) + ".TXT";
}

void derive_engine_names(FileNames& names, const std::string& path) {
    names.FullGAname = path;
    const std::string base = drop_last(path, 3);
    names.GACTRname = base + ".ERR";
    names.GAOutName = base + ".PHT";
    // The engine writes its best file in lower case; on a case-sensitive
    // file system that spelling is the only one that exists.
    names.BestName = base + ".best.txt";
    names.GADatName = base + ".DAT";
    names.GAnameDORN = base + ".DORN";
    names.GAname = drop_last(bare_name(path), 3);
}

std::string ShrinkName(const std::string& name, int length) {
    if (length < 0 || name.size() <= static_cast<std::size_t>(length)) return name;
    // The name is longer than `length` here, so it has at least `keep` characters and the
    // subtraction below cannot wrap.
    const std::size_t keep = static_cast<std::size_t>(length) + 1;
    return "..." + name.substr(name.size() - keep);
}

} // namespace korvo
