// The coordinator's whole state: one object that every handler reads and
// writes, holding the measured curves, the last simulated curves, the
// candidate list, the solver-input template, the counters, the file names
// derived from the three files the user opens, the timer that drives the
// identification loop, and what the window shows (captions, indicator
// colours, enabled controls).
//
// Tables are indexed from 1 as the file formats count their rows and
// columns: Data[row][column] with row 1..maxData and column 1..15, so index 0
// of each dimension is unused. Nothing is ever stored beyond the stated
// capacities; inputs that would need more are refused with a message.
#pragma once

#include "lab_test.h"
#include "outline_volume.h"

#include <array>
#include <string>
#include <vector>

namespace korvo {

// Capacities of the tables.
constexpr int max_data_rows = 5000;                     // rows of the experimental file
constexpr int data_columns = 15;                        // reals per experimental row
constexpr int max_result_rows = 1000;                   // rows of one simulated triaxial table
constexpr int result_columns = 13;                      // derived quantities per simulated row
constexpr int max_candidates = 100;                     // candidates per phenotype file
constexpr int material_values = 18;                     // parameters on the solver's material line
constexpr std::size_t max_optional_material_values = 12; // values the line may carry after them
// Parameters a candidate can carry: the 18, then the optional values in their
// order on the material line (m, p_ref, e0, e_max, e_min, Q, R, a_phi, a_psi,
// then the compression cap's E_oed, K0nc, p_p0).
constexpr int max_parameters = material_values + static_cast<int>(max_optional_material_values);
constexpr int max_variables = max_parameters; // variables per candidate
constexpr int passive_lines = 20;             // template lines kept as text (1..5 and 7..21)
constexpr int passive_line_length = 255;
constexpr int max_monitored_nodes = 10;    // nodes the solver follows
constexpr int max_pairs = max_result_rows; // each simulated row has at most one partner

// Which step the loop's timer runs when it fires.
enum class TimerHandler {
    none,             // idle
    Init,             // start-up tick, 100 ms after the window appears
    WaitGADone,       // engine running: poll its status and phenotype files
    ButtonStartClick, // next step due: next candidate or next engine run
    WaitFEMDone,      // solver runs under way: poll the evaluator (evaluator.h)
};

// The timer as data. The window's QTimer follows it after every call into
// the logic: interval_ms, start/stop according to running, and on timeout it
// calls Korvo::OnTimer(), which dispatches to handler.
struct TimerState {
    TimerHandler handler = TimerHandler::Init;
    int interval_ms = 100;
    int tag = 0; // 0: solver run of the loop; 1: run of the best candidate
    bool running = true;
};

enum class IndicatorColour { black, red };

// Everything the main window displays that the logic changes. The initial
// texts are those the window shows before any file is opened.
struct WindowTexts {
    std::string LabelT1 = "Number of items: -";
    std::string LabelT2 = "Sample r/h: -/-";
    std::string GroupBox1 = " Triaxial: ";
    std::string LabelF1 = "Ver: -/ITR:-";
    std::string LabelF2 = "Monitor file name";
    std::string GroupBox2 = " FEM: ";
    std::string LabelG1 = "MAX:-/VAR:-";
    std::string LabelG2 = "Results file name";
    std::string GroupBox3 = " GA: ";
    std::string LabelTriaxFile = "-";
    std::string LabelFEMin = "-";
    std::string LabelDir = "Current Directory";
    std::string LabelFEMout = "-";
    std::string LabelFEMctr = "-";
    std::string LabelGAin = "-";
    std::string LabelGAout = "-";
    std::string LabelGActr = "-";
    std::string LabelObj = "0.0";
    std::string ButtonStart = "Start";
    std::string Panel1 = "Intervals: 200/1000 [ms]";
    IndicatorColour LabelGA = IndicatorColour::black;
    IndicatorColour LabelFEM = IndicatorColour::black;
    bool ButtonOpenTEnabled = true;
    bool ButtonOpenFEnabled = true;
    bool ButtonOpenGEnabled = true;
    bool TrackBar1Enabled = true;
    bool WarningVisible = false; // the "Still waiting for FEM..." window
};

// File names derived from the three opened files. Paths use '/'; every
// directory name ends with '/'.
struct FileNames {
    std::string FullProbName, ProbName, CurrentDir, BestFitName;
    std::string FullFEMname, FEMname, FEMOutName, FEMEndName, FEMCTRname, FEMLoadDisp, FEMMonName;
    std::string FullGAname, GAname, GACTRname, GAOutName, GADatName, GAnameDORN, BestName;
};

struct KorvoState {
    // Measured curves (experimental file).
    std::array<std::array<double, data_columns + 1>, max_data_rows + 1> Data{};
    int maxData = 0;
    double h = 0.0; // specimen height [mm]
    double r = 0.0; // specimen radius [mm]
    // Void ratio at the start of shearing that the measured file records
    // (line 1, "e0="); 0 when it records none.
    double MeasuredVoidRatio = 0.0;
    LabTest lab_test =
        LabTest::compression; // the kind of laboratory test, named on the measured file's first line
    // Axis maxima of the measured curves: [1] strain, [2] mean stress,
    // [5] deviator, [6] half deviator, [7] stress ratios, [8] pore pressure;
    // [3] and [4] stay 0 (the strain charts share max[1]).
    std::array<double, 9> max{};

