// The loop's files and tests: the three open buttons, the further tests of a
// series, the checks before a loop starts, and the track bars.
#include "korvo.h"

#include "engine_files.h"
#include "experimental_file.h"
#include "file_names.h"
#include "korvo_error.h"
#include "korvo_loop_parts.h"
#include "mesh_size.h"
#include "number_text.h"
#include "objective.h"
#include "series_tests.h"
#include "solver_template.h"
#include "volumetric_strain.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace korvo {

namespace {

// With ShrinkName, a 20-character name shows whole, while a 30-character one shows as "..." and
// its last 21 characters.
constexpr int caption_length = 20;
// A mesh and a measured specimen whose sizes differ by more than this share
// are not the same specimen.
constexpr double specimen_size_tolerance = 0.005;

// Joins a relative path to the working directory and drops a single leading "./": in /work,
// "./FEM/a" gives /work/FEM/a, while "../a" gives /work/../a, as nothing further is resolved. An
// empty path stays empty, and a relative one comes back as given when getcwd fails.
std::string absolute_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    std::string dir(cwd);
    // In the root directory getcwd gives "/", which must not get a second slash.
    if (dir.back() != '/') dir += '/';
    return dir + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

// Links, ".." and trailing slashes are resolved by realpath, which needs an existing directory.
// For one that does not exist, the spelling given is returned.
std::string canonical_dir(const std::string& dir) {
    char resolved[PATH_MAX];
    if (realpath(dir.c_str(), resolved) == nullptr) return dir;
    return resolved;
}

// Two spellings of one existing folder compare equal, even through a symbolic link. When a folder
// cannot be resolved, its plain text is compared, so a trailing slash then counts as a difference.
bool same_dir(const std::string& a, const std::string& b) {
    return canonical_dir(a) == canonical_dir(b);
}

} // namespace

// The names and LabelDir are set from the path before the file is read. After a failed read they
// name the refused file, while ExpLoaded and the button stay as they were, so another file can be
// chosen.
bool Korvo::ButtonOpenTClick(const std::string& chosen) {
    KorvoState& s = *state_;
    const std::string path = absolute_path(chosen);
    derive_experimental_names(s.names, path);
    // The FEM input may have been opened first. The names have just been derived anew, so the
    // monitor file's name is derived again from the node kept in the state.
    if (s.FEMLoaded) derive_monitor_name(s.names, s.MonitorNode);
    s.ui.LabelDir = s.names.CurrentDir;
    try {
        read_experimental_file(s, path);
    } catch (const KorvoError& error) {
        events_.message_box(MessageKind::error, error.what());
        events_.repaint();
        return false;
    }
    s.ExpLoaded = true;
    s.ui.LabelT1 = "Number of items: " + std::to_string(s.maxData);
    s.ui.LabelT2 = "Sample r/h: " + fixed_significant(s.r, 4, 2) + "/" + fixed_significant(s.h, 4, 2);
    s.ui.GroupBox1 = " Triaxial: " + s.names.ProbName + " ";
    s.ui.LabelTriaxFile = ShrinkName(s.names.FullProbName, caption_length);
    s.ui.ButtonOpenTEnabled = false;
    events_.repaint();
    events_.draw_experimental();
    return true;
}

