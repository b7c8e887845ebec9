#include "first_estimates.h"

#include "friction_without_peak.h"
#include "korvo_error.h"
#include "number_text.h"
#include "volumetric_strain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace korvo {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degrees = 180.0 / pi;

double ratio(const CurvePoint& point) {
    return point.s1 / point.s3;
}
double deviator(const CurvePoint& point) {
    return point.s1 - point.s3;
}
// Two of the three principal stresses are the cell pressure: the minor
// ones in compression, the major ones in extension.
double mean_effective(const CurvePoint& point) {
    return point.extension ? (2.0 * point.s1 + point.s3) / 3.0 : (point.s1 + 2.0 * point.s3) / 3.0;
}

// Mean of f over the rows i - half .. i + half that exist.
template <typename F>
double smoothed(const std::vector<CurvePoint>& curve, std::size_t i, std::size_t half, F f) {
    const std::size_t from = i > half ? i - half : 0;
    const std::size_t to = std::min(curve.size() - 1, i + half);
    double sum = 0.0;
    for (std::size_t k = from; k <= to; ++k) sum += f(curve[k]);
    return sum / static_cast<double>(to - from + 1);
}

// Least-squares straight line y = a + b x through the points added.
struct LineFit {
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    void add(double x, double y) {
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    double spread() const { return n * sxx - sx * sx; }
    double slope() const { return (n * sxy - sx * sy) / spread(); }
    double intercept() const { return (sy - slope() * sx) / n; }
};

// Slope of the least-squares line of y over x for the rows whose axial
// strain lies in [from, to]; false with fewer than 3 rows or no spread.
template <typename F>
bool slope_over(const std::vector<CurvePoint>& curve, double from, double to, F y, double& slope) {
    LineFit fit;
    for (const CurvePoint& point : curve)
        if (point.e1 >= from && point.e1 <= to) fit.add(point.e1, y(point));
    if (fit.n < 3.0 || !(fit.spread() > 1e-12 * std::max(1.0, fit.sxx * fit.n))) return false;
    slope = fit.slope();
    return true;
}

double clamp(double value, double low, double high) {
    return std::max(low, std::min(high, value));
}

} // namespace

double friction_angle_of_ratio(double r) {
    return std::asin((r - 1.0) / (r + 1.0)) * degrees;
}

double dilatancy_angle_of_rate(double rate) {
    return std::asin(rate / (2.0 + rate)) * degrees;
}

std::vector<CurvePoint> measured_curve(const KorvoState& state) {
    std::vector<CurvePoint> curve;
    for (int row = 1; row <= state.maxData; ++row) {
        const auto& d = state.Data[static_cast<std::size_t>(row)];
        CurvePoint point;
        point.e1 = d[5];
        point.ev = d[volumetric_column];
        point.u = d[3];
        point.s1 = d[12] + d[11];
        point.s3 = d[12] - d[11];
        if (state.lab_test == LabTest::extension) {
            // In extension the cell pressure is the major principal stress
            // and the axial stress the minor one: in principal stresses and
            // the magnitude of the axial strain the test reads as a
            // compression test, and the friction angle read off it is the
            // angle mobilised in extension.
            point.e1 = -d[5] + 0.0;
            std::swap(point.s1, point.s3);
            point.extension = true;
        }
        curve.push_back(point);
    }
    return curve;
}

bool looks_undrained(const std::vector<CurvePoint>& curve) {
    if (curve.empty()) return false;
    double largest_ev = 0.0, largest_du = 0.0;
    for (const CurvePoint& point : curve) {
        largest_ev = std::max(largest_ev, std::fabs(point.ev));
        largest_du = std::max(largest_du, std::fabs(point.u - curve.front().u));
    }
    return largest_ev == 0.0 && largest_du > 0.01 * std::fabs(curve.front().s3);
}

bool measures_volume_change(const std::vector<CurvePoint>& curve) {
    for (const CurvePoint& point : curve)
        if (std::fabs(point.ev) >= volume_change_threshold) return true;
    return false;
}

