// What an oedometer test cannot tell, and the values it is identified with.
//
// In the ring the effective stress ratio sigma3'/sigma1' stays near K0
// (about 0.4-0.5 for sand): the path never comes near the peak or the
// residual strength, and the sand never shears far enough to dilate. The
// curve shows the stiffness (E, its exponent m, and nu, which sets the
// elastic K0 and so the mean stress under a given sigma1) and the plastic
// compaction at the mobilised angle of first yield (phi0, the hardening
// strain kf1, the contractive flow psif). The strength and the shear
// dilatancy of the triaxial tests are left to chance by it: without the
// compression cap a search that freed them ran them to the model's limits
// (phir to 60 deg on three of the database's oedometer records) while the
// fit stayed that of the stiffness; with the cap the data still do not
// tell them. An oedometer test identified alone holds them at typical
// values of the fine quartz sand of the development set; where each comes
// from: the design notes real-sand-ranges.md (the widened ranges of real
// tests outside the development set) and campaign.md (each test of
// TMD12-TMD15 fitted alone).
#pragma once

namespace korvo {

struct HeldValue {
    int parameter; // index in the material line (parameter_names.h)
    double value;
    const char* source;
};

// Held when an oedometer test is identified alone.
constexpr HeldValue oedometer_held_values[] = {
    {7, 9.0, "the end of the peak plateau that drained tests of this sand fitted"},
    {8, 37.0, "the peak angle of its medium-dense drained tests, 36.7-38.1 deg fitted alone"},
    {11, 1.0, "a clean sand carries no cohesion at its peak; a little keeps the cone's apex clear"},
    {12, 18.0, "the start of the residual state that drained tests of this sand fitted"},
    {13, 33.0, "its critical-state angle from undrained tests"},
    {15, 1.0, "nor at the critical state"},
    {17, 0.0, "sand at the critical state shears at constant volume"},
};

} // namespace korvo
