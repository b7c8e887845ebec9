// Helpers shared by the engine's tests: a scratch folder, parameter files
// built from a few settings, a heap-held engine state, and running the real
// dorn binary.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_state.h"

namespace dorn_test {

// A fresh folder under the system's temporary directory, removed afterwards.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string problem(const char* name = "t") const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Settings of a GA parameter file; every variable gets the same bounds and bits.
struct GaSettings {
    int variables = 3;
    double min = 0.0;
    double max = 10.0;
    int bits = 8;
    int random_bits = 2;
    int pop_size = 10;
    int coding = 0;
    double radius_factor = 0.25;
    int ga_counter_max = 40;
    int remove_failed = 1;
    double p_cross = 0.8;
    double p_mutation = 0.01;
    double f_multiple = 2.0;
    double gen_gap = 0.2;
    int selection = 2;
    int nx_points = 2;
    int strategy = 1;
    int di_period = 0;
    int telomer_length = 10;
    double alpha_share = 1.0;
    double sigma_share = 0.1;
};

// The text of a parameter file in the layout the engine and the coordinator read.
std::string ParameterFileText(const GaSettings& g, const char* line_end = "\n");

void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);
std::vector<std::string> ReadLines(const std::filesystem::path& path);

// Every regular file in the folder with its contents, for "nothing changed" checks.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir);

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs the dorn binary with the arguments, capturing standard output and error.
RunResult RunDorn(const std::vector<std::string>& args);

// Engine states are some 100 kB: tests keep them on the heap.
std::unique_ptr<dorn::EngineState> NewState();

} // namespace dorn_test