FirstEstimates first_estimates(const std::vector<CurvePoint>& curve, bool undrained,
                               const std::string& source) {
    FirstEstimates est;
    est.undrained = undrained;
    est.rows = static_cast<int>(curve.size());
    if (curve.size() < 5) fail_file(source, "first estimates need at least 5 rows of measurements");
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (!(curve[i].s3 > 0.0))
            fail_file(source, "row " + std::to_string(i + 1) + " has an effective cell pressure s3' of " +
                                  shortest(curve[i].s3) + " kPa; the estimates need a compression above 0");
    const CurvePoint& first = curve.front();
    const CurvePoint& last = curve.back();
    est.confining = first.s3;
    est.final_strain = last.e1;
    const double strain_span = last.e1 - first.e1;
    if (!(strain_span > 0.0))
        fail_file(source, "the axial strain does not grow from the first row to the last");
    // Rows smoothed over about 0.5 % of the rows on either side.
    const std::size_t half = std::max<std::size_t>(1, curve.size() / 200);

    // Peak of the stress ratio and of the deviator.
    std::size_t peak = 0, q_peak = 0;
    double best_ratio = 0.0, best_q = -1e300;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const double r = smoothed(curve, i, half, ratio);
        if (r > best_ratio) best_ratio = r, peak = i;
        const double q = smoothed(curve, i, half, deviator);
        if (q > best_q) best_q = q, q_peak = i;
    }
    const double q0 = deviator(first);
    if (!(best_q - q0 > 0.0)) fail_file(source, "the deviator never rises above its first value");
    est.ratio_peak = best_ratio;
    est.phi_peak = friction_angle_of_ratio(best_ratio);
    est.strain_peak = curve[peak].e1;
    est.q_peak = best_q;
    est.strain_q_peak = curve[q_peak].e1;

    // The end: the mean ratio over the last 3 % of the strain (3 rows at least).
    double end_sum = 0.0;
    int end_rows = 0;
    for (std::size_t k = curve.size(); k-- > 0;) {
        if (end_rows >= 3 && curve[k].e1 < last.e1 - 0.03 * strain_span) break;
        end_sum += ratio(curve[k]);
        ++end_rows;
    }
    const double end_ratio = end_sum / end_rows;
    est.phi_end = friction_angle_of_ratio(end_ratio);
    est.has_peak = est.phi_peak - est.phi_end >= 1.0;

    // Where the curve levels off.
    est.strain_level = last.e1;
    if (est.has_peak) {
        const double level = end_ratio + 0.1 * (best_ratio - end_ratio);
        for (std::size_t i = peak; i < curve.size(); ++i)
            if (smoothed(curve, i, half, ratio) <= level) {
                est.strain_level = curve[i].e1;
                break;
            }
    } else {
        const double start = ratio(first);
        const double level = start + 0.95 * (best_ratio - start);
        for (std::size_t i = 0; i < curve.size(); ++i)
            if (smoothed(curve, i, half, ratio) >= level) {
                est.strain_level = curve[i].e1;
                break;
            }
    }

    // The rise the stiffness is read from: to the largest deviator, or to a
    // first peak that the deviator falls from by 5 % before it climbs to its
    // largest value much later (the stiffness then acts before the first
    // peak; after the dip the curve follows the dilatancy).
    std::size_t stiffness_peak = q_peak;
    double stiffness_q = best_q;
    {
        std::size_t top = 0;
        double top_q = -1e300;
        for (std::size_t i = 0; i < q_peak; ++i) {
            const double q = smoothed(curve, i, half, deviator);
            if (q > top_q) top_q = q, top = i;
            if (top_q - q0 > 0.0 && q - q0 < 0.95 * (top_q - q0)) {
                stiffness_peak = top;
                stiffness_q = top_q;
                est.stiffness_from_first_peak = true;
                est.q_first_peak = top_q;
                est.strain_first_peak = curve[top].e1;
                break;
            }
        }
    }
    // Secant modulus to half the peak deviator, strain interpolated between rows.
    const double half_q = q0 + (stiffness_q - q0) / 2.0;
    for (std::size_t i = 1; i <= stiffness_peak; ++i) {
        const double qa = deviator(curve[i - 1]), qb = deviator(curve[i]);
        if (qb >= half_q && qa < half_q) {
            const double e = curve[i - 1].e1 + (curve[i].e1 - curve[i - 1].e1) * (half_q - qa) / (qb - qa);
            if (e - first.e1 > 0.0) est.e50 = (half_q - q0) / ((e - first.e1) / 100.0) / 1000.0;
            break;
        }
    }
    // Initial tangent: eps/q = a + b eps over 5 %..70 % of the peak, Ei = 1/a.
    {
        LineFit fit;
        for (std::size_t i = 0; i <= stiffness_peak; ++i) {
            const double q = deviator(curve[i]) - q0, e = (curve[i].e1 - first.e1) / 100.0;
            if (q < 0.05 * (stiffness_q - q0) || q > 0.7 * (stiffness_q - q0) || !(e > 0.0)) continue;
            fit.add(e, e / q);
        }
        if (fit.n >= 3.0 && fit.spread() > 0.0) {
            const double a = fit.intercept();
            if (a > 0.0) est.e_initial = 1.0 / a / 1000.0;
        }
        if (!(est.e_initial > 0.0)) est.e_initial = est.e50;
    }

    // Plastic axial strain: the elastic part q / Ei taken off.
    auto plastic_at = [&](double strain) {
        std::size_t i = 0;
        while (i + 1 < curve.size() && curve[i].e1 < strain) ++i;
        const double elastic = (smoothed(curve, i, half, deviator) - q0) / (est.e_initial * 1000.0) * 100.0;
        return std::max(0.3 * (strain - first.e1), strain - first.e1 - elastic);
    };
    est.plastic_peak = plastic_at(est.has_peak ? est.strain_peak : est.strain_level);
    est.plastic_level = plastic_at(est.strain_level);

    // Dilatancy rate: slopes of eps_v over windows of a twentieth of the
    // strain (0.5 % at least), at every row.
    if (!undrained) {
        const double window = std::max(0.5, strain_span / 20.0);
        auto negative_ev = [](const CurvePoint& point) { return -point.ev; };
        double best_rate = -1e300;
        for (std::size_t i = 0; i < curve.size(); ++i) {
            double slope = 0.0;
            if (!slope_over(curve, curve[i].e1 - window / 2.0, curve[i].e1 + window / 2.0, negative_ev,
                            slope))
                continue;
            if (slope > best_rate) best_rate = slope, est.strain_dilatancy = curve[i].e1;
        }
        est.dilatancy_max = best_rate > -1e300 ? best_rate : 0.0;
        double end_slope = 0.0;
        if (slope_over(curve, last.e1 - 0.1 * strain_span, last.e1, negative_ev, end_slope))
            est.dilatancy_end = end_slope;
        est.psi_max = dilatancy_angle_of_rate(std::max(est.dilatancy_max, -1.0 + 1e-9));
        est.psi_end = dilatancy_angle_of_rate(std::max(est.dilatancy_end, -1.0 + 1e-9));
    } else {
        // The effective stress path: phase transformation at the smallest p'.
        std::size_t lowest = 0;
        double lowest_p = 1e300;
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const double p = smoothed(curve, i, half, mean_effective);
            if (p < lowest_p) lowest_p = p, lowest = i;
        }
        // The path turns when p' grows again by 2 % of the start after the
        // smallest value; a path falling to the end never turns.
        est.has_phase_transformation = false;
        for (std::size_t i = lowest; i < curve.size(); ++i)
            if (smoothed(curve, i, half, mean_effective) > lowest_p + 0.02 * mean_effective(first)) {
                est.has_phase_transformation = lowest > 0;
                break;
            }
        est.pt_strain = curve[lowest].e1;
        est.pt_p = lowest_p;
        est.pt_q = smoothed(curve, lowest, half, deviator);
        est.pt_phi = friction_angle_of_ratio(smoothed(curve, lowest, half, ratio));
        est.end_p = mean_effective(last);
        est.end_q = deviator(last);
        est.u_excess_max = est.u_excess_min = 0.0;
        for (const CurvePoint& point : curve) {
            est.u_excess_max = std::max(est.u_excess_max, point.u - first.u);
            est.u_excess_min = std::min(est.u_excess_min, point.u - first.u);
        }
    }
    return est;
}

