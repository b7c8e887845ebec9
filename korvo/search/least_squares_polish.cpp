#include "least_squares_polish.h"

#include <ceres/ceres.h>
#include <ceres/covariance.h>
#include <ceres/manifold.h>
#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace korvo {

namespace {

// A point as the simulator sees it: every value as a whole number of
// resolutions.
using PointKey = std::vector<long long>;

struct Linearisation {
    PointResiduals point;
    std::vector<double> flat;     // the residuals, block after block
    std::vector<double> jacobian; // m x p, row-major, per unit of each search range
    bool has_jacobian = false;
};

// The simulations made so far, shared by the residual blocks of all tests:
// the first block asked at a point runs that point (and, for a Jacobian, its
// p neighbours) in one call; the other blocks read the result.
class SimulatedPoints {
  public:
    SimulatedPoints(const std::vector<PolishParameter>& parameters, const PointEvaluator& evaluate,
                    const PolishSettings& settings)
        : parameters_(parameters), evaluate_(evaluate), settings_(settings) {
        const double res = settings_.resolution;
        for (const PolishParameter& p : parameters_) {
            lowest_.push_back(std::ceil(p.lower / res - 1e-9) * res);
            highest_.push_back(std::floor(p.upper / res + 1e-9) * res);
            const double range = p.upper - p.lower;
            steps_.push_back(std::max(settings_.step_share * range, settings_.step_resolutions * res));
        }
    }

    std::size_t size() const { return parameters_.size(); }
    double range(std::size_t i) const { return parameters_[i].upper - parameters_[i].lower; }

    // The rounded value of parameter i at u (its share of the search range).
    double value_of(std::size_t i, double u) const {
        const double v = parameters_[i].lower + u * range(i);
        const double res = settings_.resolution;
        return std::clamp(std::round(v / res) * res, lowest_[i], highest_[i]);
    }
    double share_of(std::size_t i, double value) const { return (value - parameters_[i].lower) / range(i); }

    std::vector<double> values_at(const double* u) const {
        std::vector<double> values(size());
        for (std::size_t i = 0; i < size(); ++i) values[i] = value_of(i, u[i]);
        return values;
    }

    PointKey key_of(const std::vector<double>& values) const {
        PointKey key;
        for (double v : values) key.push_back(std::llround(v / settings_.resolution));
        return key;
    }

