// The solver's one process-wide model store.
//
// Every table has a fixed capacity chosen for the very small meshes with
// which a triaxial specimen is modelled (at most four elements); nothing is
// allocated during a run. Readers fill the tables, the solution procedures
// and element routines update them in place, the writers read them. Parts of
// the solver pass node, element and equation numbers, never pointers into
// the store.
//
// Units follow the input: lengths in metres, stresses in one stress unit
// (the modulus is entered in thousands of it), densities such that
// density x 9.81 is a unit weight. Gravity acts in -z. Tension is positive.
//
// Vectors of stress and strain are ordered (r, z, rz, theta):
// sigma = (sr, sz, trz, st), eps = (er, ez, grz, et) with engineering shear.
#pragma once

namespace kestrin {

// ---- capacities ---------------------------------------------------------
constexpr int max_nodes = 12;
// Two unknowns per node: node n owns equation 2n (radial) and 2n + 1 (axial).
// Sized for all 12 nodes that the mesh reader accepts.
constexpr int max_dofs = 2 * max_nodes;
constexpr int max_elements = 4;
constexpr int max_gauss_points = 9;
constexpr int max_constraints = 10;
constexpr int max_monitor_nodes = 10;
constexpr int max_path_segments = 16; // segments of a second stage's loading path
constexpr int max_material_sets = 50;
constexpr int max_bitmap_bytes = 200;
constexpr int max_element_nodes = 9;

// A constraint component whose magnitude is at least this is free.
constexpr double free_component = 20.0;

// ---- material record: the 18 values of the material line, then the optional ones
// Indices of the material record fields.
enum material_field : int {
    mat_rho = 0, // density; self weight per volume is rho * -9.81
    mat_E = 1,   // Young's modulus (input column x 1000)
    mat_nu = 2,  // Poisson's ratio
    mat_Kw = 3,  // pore-fluid stiffness, 0 = drained
    mat_kc1 = 4, // cohesion law thresholds of |kappa|
    mat_kc2 = 5,
    mat_kc3 = 6,
    mat_kf1 = 7, // friction and dilatancy law thresholds of |kappa|
    mat_kf2 = 8,
    mat_kf3 = 9,
    mat_c0 = 10, // cohesion: initial, peak, residual
    mat_cp = 11,
    mat_cr = 12,
    mat_phi0 = 13, // friction angle in degrees: initial, peak, residual
    mat_phip = 14,
    mat_phir = 15,
    mat_psif = 16, // dilatancy factor
    mat_psir = 17, // residual dilatancy angle in degrees
    // Optional values after the 18 (material/stiffness_law.h, material/state_law.h).
    mat_m = 18,    // stiffness exponent: E = E (p'/p_ref)^m; 0 = E constant
    mat_pref = 19, // reference mean effective stress of E (100 when the line stops before it)
    mat_e0 = 20,   // void ratio at the start of shearing; 0 = no state law
    mat_emax = 21, // largest and smallest void ratio of the sand
    mat_emin = 22,
    mat_Q = 23, // crushing term and offset of the relative dilatancy index
    mat_R = 24,
    mat_aphi = 25, // degrees of peak friction above the residual per unit index
    mat_apsi = 26, // degrees of peak dilatancy per unit index
    // The compression cap (material/compression_cap.h); 0 = no cap.
    mat_Eoed = 27, // tangent constrained modulus of normally consolidated loading at sigma1' = p_ref (input x 1000)
    mat_K0nc = 28, // sigma3'/sigma1' of normally consolidated oedometric loading; 0 = 1 - sin(phir)
    mat_pp0 = 29,  // preconsolidation pressure at the start; 0 = the point's first stress
    material_field_count = 30
};

// The values every material line carries; the optional ones follow them.
constexpr int material_line_values = 18;

struct material_record {
    double v[material_field_count];
    double operator[](int i) const { return v[i]; }
    double& operator[](int i) { return v[i]; }
};

// ---- element record -----------------------------------------------------
// Element kind codes.
constexpr int kind_T3 = 3;
constexpr int kind_Q4 = 4;
constexpr int kind_T6 = 6;
constexpr int kind_Q8 = 8;
constexpr int kind_Q9 = 9;

// Geometry of one Gauss point of an element, computed once when the element
// is defined by the mesh reader: the small-strain analysis never moves the
// nodes, so every stiffness, stress and internal-force evaluation of the run
// reuses it.
struct point_geometry {
    // Strain-displacement matrix, row-major 4 x 2n for the kind's n nodes
    // (row stride 2n), rows (eps_r, eps_z, gam_rz, eps_t).
    double B[4 * 2 * max_element_nodes];
    double det_J; // Jacobian determinant (with its sign)
    double r;     // radius of the point
    double z;     // axial position of the point
};

struct element_record {
    int type;                     // kind code
    int nodes[max_element_nodes]; // node numbers in the order of the mesh line
    int gp_plastic[max_gauss_points];
    material_record mat; // averaged / looked up and strength-reduced; rho is 0
    double gp_pore_pressure[max_gauss_points];
    double gp_yield_value[max_gauss_points];
    double gp_hardening[max_gauss_points];
    // hardening parameter at the start of the load step: every Newton-Raphson
    // iteration integrates the step's whole strain increment from it
    double gp_hardening_start[max_gauss_points];
    double gp_strain[max_gauss_points][4];
    double gp_stress[max_gauss_points][4];
    double gp_dstress[max_gauss_points][4];
    double gp_dstrain[max_gauss_points][4];
    double gp_vp_strain[max_gauss_points][4];
    double gp_vp_stress[max_gauss_points][4];
    double gp_flow[max_gauss_points][4];
    // the previous pseudo-time step of the increment at the point: its yield
    // value and the plastic multiplier Dt F it relaxed by (0: no flow)
    double gp_relaxed_yield[max_gauss_points];
    double gp_relaxed_multiplier[max_gauss_points];
    // effective stress where the point first flowed in the increment
    double gp_return_start[max_gauss_points][4];
    double gp_xy[max_gauss_points][2];
    point_geometry geometry[max_gauss_points]; // the kind's points; set by its Define role
    // A stiffness that follows the stress, in the viscoplastic procedure:
    // the point's E in the step's stiffness matrix, the strain (1 - E_s /
    // E_K)(deps - eps_vp) whose stress De_K x is what the point's stress falls
    // short of the matrix's, as far as the step's relaxation loads carry it, and whether the last
    // pseudo-time step changed that stress by more than CritLimit; the
    // point's E at the start of the step and the secant E of its last
    // stress update.
    double gp_matrix_modulus[max_gauss_points];
    double gp_step_modulus[max_gauss_points];
    double gp_step_secant[max_gauss_points];
    // the ratio E_s / E of the step's secant to its starting E, of the step
    // before the last (0: none yet)
    double gp_secant_share_before[max_gauss_points];
    // the E a step formed linear in the strain gives the point's stress
    double gp_linear_modulus[max_gauss_points];
    double gp_stiffness_mismatch[max_gauss_points][4];
    int gp_unbalanced[max_gauss_points];
    // The compression cap: preconsolidation pressure (compression positive;
    // 0 until the point's first increment sets it) now and at the start of
    // the step, the cap's yield value, and in the viscoplastic procedure its
    // flow direction and -dF/dlambda, the pressure's growth per unit flow.
    double gp_cap_pressure[max_gauss_points];
    double gp_cap_pressure_start[max_gauss_points];
    double gp_cap_yield[max_gauss_points];
    double gp_cap_flow[max_gauss_points][4];
    double gp_cap_hardening[max_gauss_points];
    // the viscoplastic rates of the cone's and the cap's multipliers (d lambda = Dt rate)
    double gp_cone_rate[max_gauss_points];
    double gp_cap_rate[max_gauss_points];
};

// ---- constraints --------------------------------------------------------
struct constraint_record {
    int node;
    double value_r; // |value| < 20.0 prescribes the component, else free
    double value_z;
};

// ---- run settings read from the main input -------------------------------
struct run_settings {
    int MatIdent;
    double dLoad;
    double LoadEnd;
    int AutoStep;
    double RedFactor;
    double ViolCrit;
    double CritLimit;
    double SStol;
    int SSmax;
    double ErrTol;
    int ITmax;
    double OverRelax;
    double CollapseErr;
    int DEPuse;
    int ViscoFlag;
    int VpStepOpt;
    double ConsStress;
    double PoreP0;
    int TriaxOut;
};

// ---- the store ------------------------------------------------------------
struct model_store {
    // nodes and unknowns
    double node_xy[max_nodes][2];
    int node_count;
    int dof_count;