std::string estimates_table(const FirstEstimates& e, const std::string& name) {
    auto row = [](const std::string& what, const std::string& value, const std::string& unit) {
        std::string line = "  " + what;
        line.resize(std::max<std::size_t>(line.size() + 1, 46), ' ');
        std::string number = value;
        if (number.size() < 10) number.insert(0, 10 - number.size(), ' ');
        return line + number + (unit.empty() ? "" : " " + unit) + "\n";
    };
    std::string t = "First estimates of " + name + " (" + (e.undrained ? "undrained" : "drained") + ", " +
                    std::to_string(e.rows) + " rows, s3' " + fixed(e.confining, 1) + " kPa, to " +
                    fixed(e.final_strain, 2) + " % axial strain)\n";
    t += row("phi' at the largest s1'/s3'", fixed(e.phi_peak, 2), "deg");
    t += row("largest s1'/s3'", fixed(e.ratio_peak, 3), "");
    t += row("axial strain there", fixed(e.strain_peak, 2), "%");
    t += row("phi' at the end", fixed(e.phi_end, 2), "deg");
    t += row(e.has_peak ? "strain where the curve levels off" : "strain at 95 % of the rise (no peak)",
             fixed(e.strain_level, 2), "%");
    t += row("plastic axial strain at the peak", fixed(e.plastic_peak, 2), "%");
    t += row("plastic axial strain where it levels", fixed(e.plastic_level, 2), "%");
    t += row("largest deviator q", fixed(e.q_peak, 1), "kPa");
    t += row("axial strain there", fixed(e.strain_q_peak, 2), "%");
    if (e.stiffness_from_first_peak) {
        t += row("first peak of q (falls by 5 % after it)", fixed(e.q_first_peak, 1), "kPa");
        t += row("axial strain there", fixed(e.strain_first_peak, 2), "%");
    }
    const char* peak_name = e.stiffness_from_first_peak ? "first peak" : "peak";
    t += row(std::string(e.undrained ? "E50 (undrained secant to half the " : "E50 (secant to half the ") +
                 peak_name + ")",
             fixed(e.e50, 2), "MPa");
    t += row("initial tangent (hyperbola)", fixed(e.e_initial, 2), "MPa");
    if (!e.undrained) {
        t += row("largest dilatancy rate -dev/de1", fixed(e.dilatancy_max, 3), "");
        t += row("axial strain there", fixed(e.strain_dilatancy, 2), "%");
        t += row("dilatancy angle sin psi = d/(2+d)", fixed(e.psi_max, 2), "deg");
        t += row("dilatancy rate at the end", fixed(e.dilatancy_end, 3), "");
        t += row("dilatancy angle at the end", fixed(e.psi_end, 2), "deg");
    } else {
        if (e.has_phase_transformation) {
            t += row("phase transformation: axial strain", fixed(e.pt_strain, 2), "%");
            t += row("phase transformation: p'", fixed(e.pt_p, 1), "kPa");
            t += row("phase transformation: q", fixed(e.pt_q, 1), "kPa");
            t += row("phase transformation: phi'", fixed(e.pt_phi, 2), "deg");
        } else {
            t += "  no phase transformation: p' falls to the end\n";
        }
        t += row("end p'", fixed(e.end_p, 1), "kPa");
        t += row("end q", fixed(e.end_q, 1), "kPa");
        t += row("largest excess pore pressure", fixed(e.u_excess_max, 1), "kPa");
        t += row("smallest excess pore pressure", fixed(e.u_excess_min, 1), "kPa");
    }
    return t;
}