    // The residuals (and on request the Jacobian) at u; nullptr when the
    // simulation failed or the cap on points leaves no room for it.
    const Linearisation* at(const double* u, bool with_jacobian) {
        const std::vector<double> base = values_at(u);
        const PointKey key = key_of(base);
        auto found = cache_.find(key);
        const bool known = found != cache_.end();
        if (known && !found->second.point.ok) return nullptr;
        if (known && (!with_jacobian || found->second.has_jacobian)) return &found->second;

        std::vector<std::vector<double>> points;
        if (!known) points.push_back(base);
        std::vector<double> moved_by; // per parameter, in units of its range
        if (with_jacobian) {
            for (std::size_t i = 0; i < size(); ++i) {
                std::vector<double> moved = base;
                // Forward, or backward where the upper bound is too near.
                double v = base[i] + steps_[i];
                if (v > highest_[i] + 1e-12) v = base[i] - steps_[i];
                if (v < lowest_[i] - 1e-12)
                    v = highest_[i] - base[i] >= base[i] - lowest_[i] ? highest_[i] : lowest_[i];
                moved[i] = std::round(v / settings_.resolution) * settings_.resolution;
                moved_by.push_back((moved[i] - base[i]) / range(i));
                points.push_back(moved);
            }
        }
        if (points_ + static_cast<int>(points.size()) > settings_.max_points) return nullptr;
        const std::vector<PointResiduals> results = evaluate_(points);
        points_ += static_cast<int>(points.size());
        for (std::size_t k = 0; k < points.size() && k < results.size(); ++k) remember(points[k], results[k]);

        Linearisation& entry = cache_[key];
        if (!entry.point.ok) return nullptr;
        if (!with_jacobian) return &entry;
        const std::size_t m = entry.flat.size(), p = size();
        std::vector<std::vector<double>> neighbours(points.end() - static_cast<std::ptrdiff_t>(p), points.end());
        // A difference point whose run failed (a dilatancy that turns within
        // a fraction of a percent of strain can stop the solver on one side
        // of a value and not the other) is taken from the other side; where
        // neither side runs, the column is 0: that value is held for the step
        // instead of the whole polish giving up.
        std::vector<std::vector<double>> other_side;
        std::vector<std::size_t> retried;
        for (std::size_t i = 0; i < p; ++i) {
            if (cache_[key_of(neighbours[i])].point.ok) continue;
            std::vector<double> moved = base;
            const double v = base[i] - (neighbours[i][i] - base[i]);
            moved[i] = std::round(v / settings_.resolution) * settings_.resolution;
            if (v < lowest_[i] - 1e-12 || v > highest_[i] + 1e-12 || moved[i] == base[i]) {
                moved_by[i] = 0.0;
                continue;
            }
            other_side.push_back(moved);
            retried.push_back(i);
        }
        if (!other_side.empty()) {
            if (points_ + static_cast<int>(other_side.size()) > settings_.max_points) return nullptr;
            const std::vector<PointResiduals> again = evaluate_(other_side);
            points_ += static_cast<int>(other_side.size());
            for (std::size_t k = 0; k < other_side.size() && k < again.size(); ++k)
                remember(other_side[k], again[k]);
            for (std::size_t k = 0; k < retried.size(); ++k) {
                const std::size_t i = retried[k];
                neighbours[i] = other_side[k];
                moved_by[i] = (other_side[k][i] - base[i]) / range(i);
            }
        }
        Linearisation& centre = cache_[key];
        std::vector<double> jacobian(m * p, 0.0);
        for (std::size_t i = 0; i < p; ++i) {
            const Linearisation& neighbour = cache_[key_of(neighbours[i])];
            if (!neighbour.point.ok || moved_by[i] == 0.0) continue;
            for (std::size_t r = 0; r < m; ++r)
                jacobian[r * p + i] = (neighbour.flat[r] - centre.flat[r]) / moved_by[i];
        }
        centre.jacobian = std::move(jacobian);
        centre.has_jacobian = true;
        return &centre;
    }

    bool on_lower(std::size_t i, double value) const {
        return value <= lowest_[i] + 0.5 * settings_.resolution;
    }
    bool on_upper(std::size_t i, double value) const {
        return value >= highest_[i] - 0.5 * settings_.resolution;
    }

    int points() const { return points_; }
    const std::vector<std::size_t>& block_sizes() const { return block_sizes_; }
    bool room_for_iteration() const { return points_ + static_cast<int>(size()) + 1 <= settings_.max_points; }

    // The point of least cost met so far (nullptr: none ran).
    const std::pair<const PointKey, Linearisation>* best() const {
        const std::pair<const PointKey, Linearisation>* best = nullptr;
        double least = 0.0;
        for (const auto& entry : cache_) {
            if (!entry.second.point.ok) continue;
            double cost = 0.0;
            for (double r : entry.second.flat) cost += 0.5 * r * r;
            if (best == nullptr || cost < least) {
                best = &entry;
                least = cost;
            }
        }
        return best;
    }

  private:
    void remember(const std::vector<double>& values, const PointResiduals& result) {
        Linearisation& entry = cache_[key_of(values)];
        entry.point = result;
        entry.flat.clear();
        if (!result.ok) return;
        std::vector<std::size_t> sizes;
        for (const std::vector<double>& block : result.blocks) {
            sizes.push_back(block.size());
            entry.flat.insert(entry.flat.end(), block.begin(), block.end());
        }
        // Every point must pair the same points of every test as the first.
        if (block_sizes_.empty()) block_sizes_ = sizes;
        bool finite = true;
        for (double r : entry.flat) finite = finite && std::isfinite(r);
        if (sizes != block_sizes_ || !finite) {
            entry.point.ok = false;
            entry.flat.clear();
        }
    }