// Works in two stages: the solver's names come from the path alone, but the monitor file's name
// needs the node number found in the template, so it can only follow a successful read.
bool Korvo::ButtonOpenFClick(const std::string& chosen) {
    KorvoState& s = *state_;
    const std::string path = absolute_path(chosen);
    derive_solver_names(s.names, path);
    TemplateRead read;
    try {
        read = read_solver_template(s, path);
    } catch (const KorvoError& error) {
        events_.message_box(MessageKind::error, error.what());
        events_.repaint();
        return false;
    }
    // The first monitored node's file is waited for. Further monitored nodes
    // serve only when they lie on the specimen's outer surface, whose volume
    // change they give; any other count is warned of.
    derive_monitor_name(s.names, read.monitor_node);
    find_specimen_outline(s);
    // A count of 0 comes here as well as 2 or more. Whichever box is shown, the opening goes on
    // and the handler returns true.
    if (read.monitor_count != 1 && !monitors_follow_outline(s)) {
        // The nodes are checked against the mesh's outer surface: a mesh
        // that cannot be read is the fault to name, not the count.
        const std::string mesh = directory_of(path) + s.names.FEMname + ".MSH.INP";
        std::vector<std::pair<double, double>> nodes;
        if (!loop_parts::file_exists(mesh))
            events_.message_box(MessageKind::error, mesh + ": the mesh of " + path +
                                                        " is missing (the solver cannot run without it)");
        else if (!read_mesh_nodes(mesh, nodes))
            events_.message_box(MessageKind::error,
                                mesh + ": the mesh of " + path +
                                    " cannot be read: it does not start with a node count of 1 to 1000 and "
                                    "the nodes' coordinates");
        else
            events_.message_box(MessageKind::error, "Node monitor <> 1!");
    }
    s.FEMLoaded = true;
    template_kept_ = false;
    s.ui.LabelF1 = "Ver:" + s.FEMPassiveData[1] + "/ITR:" + std::to_string(s.ITRmax);
    s.ui.LabelF2 = ShrinkName(s.names.FEMMonName, caption_length);
    s.ui.GroupBox2 = " FEM: " + s.names.FEMname + " ";
    s.ui.LabelFEMin = ShrinkName(s.names.FullFEMname, caption_length);
    s.ui.LabelFEMout = ShrinkName(s.names.FEMOutName, caption_length);
    s.ui.LabelFEMctr = ShrinkName(s.names.FEMCTRname, caption_length);
    s.ui.ButtonOpenFEnabled = false;
    events_.repaint();
    return true;
}

bool Korvo::ButtonOpenGClick(const std::string& chosen) {
    KorvoState& s = *state_;
    const std::string path = absolute_path(chosen);
    derive_engine_names(s.names, path);
    try {
        read_ga_settings(s, path);
    } catch (const KorvoError& error) {
        events_.message_box(MessageKind::error, error.what());
        events_.repaint();
        return false;
    }
    s.GALoaded = true;
    s.ui.LabelG1 = "ITR:" + std::to_string(s.GACounterMax) + "/VAR:" + std::to_string(s.NVariabs);
    s.ui.LabelG2 = ShrinkName(s.names.GAOutName, caption_length);
    s.ui.GroupBox3 = " GA: " + s.names.GAname + " ";
    s.ui.LabelGAin = ShrinkName(s.names.FullGAname, caption_length);
    s.ui.LabelGAout = ShrinkName(s.names.GAOutName, caption_length);
    s.ui.LabelGActr = ShrinkName(s.names.GACTRname, caption_length);
    s.ui.ButtonOpenGEnabled = false;
    events_.repaint();
    return true;
}

// Checks run from cheap to costly: no loop under way, first test complete, its peak deviator
// positive, then the new test is read and joined. A false return leaves the list of further tests
// unchanged.
bool Korvo::AddTest(const std::string& experimental_path, const std::string& solver_path) {
    KorvoState& s = *state_;
    if (busy()) {
        events_.press_ignored("Add test");
        return false;
    }
    if (!s.ExpLoaded || !s.FEMLoaded || !s.GALoaded) {
        events_.message_box(
            MessageKind::error,
            "Open the first test's experimental file, FEM input and GA parameter file first.");
        return false;
    }
    try {
        // Written as a negated comparison so that a NaN peak is refused along with zero and
        // negative ones.
        if (!(peak_deviator(s) > 0.0))
            fail_file(
                s.names.FullProbName,
                "no positive deviator (column 15): a test of a series is weighted by its peak deviator");
        // The first test's GA file is passed for the new test too, since one candidate's
        // parameters serve the whole series.
        SeriesTest test = load_series_test(absolute_path(experimental_path), absolute_path(solver_path),
                                           s.names.FullGAname, s.EffectiveAnalysis, s.VolumetricAnalysis);
        // These pointers own nothing and serve only the join_series call: the first test's state,
        // then the further tests in the order they were added.
        std::vector<const KorvoState*> earlier{state_.get()};
        for (const SeriesTest& other : further_) earlier.push_back(other.state.get());
        join_series(test, earlier);
        // Appended last, so that a KorvoError from loading or joining cannot leave a half-joined
        // test in the series.
        further_.push_back(std::move(test));
    } catch (const KorvoError& error) {
        events_.message_box(MessageKind::error, error.what());
        events_.repaint();
        return false;
    }
    events_.draw_experimental();
    events_.repaint();
    return true;
}