void ranges_from_estimates(const FirstEstimates& e, bool clay, ParameterRange (&r)[18]) {
    const double stiffness_low = std::max(1.0, 0.5 * std::min(e.e50, e.e_initial));
    const double stiffness_high = std::max(stiffness_low + 5.0, std::max(2.0 * e.e_initial, 3.0 * e.e50));
    // Friction: with a peak the two angles share the interval between the
    // measured ones, so that phip >= phir for every candidate; without one
    // phip is held at 0, the law that hardens towards phir and never passes
    // it (friction_without_peak.h), phir around the largest angle reached.
    double phip_low, phip_high, phir_low, phir_high;
    if (e.has_peak) {
        const double split = (e.phi_peak + e.phi_end) / 2.0;
        phip_low = split;
        phip_high = e.phi_peak + 5.0;
        phir_low = e.phi_end - 6.0;
        phir_high = split;
    } else {
        phip_low = e.phi_peak - 4.0;
        phip_high = e.phi_peak + 4.0;
        phir_low = e.phi_peak - 8.0;
        phir_high = e.phi_peak + 4.0;
    }
    // Undrained with a phase transformation: the path turns where the
    // dilatancy turns, and the dilatancy law turns between kf2 and kf3. The
    // friction reached by then (phip) lies near the angle at the turn, and
    // the friction keeps rising towards phir as the path climbs the failure
    // line; phir may lie above the largest measured angle when the test
    // ends before kf3.
    const bool turns = e.undrained && e.has_phase_transformation && e.pt_strain > 0.0;
    if (turns && !e.has_peak) phir_high = e.phi_peak + 8.0;
    // Hardening thresholds, in percent of the hardening parameter (the
    // accumulated plastic multiplier). With flow at the compression corner
    // it grows by sqrt(3) (3 - sin psi) / (3 (1 - sin psi)) times the plastic
    // axial strain, 1.7 to 2.1 times for psi 0 to 15 deg: the peak plateau
    // ends between 1.2 and 5 times the plastic strain at the measured peak,
    // the softening ends by 4 times the plastic levelling strain. (Letting
    // kf2 and kf3 meet halfway between the peak's end and the levelling,
    // 2.1 and 1.7 times their plastic strains, was tried on the dense sands:
    // it fitted a little closer but agreed across seeds no better.)
    // Undrained with no phase transformation, the test climbs the failure
    // line to its end and the friction keeps hardening: the thresholds scale
    // with the last strain (0.7, 1.8 and 5 times it), the ranges that held
    // the fits of real dense sand. The ranges are in order, so that the law
    // never jumps back.
    double k12, k23, k3_high;
    if (turns) {
        // The turn: hardening done by half its strain, the dilatancy
        // turning from there to twice its strain.
        k12 = std::max(0.1, 0.5 * e.pt_strain);
        k23 = std::max(k12 + 0.1, 2.0 * e.pt_strain);
        k3_high = std::max(k23 + 1.0, 5.0 * std::max(0.5, e.final_strain));
    } else if (e.undrained) {
        const double anchor = std::max(0.5, e.final_strain);
        k12 = 0.7 * anchor;
        k23 = 1.8 * anchor;
        k3_high = 5.0 * anchor;
    } else {
        const double peak_strain = std::max(0.5, e.plastic_peak);
        k12 = 1.2 * peak_strain;
        k23 = 5.0 * peak_strain;
        k3_high = std::max(k23 + 5.0, 4.0 * std::max(e.plastic_level, peak_strain));
    }
    // First yield: any mobilised angle up to just below the peak (dense
    // sand stays nearly elastic to high stress ratios).
    const double phi0_high = std::max(15.0, e.phi_peak - 1.0);
    double psif_low = 0.0, psif_high = 0.6, psir_low = 0.0, psir_high = 0.0;
    if (e.undrained) {
        // Undrained dense sand contracts first (u rises above q/3), which the
        // model follows only with a negative dilatancy early on.
        psif_low = turns ? -1.0 : -0.6;
        psif_high = 0.6;
        psir_low = -10.0;
        psir_high = turns ? 30.0 : 20.0;
    } else {
        const double factor = e.phi_peak > 0.0 ? std::max(0.0, e.psi_max) / e.phi_peak : 0.0;
        psif_high = clamp(2.0 * factor, 0.3, 1.0);
        psir_low = clamp(e.psi_end - 8.0, -10.0, -3.0);
        psir_high = clamp(e.psi_end + 5.0, 5.0, 30.0);
    }
    if (!e.has_peak) phip_low = phip_high = phip_without_peak;
    const ParameterRange sand[18] = {{"rho", 2.0, 2.0},
                                     {"E", stiffness_low, stiffness_high},
                                     {"nu", 0.1, 0.45},
                                     {"Kw", 0.0, 0.0},
                                     {"phi0", 5.0, phi0_high},
                                     {"c0", 1.0, 1.0},
                                     {"kf1", 0.05, k12},
                                     {"kf2", k12, k23},
                                     {"phip", phip_low, phip_high},
                                     {"kc1", 0.5, 0.5},
                                     {"kc2", 1.5, 1.5},
                                     {"cp", 1.0, 1.0},
                                     {"kf3", k23, k3_high},
                                     {"phir", phir_low, phir_high},
                                     {"kc3", 6.0, 6.0},
                                     {"cr", 1.0, 1.0},
                                     {"psif", psif_low, psif_high},
                                     {"psir", psir_low, psir_high}};
    for (int i = 0; i < 18; ++i) r[i] = sand[i];
    if (!e.has_peak) {
        // Without a peak kf1 is the strain scale of the hardening towards
        // phir, no threshold before kf2, and kf2 only starts the
        // dilatancy's turn: both may lie anywhere before kf3. And the
        // friction may start from any angle.
        r[6].max = k23;
        r[7].min = r[6].min;
        r[4].min = 1.0;
    }
    if (clay) {
        // Clay: a cohesion that hardens and softens with the friction, over
        // the same strains; little dilatancy.
        const double q = std::max(e.q_peak, 10.0);
        r[5] = {"c0", 0.0, std::max(10.0, 0.1 * q)};
        r[9] = {"kc1", k12 / 2.0, k12 / 2.0};
        r[10] = {"kc2", (k12 + k23) / 2.0, (k12 + k23) / 2.0};
        r[11] = {"cp", 0.0, std::max(40.0, 0.5 * q)};
        r[14] = {"kc3", (k23 + k3_high) / 2.0, (k23 + k3_high) / 2.0};
        r[15] = {"cr", 0.0, std::max(10.0, 0.25 * q)};
        r[4] = {"phi0", 2.0, std::max(8.0, std::min(20.0, e.phi_peak - 2.0))};
        if (!e.undrained) r[16] = {"psif", 0.0, clamp(2.0 * std::max(0.0, e.psi_max) / e.phi_peak, 0.1, 0.5)};
    }
    // Angles kept where the Mohr-Coulomb surface is defined.
    for (int i : {4, 8, 13}) {
        if (i == 8 && !e.has_peak) continue;
        r[i].min = std::max(1.0, r[i].min);
        r[i].max = std::min(60.0, r[i].max);
    }
    // Bounds rounded to the steps a user reads them in.
    auto round_to = [](ParameterRange& range, double per_unit) {
        range.min = std::round(range.min * per_unit) / per_unit;
        range.max = std::round(range.max * per_unit) / per_unit;
    };
    for (int i : {6, 7, 12, 16}) round_to(r[i], 100.0);
    for (int i : {1, 4, 8, 13, 17}) round_to(r[i], 10.0);
}