    const std::vector<PolishParameter>& parameters_;
    const PointEvaluator& evaluate_;
    const PolishSettings& settings_;
    std::vector<double> lowest_, highest_, steps_;
    std::map<PointKey, Linearisation> cache_;
    std::vector<std::size_t> block_sizes_;
    int points_ = 0;
};

// The weighted differences of one test: the residual block of that test.
// It knows the test's share of the simulations and nothing of the minimiser.
class TestResidualBlock : public ceres::CostFunction {
  public:
    TestResidualBlock(SimulatedPoints& points, std::size_t test) : points_(points) {
        offset_ = 0;
        for (std::size_t t = 0; t < test; ++t) offset_ += points.block_sizes()[t];
        set_num_residuals(static_cast<int>(points.block_sizes()[test]));
        mutable_parameter_block_sizes()->push_back(static_cast<int>(points.size()));
    }

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        const bool with_jacobian = jacobians != nullptr && jacobians[0] != nullptr;
        const Linearisation* at = points_.at(parameters[0], with_jacobian);
        if (at == nullptr) return false;
        const std::size_t m = static_cast<std::size_t>(num_residuals()), p = points_.size();
        for (std::size_t r = 0; r < m; ++r) residuals[r] = at->flat[offset_ + r];
        if (with_jacobian)
            for (std::size_t r = 0; r < m; ++r)
                for (std::size_t c = 0; c < p; ++c)
                    jacobians[0][r * p + c] = at->jacobian[(offset_ + r) * p + c];
        return true;
    }

  private:
    SimulatedPoints& points_;
    std::size_t offset_ = 0;
};

// Progress after every iteration, and the end of the refinement when the cap
// on points leaves no room for another Jacobian and trial step.
class ProgressCallback : public ceres::IterationCallback {
  public:
    ProgressCallback(const SimulatedPoints& points,
                     const std::function<void(const PolishProgress&)>& progress)
        : points_(points), progress_(progress) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
        if (progress_) {
            PolishProgress p;
            p.iteration = summary.iteration;
            p.cost = summary.cost;
            p.points = points_.points();
            p.step_accepted = summary.step_is_successful;
            progress_(p);
        }
        return points_.room_for_iteration() ? ceres::SOLVER_CONTINUE : ceres::SOLVER_TERMINATE_SUCCESSFULLY;
    }

  private:
    const SimulatedPoints& points_;
    const std::function<void(const PolishProgress&)>& progress_;
};

} // namespace

namespace {

// The solver library reports through its logging library, on the user's
// terminal ("WARNING: Logging before InitGoogleLogging() ... Error:
// Covariance matrix is near rank deficient"). Everything it can say is in
// its return values and its summary, which this program reads and says in
// its own words where it matters: the log below a fatal error is kept off
// the terminal.
void quiet_library_log() {
    static std::once_flag once;
    std::call_once(once, [] { FLAGS_minloglevel = google::GLOG_FATAL; });
}

} // namespace