// References obtained from test_state(1) upwards must not be used after this, as the tests that
// own those states are destroyed.
void Korvo::RemoveFurtherTests() {
    if (busy()) {
        events_.press_ignored("Remove tests");
        return;
    }
    further_.clear();
    events_.draw_experimental();
    events_.repaint();
}

void Korvo::sync_series_settings() {
    // The analysis chosen for the first test holds for every test.
    for (SeriesTest& test : further_) {
        test.state->EffectiveAnalysis = state_->EffectiveAnalysis;
        // Unlike EffectiveAnalysis, this is not a plain copy: scores_volumetric also looks at the
        // test's own state, so the setting can differ between tests. Both values are copies, so a
        // later change to the first test's settings reaches the others only through another call.
        test.state->VolumetricAnalysis = scores_volumetric(*test.state, state_->VolumetricAnalysis);
    }
}

// Reports only the first obstacle found, in the order experimental file, FEM input, GA file, then
// the folders. With need_ga false, neither the GA file nor its folder is checked.
bool Korvo::ready_for_loop(bool need_ga) {
    const KorvoState& s = *state_;
    std::string missing;
    if (!s.ExpLoaded)
        missing = "the experimental file";
    else if (!s.FEMLoaded)
        missing = "the FEM input file";
    else if (need_ga && !s.GALoaded)
        missing = "the GA parameter file";
    if (!missing.empty()) {
        events_.message_box(MessageKind::error, "Open " + missing + " first.");
        return false;
    }
    // The children are started on <dir>/FEM/<name> and <dir>/GA/<name>, so
    // the opened files must be those.
    const std::string fem_dir = s.names.CurrentDir + "FEM/";
    // Folders are compared rather than path texts, so an input chosen through a link to FEM/ is
    // accepted.
    if (!same_dir(directory_of(s.names.FullFEMname), fem_dir)) {
        events_.message_box(MessageKind::error, s.names.FullFEMname + ": the FEM input must lie in " +
                                                    fem_dir + ", where the solver runs");
        return false;
    }
    const std::string ga_dir = s.names.CurrentDir + "GA/";
    if (need_ga && !same_dir(directory_of(s.names.FullGAname), ga_dir)) {
        events_.message_box(MessageKind::error, s.names.FullGAname + ": the GA file must lie in " + ga_dir +
                                                    ", where the engine runs");
        return false;
    }
    return true;
}

// True means go on. With the tolerance of 0.005, a measured 50.0 against 50.2 in the mesh (0.4 %)
// is within it, while 50.3 (0.6 %) is not.
bool Korvo::specimen_matches_mesh() {
    const KorvoState& s = *state_;
    const std::string mesh_path = directory_of(s.names.FullFEMname) + s.names.FEMname + ".MSH.INP";
    MeshSize mesh;
    // A mesh that cannot be read is refused by the solver in its own words.
    if (!read_mesh_size(mesh_path, mesh)) return true;
    const std::string text =
        specimen_size_mismatch(mesh, s.h, s.r, specimen_size_tolerance, mesh_path, s.names.FullProbName);
    // An empty text means that the sizes agree, and no question is asked. Otherwise the host's
    // answer decides.
    return text.empty() || events_.confirm_go_on(text);
}

void Korvo::TrackBarOnChange(int trackbar1_position, int trackbar2_position) {
    KorvoState& s = *state_;
    // Positions outside 1 to 10 are pulled to the nearer end, which keeps Intval within 50 to 500
    // and Sleepval within 200 to 2000, never 0. Positions 3 and 4 give "Intervals:150/800[ms]".
    auto clamp = [](int p) { return p < 1 ? 1 : (p > 10 ? 10 : p); };
    s.Intval = clamp(trackbar1_position) * 50;
    s.Sleepval = clamp(trackbar2_position) * 200;
    s.ui.Panel1 = "Intervals:" + std::to_string(s.Intval) + "/" + std::to_string(s.Sleepval) + "[ms]";
    events_.repaint();
}

} // namespace korvo