void series_ranges(const std::vector<FirstEstimates>& tests, bool clay, ParameterRange (&r)[18]) {
    ranges_from_estimates(tests.front(), clay, r);
    double lowest_confining = tests.front().confining;
    // One friction law for the series: a peak where any test shows one, its
    // range joined over the tests that show it.
    bool peak_seen = tests.front().has_peak;
    for (std::size_t t = 1; t < tests.size(); ++t) {
        ParameterRange other[18];
        ranges_from_estimates(tests[t], clay, other);
        for (int i = 0; i < 18; ++i) {
            if (i == 8) continue;
            r[i].min = std::min(r[i].min, other[i].min);
            r[i].max = std::max(r[i].max, other[i].max);
        }
        if (tests[t].has_peak) {
            r[8].min = peak_seen ? std::min(r[8].min, other[8].min) : other[8].min;
            r[8].max = peak_seen ? std::max(r[8].max, other[8].max) : other[8].max;
            peak_seen = true;
        }
        lowest_confining = std::min(lowest_confining, tests[t].confining);
    }
    // Joined ranges overlap; thresholds in order at the middle of the overlap.
    const double k12 = std::round((r[6].max + r[7].min) / 2.0 * 100) / 100;
    const double k23 = std::round((r[7].max + r[12].min) / 2.0 * 100) / 100;
    r[6].max = r[7].min = k12;
    r[7].max = r[12].min = k23;
    // Cohesions free: up to a third of the lowest cell pressure (a curved
    // envelope through the tests), the friction angles lowered by the part
    // of the strength a cohesion can carry.
    const double c_high = std::max(5.0, std::round(lowest_confining / 3.0));
    r[5] = {"c0", 0.0, std::max(r[5].max, c_high / 2.0)};
    r[11] = {"cp", 0.0, std::max(r[11].max, c_high)};
    r[15] = {"cr", 0.0, std::max(r[15].max, c_high)};
    // The cohesion law's thresholds held at the centres of the friction
    // law's: three more free values would slow the search more than they
    // add to the envelope.
    const double kc1 = std::round((r[6].min + r[6].max) * 50) / 100;
    const double kc2 = std::round((r[7].min + r[7].max) * 50) / 100;
    const double kc3 = std::round((r[12].min + r[12].max) * 50) / 100;
    r[9] = {"kc1", kc1, kc1};
    r[10] = {"kc2", kc2, kc2};
    r[14] = {"kc3", kc3, kc3};
    if (peak_seen) r[8].min = std::max(1.0, r[8].min - 5.0);
    r[13].min = std::max(1.0, r[13].min - 5.0);
}

