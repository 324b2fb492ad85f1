// Graph routines: the magnitude response of the filters and equalisers, and the
// table of which type draws which graph.
//
// The response is the transfer function of the type's own difference equation
// (filters.cpp) at z = e^{jω} for the output the panel shows, from voice 0's
// coefficients. The state-variable section there computes, per sample,
//   hp = x - z⁻¹lp - q z⁻¹bp,  bp = z⁻¹bp + f hp,  lp = z⁻¹lp + f bp,
// so with a = 1 - z⁻¹ and D = a² + f² z⁻¹ + q f z⁻¹ a = 1 + (f(q + f) - 2) z⁻¹ +
// (1 - f q) z⁻², the outputs are HP = a²/D, BP = f a/D, LP = f²/D. The notch form
// feeds q (x - z⁻¹bp) to the same section: its notch is 1 - z⁻¹ q f a/D and its
// band-pass q f a/D, which the peak equaliser adds to x with its gain.
#include <algorithm>
#include <cmath>
#include <complex>

#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "modules/graphs.h"
#include "engine/routines.h"

namespace {

using TComplex = std::complex<double>;

// Filter word positions (filters.cpp).
enum : int32_t {
    kWordCoeff = 0, // event forms: f or k; FM forms and shelves: the pitch in Hz
    kWordQ = 4,
    kWordFMax = 5,
    kWordPeakGain = 3,
    kWordShelfK = 1,
    kWordShelfGain = 4,
    kWordShelfFactor = 5,
    kWordShelfKMax = 6,
};

// 10 Hz at the left edge, 20 kHz at the right: 2^10.96578428466 = 2000.
constexpr double kOctaves = 10.96578428466;
constexpr double kTwoPiTen = 62.831854820251465;
constexpr double kMaxOmega = 3.1;
constexpr double kDbPerLn = 0.1447648273; // 10 log10(P) / 30 per ln P
constexpr double kZeroDbHeight = 0.6;
constexpr double kOffScale = 100.0;
constexpr double kDenominatorFloor = 1e-12;

// A response as numerator and denominator, so that the guard sees the denominator.
struct TResponse {
    TComplex num, den;
};

enum class Kind { OnePole, TwoPole, Notch, FourPoleLp, FourPoleHp, Peak, HiShelf, LoShelf };

struct TFilterGraph {
    int32_t type;
    Kind kind;
    bool fm;
};

const TFilterGraph kFilterGraphs[] = {
    {146, Kind::OnePole, false},    {40, Kind::OnePole, true},    {171, Kind::TwoPole, false},
    {42, Kind::TwoPole, true},      {172, Kind::Notch, false},    {47, Kind::Notch, true},
    {137, Kind::FourPoleLp, false}, {43, Kind::FourPoleLp, true}, {144, Kind::FourPoleHp, false},
    {111, Kind::FourPoleHp, true},  {175, Kind::Peak, false},     {44, Kind::Peak, true},
    {176, Kind::HiShelf, false},    {45, Kind::HiShelf, true},    {177, Kind::LoShelf, false},
    {46, Kind::LoShelf, true},
};

const TFilterGraph* filterGraphOf(const KModRun& r) {
    if (!r.routines || r.routines->group != 0) return nullptr;
    for (const TFilterGraph& g : kFilterGraphs)
        if (g.type == r.routines->type) return &g;
    return nullptr;
}

TResponse responseAt(const TFilterGraph& g, const KModRun& r, TComplex z1) {
    const double coeff = r.out(0, kWordCoeff);
    if (g.kind == Kind::OnePole || g.kind == Kind::HiShelf || g.kind == Kind::LoShelf) {
        double k;
        if (g.kind == Kind::OnePole)
            k = g.fm ? std::clamp(coeff * gConsts.angularPerSample, 0.0, 1.0) : coeff;
        else if (g.fm)
            k = std::clamp(coeff * r.out(0, kWordShelfFactor), 0.0,
                           double(r.out(0, kWordShelfKMax)));
        else
            k = r.out(0, kWordShelfK);
        // lp = z⁻¹lp + k (x - z⁻¹lp): LP = k / (1 + (k - 1) z⁻¹).
        const TComplex den = 1.0 + (k - 1.0) * z1;
        if (g.kind == Kind::OnePole) return {k, den};
        const double gain = r.out(0, kWordShelfGain);
        // Treble: x + g (x - z⁻¹lp); bass: x + g lp.
        if (g.kind == Kind::HiShelf) return {den * (1.0 + gain) - gain * k * z1, den};
        return {den + gain * k, den};
    }
    double f = coeff;
    if (g.fm) f = std::clamp(coeff * gConsts.angularPerSample, 1e-12, double(r.out(0, kWordFMax)));
    const double q = r.out(0, kWordQ);
    const TComplex a = 1.0 - z1;
    const TComplex d = a * a + f * f * z1 + q * f * z1 * a;
    switch (g.kind) {
    case Kind::TwoPole:
        return {f * f, d};
    case Kind::Notch:
        return {d - z1 * q * f * a, d};
    case Kind::FourPoleLp:
        return {f * f * f * f, d * d};
    case Kind::FourPoleHp:
        return {a * a * a * a, d * d};
    default: // Peak
        return {d + r.out(0, kWordPeakGain) * q * f * a, d};
    }
}

void leaveUnchanged(const KModRun&, TGraphColumns&) {}

struct TGraphBinding {
    int32_t type;
    TGraphRoutine routine;
};

// Group 0 types with a graph. The shapers have a graph view that their routine
// leaves as it is.
const TGraphBinding kGraphs[] = {
    {40, filterGraph},    {146, filterGraph},   {42, filterGraph},    {171, filterGraph},
    {47, filterGraph},    {172, filterGraph},   {43, filterGraph},    {137, filterGraph},
    {111, filterGraph},   {144, filterGraph},   {44, filterGraph},    {175, filterGraph},
    {45, filterGraph},    {176, filterGraph},   {46, filterGraph},    {177, filterGraph},
    {62, leaveUnchanged}, {63, leaveUnchanged}, {64, leaveUnchanged}, {65, leaveUnchanged},
    {66, leaveUnchanged}, {67, leaveUnchanged}, {51, leaveUnchanged}, {52, leaveUnchanged},
    {32, envelopeGraph},  {33, envelopeGraph},  {34, envelopeGraph},  {35, envelopeGraph},
    {36, envelopeGraph},  {37, envelopeGraph},  {38, envelopeGraph},  {39, envelopeGraph},
    {95, envelopeGraph},  {97, envelopeGraph},  {132, envelopeGraph}, {183, envelopeGraph},
    {184, envelopeGraph}, {185, envelopeGraph}, {191, envelopeGraph}, {192, envelopeGraph},
    {165, scopeGraph},
};

} // namespace

void filterGraph(const KModRun& run, TGraphColumns& columns) {
    const TFilterGraph* g = filterGraphOf(run);
    if (!g) return;
    const int32_t w = columns.width;
    const double top = double(columns.height - 1);
    for (int32_t i = 0; i < w; ++i) {
        const double omega = std::exp2(kOctaves * i / w) * kTwoPiTen * gConsts.samplePeriod;
        if (omega > kMaxOmega) {
            columns.values[i] = kGraphNoData;
            continue;
        }
        const TResponse h = responseAt(*g, run, std::polar(1.0, -omega));
        const double den = std::norm(h.den);
        const double p = den < kDenominatorFloor ? 0.0 : std::norm(h.num) / den;
        double level;
        if (den < kDenominatorFloor)
            level = kOffScale;
        else if (p <= 0.0)
            level = -kOffScale; // an exact zero of the response: off the bottom
        else
            level = kDbPerLn * std::log(p);
        columns.values[i] = float((level + kZeroDbHeight) * top);
    }
}

TGraphRoutine graphRoutine(int32_t group, int32_t type) {
    if (group != 0) return nullptr;
    for (const TGraphBinding& b : kGraphs)
        if (b.type == type) return b.routine;
    return nullptr;
}