    // elements
    element_record elements[max_elements];
    int element_count;
    int gauss_point_count;

    // material sets, indexed by set number and by bitmap pixel value;
    // material_defined marks the sets that the main input defines (the
    // others are all-zero records that no point of the mesh may fall on)
    material_record materials[max_material_sets];
    bool material_defined[max_material_sets];

    // constraints: mesh file first, then the second-stage file
    constraint_record constraints[max_constraints];
    int constraint_count;

    // The loading path of the second stage (from the loads file): segment i
    // runs up to the load factor path_end[i], and each of its steps applies
    // path_factor[i] times the step's loads and prescribed displacements
    // (-1 unloads what +1 loaded). Without segments every factor is 1.
    double path_end[max_path_segments];
    double path_factor[max_path_segments];
    int path_count;
    double step_factor; // the factor of the current step

    // monitored nodes; the first is the node of the triaxial table
    int monitor_nodes[max_monitor_nodes];
    int monitor_count;

    // bitmap material map: one palette index per pixel, bottom row first
    unsigned char bmp_pixels[max_bitmap_bytes];
    int bmp_width;
    int bmp_height;

    // global equations (row stride max_dofs; the leading dof_count block is used)
    double Km[max_dofs][max_dofs];
    double f_act[max_dofs];
    double f_tot[max_dofs];
    double f_step[max_dofs];
    double f_ext[max_dofs];
    // nodal forces of the initial stress: the cell pressure that holds the
    // consolidated specimen, applied on its outline through every stage
    double f_cons[max_dofs];
    double f_int[max_dofs];
    double f_pre[max_dofs];
    double f_prev[max_dofs];
    double u_act[max_dofs];
    double u_inc[max_dofs];
    double u_ela[max_dofs];
    double du[max_dofs];
    double du_ela[max_dofs];
    double du_prev[max_dofs];