PolishResult polish_least_squares(const std::vector<PolishParameter>& parameters,
                                  const PointEvaluator& evaluate, const PolishSettings& settings,
                                  const std::function<void(const PolishProgress&)>& progress) {
    quiet_library_log();
    PolishResult result;
    const std::size_t p = parameters.size();
    for (const PolishParameter& parameter : parameters) result.values.push_back(parameter.start);
    if (p == 0) return result;
    for (const PolishParameter& parameter : parameters)
        if (!(parameter.upper > parameter.lower)) return result;

    SimulatedPoints points(parameters, evaluate, settings);
    std::vector<double> u(p);
    for (std::size_t i = 0; i < p; ++i)
        u[i] = std::clamp(points.share_of(i, points.value_of(i, points.share_of(i, parameters[i].start))),
                          0.0, 1.0);
    // The start fixes the size of every test's block.
    const Linearisation* start = points.at(u.data(), true);
    if (start == nullptr) {
        result.points = points.points();
        result.termination = "the start point could not be simulated";
        return result;
    }
    result.ran = true;
    for (double r : start->flat) result.start_cost += 0.5 * r * r;

    ceres::Problem::Options problem_options;
    ceres::Problem problem(problem_options);
    for (std::size_t t = 0; t < points.block_sizes().size(); ++t) {
        if (points.block_sizes()[t] == 0) continue;
        problem.AddResidualBlock(new TestResidualBlock(points, t), nullptr, u.data());
    }
    for (std::size_t i = 0; i < p; ++i) {
        problem.SetParameterLowerBound(u.data(), static_cast<int>(i), 0.0);
        problem.SetParameterUpperBound(u.data(), static_cast<int>(i), 1.0);
    }

    // The minimiser's options, all here.
    ceres::Solver::Options options;
    options.minimizer_type = ceres::TRUST_REGION;
    options.trust_region_strategy_type = settings.dogleg ? ceres::DOGLEG : ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::DENSE_QR;
    options.max_num_iterations = settings.max_iterations;
    options.function_tolerance = settings.function_tolerance;
    options.gradient_tolerance = 1e-12;
    // A step smaller than the simulator's resolution changes nothing.
    double smallest_share = 1.0;
    for (std::size_t i = 0; i < p; ++i)
        smallest_share = std::min(smallest_share, settings.resolution / points.range(i));
    options.parameter_tolerance = smallest_share;
    options.logging_type = ceres::SILENT;
    options.minimizer_progress_to_stdout = false;
    options.num_threads = 1; // the simulations already run side by side
    ProgressCallback callback(points, progress);
    options.callbacks.push_back(&callback);

    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    result.iterations = static_cast<int>(summary.iterations.size());
    result.termination = summary.message;

    // A trust-region step projected onto the bounds can stall beside a bound
    // that holds one parameter while the others still have to move. The
    // parameters that sit on a bound and are pulled beyond it are then held
    // there, and the others are solved for once more.
    for (int round = 0; round < 2 && points.room_for_iteration(); ++round) {
        const auto* at = points.best();
        if (at == nullptr) break;
        for (std::size_t i = 0; i < p; ++i)
            u[i] = points.share_of(i, static_cast<double>(at->first[i]) * settings.resolution);
        // The best point may be a difference point: its Jacobian is made.
        const Linearisation* there = points.at(u.data(), true);
        if (there == nullptr) break;
        const std::vector<double>& r = there->flat;
        const std::vector<double>& jacobian = there->jacobian;
        std::vector<int> held;
        for (std::size_t i = 0; i < p; ++i) {
            double gradient = 0.0;
            for (std::size_t k = 0; k < r.size(); ++k) gradient += jacobian[k * p + i] * r[k];
            const double value = static_cast<double>(at->first[i]) * settings.resolution;
            if ((points.on_lower(i, value) && gradient > 0.0) ||
                (points.on_upper(i, value) && gradient < 0.0))
                held.push_back(static_cast<int>(i));
        }
        if (held.empty() || held.size() == p) break;
        problem.SetManifold(u.data(), new ceres::SubsetManifold(static_cast<int>(p), held));
        ceres::Solve(options, &problem, &summary);
        result.iterations += static_cast<int>(summary.iterations.size());
        result.termination = summary.message + " (" + std::to_string(held.size()) + " held on a bound)";
    }

    // The best point simulated: what the minimiser accepted last, or a
    // difference point that happened to fit better.
    const auto* best = points.best();
    result.values.clear();
    for (std::size_t i = 0; i < p; ++i)
        result.values.push_back(static_cast<double>(best->first[i]) * settings.resolution);
    result.residuals = best->second.flat;
    result.cost = 0.0;
    for (double r : result.residuals) result.cost += 0.5 * r * r;

    // Covariance at the best point, asked of the library. Its Jacobian is
    // usually there already; when it is not (the cap was reached there), no
    // more simulations are made for it and there is no covariance.
    for (std::size_t i = 0; i < p; ++i) u[i] = points.share_of(i, result.values[i]);
    const std::size_t m = result.residuals.size();
    if (m > p && best->second.has_jacobian) {
        ceres::Covariance::Options covariance_options;
        covariance_options.algorithm_type = ceres::DENSE_SVD;
        covariance_options.num_threads = 1;
        ceres::Covariance covariance(covariance_options);
        std::vector<std::pair<const double*, const double*>> blocks = {{u.data(), u.data()}};
        std::vector<double> unit(p * p, 0.0);
        result.covariance_singular = true; // until the library gives it
        if (covariance.Compute(blocks, &problem) &&
            covariance.GetCovarianceBlock(u.data(), u.data(), unit.data())) {
            result.covariance_singular = false;
            const double variance = 2.0 * result.cost / static_cast<double>(m - p);
            result.covariance.assign(p * p, 0.0);
            for (std::size_t a = 0; a < p; ++a)
                for (std::size_t b = 0; b < p; ++b)
                    result.covariance[a * p + b] =
                        variance * unit[a * p + b] * points.range(a) * points.range(b);
        }
    }
    result.points = points.points();
    result.capped = !points.room_for_iteration();
    return result;
}

} // namespace korvo
