/*
 * Copies the curves, iteration count and status a served run left in its test's state into a
 * shared read-only record, and writes them back on a later hit. The map finds a run and the queue
 * remembers arrival order; both hold the same keys, so keep() and clear() change them together.
 */
#include "served_run_cache.h"

#include "number_text.h"

namespace korvo {

std::shared_ptr<const CachedRun> cached_run_of(const KorvoState& s, const ServedAnswer& answer,
                                               const std::string& read_error) {
    auto run = std::make_shared<CachedRun>();
    run->answer.status = answer.status;
    run->answer.message = answer.message;
    run->answer.has_results = answer.has_results;
    run->read_error = read_error;
    run->iterations = s.ITR;
    const auto rows = static_cast<std::size_t>(s.maxResults);
    // Row 0 of the state's arrays is unused, so row g + 1 there is element g here.
    run->results.assign(s.Results.begin() + 1, s.Results.begin() + 1 + static_cast<std::ptrdiff_t>(rows));
    if (s.VolumetricAnalysis)
        run->volumetric.assign(s.SimulatedVolumetric.begin() + 1,
                               s.SimulatedVolumetric.begin() + 1 + static_cast<std::ptrdiff_t>(rows));
    return run;
}

void restore_cached_run(KorvoState& s, const CachedRun& run) {
    s.ITR = run.iterations;
    // The arrays are not resized: they must already reach index results.size().
    s.maxResults = static_cast<int>(run.results.size());
    for (std::size_t g = 0; g < run.results.size(); ++g) s.Results[g + 1] = run.results[g];
    for (std::size_t g = 0; g < run.volumetric.size(); ++g) s.SimulatedVolumetric[g + 1] = run.volumetric[g];
}

std::string ServedRunCache::key(const std::vector<double>& line_values) {
    std::string text;
    for (std::size_t i = 0; i < line_values.size(); ++i) {
        // With three decimals 1.0001 and 1.0004 both print as 1.000 and share a key.
        text += fixed_width(line_values[i], 12, i < static_cast<std::size_t>(material_values) ? 3 : 6);
        text += ' ';
    }
    return text;
}

std::shared_ptr<const CachedRun> ServedRunCache::find(std::size_t test, const std::string& key) {
    const auto found = runs_.find(Key{test, key});
    if (found == runs_.end()) return nullptr;
    ++hits_;
    return found->second;
}

void ServedRunCache::keep(std::size_t test, const std::string& key, std::shared_ptr<const CachedRun> run) {
    if (capacity_ == 0 || run->answer.status == served_status_lost) return;
    Key k{test, key};
    // A repeated key would enter the queue twice and upset the eviction below.
    if (runs_.count(k) != 0) return;
    if (runs_.size() >= capacity_) {
        // A hit does not renew a run: with capacity 2, keeping A, B, C drops A even if just found.
        runs_.erase(order_.front());
        order_.pop_front();
    }
    runs_.emplace(k, std::move(run));
    order_.push_back(std::move(k));
}

void ServedRunCache::clear() {
    runs_.clear();
    order_.clear();
}

} // namespace korvo