int series_law_ranges(const std::vector<FirstEstimates>& tests, const std::vector<double>& void_ratios,
                      ParameterRange (&r)[max_parameters], std::string& summary) {
    // Off: m 0 (E constant), no state law.
    r[18] = {"m", 0.0, 0.0};
    r[19] = {"p_ref", 100.0, 100.0};
    r[20] = {"e0", 0.0, 0.0};
    r[21] = {"e_max", default_e_max, default_e_max};
    r[22] = {"e_min", default_e_min, default_e_min};
    r[23] = {"Q", 10.0, 10.0};
    r[24] = {"R", 1.0, 1.0};
    r[25] = {"a_phi", 0.0, 0.0};
    r[26] = {"a_psi", 0.0, 0.0};
    // The compression cap off.
    r[27] = {"E_oed", 0.0, 0.0};
    r[28] = {"K0nc", 0.0, 0.0};
    r[29] = {"p_p0", 0.0, 0.0};
    if (tests.empty()) return 18;
    double low = tests.front().confining, high = low;
    for (const FirstEstimates& t : tests)
        low = std::min(low, t.confining), high = std::max(high, t.confining);
    const bool pressures = low > 0.0 && high >= 1.5 * low;
    bool recorded = void_ratios.size() == tests.size();
    double e_low = 0.0, e_high = 0.0;
    for (std::size_t t = 0; t < void_ratios.size(); ++t) {
        const double e = void_ratios[t];
        recorded = recorded && e > 0.0;
        e_low = t == 0 ? e : std::min(e_low, e);
        e_high = t == 0 ? e : std::max(e_high, e);
    }
    const bool densities = recorded && e_high - e_low >= 0.02;
    char text[400];
    if (!pressures) {
        std::snprintf(
            text, sizeof text,
            "  m held at 0 (E constant): the cell pressures %.0f-%.0f kPa differ by less than half\n", low,
            high);
        summary += text;
    } else {
        r[18] = {"m", 0.0, 1.0};
        std::snprintf(
            text, sizeof text,
            "  m free 0-1 (E = E_ref (p'/p_ref)^m, E_ref at p_ref 100 kPa): the cell pressures span "
            "%.0f-%.0f kPa\n",
            low, high);
        summary += text;
    }
    if (!recorded) {
        summary += "  state law held off: not every measured file records its void ratio (import the "
                   "laboratory table with its void-ratio column)\n";
        return pressures ? 20 : 18;
    }
    if (!pressures && !densities) {
        summary += "  state law held off: one cell pressure and one void ratio cannot tell it from the "
                   "constant peak angle and dilatancy\n";
        return 18;
    }
    // Bolton's relative dilatancy index I_R = I_D (Q - ln p') - R with Q
    // about 10 and R 1 for quartz sands, and in triaxial compression phi_p -
    // phi_cv about 3 I_R; the peak dilatancy a little larger.
    r[20] = {"e0", 1.0, 1.0};
    r[23] = {"Q", 7.0, 16.0};
    r[25] = {"a_phi", 0.0, 6.0};
    r[26] = {"a_psi", 0.0, 10.0};
    const double phip = std::round((r[8].min + r[8].max) * 50) / 100;
    const double psif = std::round((r[16].min + r[16].max) * 50) / 100;
    r[8] = {"phip", phip, phip};
    r[16] = {"psif", psif, psif};
    std::snprintf(
        text, sizeof text,
        "  state law free (phi_p = phir + a_phi I_R, psi_p = a_psi I_R, I_R = I_D (Q - ln p') - R): void "
        "ratios %.3f-%.3f recorded; Q 7-16, a_phi 0-6, a_psi 0-10 free; R 1, e_max %.3f and e_min "
        "%.3f held (recalled for this sand: defaults, change them in the GA file); phip and psif held, "
        "the law replaces them\n",
        e_low, e_high, default_e_max, default_e_min);
    summary += text;
    return 27;
}

} // namespace korvo