    // Last simulated curves.
    std::array<std::array<double, result_columns + 1>, max_result_rows + 1> Results{};
    int maxResults = 0;
    int ITR = 0;
    double Objective = 0.0;
    // Volumetric strain [%] of each simulated row, filled only when the
    // objective scores it (batch option --volumetric, volumetric_strain.h).
    std::array<double, max_result_rows + 1> SimulatedVolumetric{};

    // Candidates of the current phenotype file: PHT[variable][candidate].
    std::array<std::array<double, max_candidates + 1>, max_variables + 1> PHT{};

    // Solver-input template: lines 1..5 and 7..21 as text, line 6 as numbers
    // (set number, then the 18 material parameters).
    std::array<std::string, passive_lines + 1> FEMPassiveData{};
    std::array<double, max_parameters + 2> FEMActiveData{};
    // How many values of FEMActiveData[2..] the current candidate sets: the 18,
    // or as many as the GA file frees and holds beyond them.
    int FEMActiveCount = material_values;
    // The values after the 18 on the template's material line (the solver's
    // optional stiffness and state laws), carried into every trial input.
    std::vector<double> FEMOptionalData;
    int ITRmax = 0;
    int MonitorNode = 0;           // first monitored node of the template
    std::vector<int> MonitorNodes; // every monitored node, the first included
    // The mesh's outer surface, whose volume change is the simulated
    // volumetric strain (outline_volume.h).
    SpecimenOutline Outline;

    // GA settings.
    int NVariabs = 0;
    int GACounterMax = 0;

    // Loop counters.
    int GACounter = 0;
    int FEMCounterMax = 0;
    int FEMCounter = 0;
    int FEMok = 0;
    int WaitCounter = 0;
    int Intval = 200;    // polling interval [ms], 50..500
    int Sleepval = 1000; // pause before reading a child's outputs [ms], 200..2000

    bool EffectiveAnalysis = false; // radio buttons: false = "Total parameters"
    // Also score the volumetric strain (measured column 4 against the first
    // monitored node's displacements); off in the window.
    bool VolumetricAnalysis = false;

    // The kind of test (test_kind.h): how its curves are scored; 0 the
    // triaxial test.
    int TestKind = 0;

    FileNames names;
    TimerState timer;
    WindowTexts ui;

    // Which files have been read successfully.
    bool ExpLoaded = false, FEMLoaded = false, GALoaded = false;
};

} // namespace korvo
