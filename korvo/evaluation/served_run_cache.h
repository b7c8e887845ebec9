// The served runs of one identification, kept by test and parameter set.
//
// A solver server answers from the template it read when it started and the
// candidate's values as the trial input holds them ("%12.3f"): two candidates
// whose values print alike get the same answer to the bit. The engine lists
// each genotype once per generation, but a phenotype recurs across
// generations (the elite, a crossing that gives back a parent), and the polish
// meets points the search scored. A run kept here gives its test the
// simulated curves, iteration count and failure the server gave the first
// time, without a solver run or the reading of its texts.
//
// The store is bounded (the oldest run goes first) and emptied when the
// servers end, since a new server reads the template again.
#pragma once

#include "korvo_state.h"
#include "simulated_results.h"
#include "solver_server.h"

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvo {

struct CachedRun {
    ServedAnswer answer;            // status and message; the texts are not kept
    std::string read_error;         // why the answer's texts could not be read ("": they were)
    int iterations = 0;             // ITR
    std::vector<ResultRow> results; // Results[1..maxResults]
    std::vector<double> volumetric; // SimulatedVolumetric[1..maxResults], volumetric analyses
};

// What a served run left in its test's state, with its answer's status.
std::shared_ptr<const CachedRun> cached_run_of(const KorvoState& state, const ServedAnswer& answer,
                                               const std::string& read_error);
// Puts a kept run's curves back into its test's state.
void restore_cached_run(KorvoState& state, const CachedRun& run);

class ServedRunCache {
  public:
    explicit ServedRunCache(std::size_t capacity) : capacity_(capacity) {}

    // The values as the request to a server carries them (the 18 with three
    // decimals, the optional ones with six), so that two candidates share a
    // key exactly when the server would be sent the same line.
    static std::string key(const std::vector<double>& line_values);

    std::shared_ptr<const CachedRun> find(std::size_t test, const std::string& key);
    // Keeps a run; an answer lost with its server (status -100) is no
    // answer of the candidate and is not kept.
    void keep(std::size_t test, const std::string& key, std::shared_ptr<const CachedRun> run);
    void clear();

    std::size_t size() const { return runs_.size(); }
    std::size_t hits() const { return hits_; }

  private:
    using Key = std::pair<std::size_t, std::string>;
    std::size_t capacity_;
    std::map<Key, std::shared_ptr<const CachedRun>> runs_;
    std::deque<Key> order_; // oldest first
    std::size_t hits_ = 0;
};

} // namespace korvo