    // solution-procedure scalars
    double Dt; // viscoplastic pseudo-time step
    // the increment's pseudo-time steps follow the points' measured response
    // and its flow takes the direction at the midpoint of each point's return;
    // cleared for the rest of the increment when a point's |F| grows
    bool vp_midpoint_flow;
    // A stiffness that follows the stress, in the viscoplastic procedure:
    // the inverse in Km stands for the matrix as formed times this factor
    // (the points' E there times it), and du_prescribed is the solution of
    // the formed matrix to the prescribed displacements alone, which the
    // factor leaves as it is.
    double matrix_modulus_scale;
    double du_prescribed[max_dofs];
    // the step's stresses are formed with the matrix's E (linear within the
    // step) while the law's secant is only checked against it
    bool law_linear_step;
    double load_factor; // lambda
    int increment_no;   // counted over the whole run
    int iteration_no;
    int total_iterations;
    int total_increments;
    int halvings;
    int last_ela_increment;
    double error_measure;
    int max_refinements;      // C1
    int max_drift_iterations; // C2
    int drift_iterations;
    // A yielding point whose consistency condition lost its root (a loading
    // increment with A + b De a <= 0): how often, and the first such state.
    int lost_roots;
    double lost_root_denominator;
    double lost_root_mean_stress;

    run_settings settings;

    // driver
    bool two_stage;
    bool lean_output; // a candidate's run: only the files the coordinator reads
    // a server's run: those files' texts kept in memory, no file written
    bool served_output;
};

// The one store of the process.
extern model_store model;

// Empties the store as at start-up: Km, f_act, du, f_int zeroed; constraints
// freed; counts zeroed; every element record reset. Materials, monitored
// nodes, bitmap and settings are left to their readers.
void reset_model();

void add_node(int i, double r, double z);
void add_nodal_force(int n, double fr, double fz);
void add_internal_force(int n, double fr, double fz);
// Appends a constraint record; returns false (and stores nothing) when the table is full.
bool add_constraint(int n, double vr, double vz);

void clear_Km();
void clear_f_act();
void clear_f_int();
void clear_du();

// Resets one element record: zero material, every Gauss-point slot zeroed,
// yield values -1.0.
void reset_element(int e);

constexpr double deg_to_rad(double x) {
    return x * 0.017453292519943295;
}
constexpr double rad_to_deg(double x) {
    return x * 57.29577951308232;
}

} // namespace kestrin
