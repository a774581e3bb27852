#include "sim/physics/atmosphere.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace sim::phys {
namespace {

// US Standard Atmosphere 1976, lower part.
constexpr double kG0 = 9.80665;                                    // [m/s^2]
constexpr double kMolarMass = 28.9644;                             // sea-level mean molar mass [kg/kmol]
constexpr double kUniversalGas = 8314.32;                          // [J/(kmol K)]
constexpr double kRAir = kUniversalGas / kMolarMass;               // [J/(kg K)]
constexpr double kHydrostatic = kG0 * kMolarMass / kUniversalGas;  // [K/m]
// The real simulator's geopotential conversion uses 6369 km, not the 6356.766 km of
// the 1976 tables; the difference is under 3 m of geopotential height at 86 km.
constexpr double kGeopotentialRadius = 6369.0e3;  // [m]
constexpr double kT0 = 288.15;                    // [K]
constexpr double kP0 = 101325.0;                  // [Pa]

constexpr int kLayers = 7;
constexpr std::array<double, kLayers + 1> kLayerBase = {0, 11000, 20000, 32000, 47000, 51000, 71000, 84852};  // [m']
constexpr std::array<double, kLayers> kLapse = {-0.0065, 0, 0.001, 0.0028, 0, -0.0028, -0.002};               // [K/m']

constexpr double kLowerTop = 86000.0;  // geometric junction with the thermosphere table [m]

// Thermosphere: densities of the 1976 tables at geometric altitude [km, kg/m^3].
// Between nodes log(density) is linear in altitude.
struct Node {
  double z_km;
  double rho;
};
constexpr Node kUpper[] = {{86, 6.958e-6},   {90, 3.416e-6},   {95, 1.393e-6},   {100, 5.604e-7},  {110, 9.708e-8},
                           {120, 2.222e-8},  {130, 8.152e-9},  {140, 3.831e-9},  {150, 2.076e-9},  {160, 1.233e-9},
                           {180, 5.194e-10}, {200, 2.541e-10}, {250, 6.073e-11}, {300, 1.916e-11}, {350, 7.014e-12},
                           {400, 2.803e-12}, {450, 1.184e-12}, {500, 5.215e-13}, {600, 1.137e-13}, {700, 3.070e-14},
                           {800, 1.136e-14}, {900, 5.759e-15}, {1000, 3.561e-15}};
constexpr int kUpperCount = static_cast<int>(std::size(kUpper));
// The real simulator's thermosphere (J71) gives about 2.42e-8 .. 2.52e-8 kg/m^3 at
// 120 km where the 1976 table gives 2.222e-8; the table is scaled to the middle of
// that band from 120 km up, with the scale blended in (log-linear) from 86 km.
constexpr double kRho120 = 2.47e-8;  // [kg/m^3]
constexpr double kBlendTop = 120.0;  // [km]

// Thermosphere temperature of the 1976 model [K]: isothermal above 86 km (blended
// from the lower part's value), elliptical 91..110 km, +12 K/km to 360 K at 120 km,
// then the exponential approach to T∞ = 1000 K.
constexpr double kT91 = 186.8673;
constexpr double kTinf = 1000.0;
constexpr double kT120 = 360.0;
constexpr double kLambda = 0.01875;        // [1/km]
constexpr double kUpperRadius = 6356.766;  // [km]

struct Tables {
  std::array<double, kLayers + 1> T{};  // layer base temperature [K]
  std::array<double, kLayers + 1> P{};  // layer base pressure [Pa]
  double T86 = 0;
  std::array<double, kUpperCount> log_rho{};
  double top_scale = 0;  // [1/km], decay above the last node
};

double LayerPressure(const Tables &tb, int i, double h) {
  const double dh = h - kLayerBase[i];
  if (kLapse[i] == 0.0) return tb.P[i] * std::exp(-kHydrostatic * dh / tb.T[i]);
  return tb.P[i] * std::pow(tb.T[i] / (tb.T[i] + kLapse[i] * dh), kHydrostatic / kLapse[i]);
}

AtmState Lower(const Tables &tb, double z) {
  const double h = GeopotentialAltitude(z);
  int i = kLayers - 1;
  while (i > 0 && h < kLayerBase[i]) --i;
  AtmState s;
  s.temperature = tb.T[i] + kLapse[i] * (h - kLayerBase[i]);
  s.pressure = LayerPressure(tb, i, h);
  s.density = s.pressure / (kRAir * s.temperature);
  return s;
}

const Tables &GetTables() {
  static const Tables tables = [] {
    Tables tb;
    tb.T[0] = kT0;
    tb.P[0] = kP0;
    for (int i = 0; i < kLayers; ++i) {
      tb.T[i + 1] = tb.T[i] + kLapse[i] * (kLayerBase[i + 1] - kLayerBase[i]);
      tb.P[i + 1] = LayerPressure(tb, i, kLayerBase[i + 1]);
    }
    const AtmState at86 = Lower(tb, kLowerTop);
    tb.T86 = at86.temperature;
    const double log_scale120 = std::log(kRho120 / kUpper[5].rho);
    const double log_scale86 = std::log(at86.density / kUpper[0].rho);
    for (int k = 0; k < kUpperCount; ++k) {
      const double w = std::min(1.0, (kUpper[k].z_km - kUpper[0].z_km) / (kBlendTop - kUpper[0].z_km));
      tb.log_rho[k] = std::log(kUpper[k].rho) + (1.0 - w) * log_scale86 + w * log_scale120;
    }
    tb.top_scale = (tb.log_rho[kUpperCount - 2] - tb.log_rho[kUpperCount - 1]) /
                   (kUpper[kUpperCount - 1].z_km - kUpper[kUpperCount - 2].z_km);
    return tb;
  }();
  return tables;
}

double UpperTemperature(const Tables &tb, double z_km) {
  if (z_km < 91.0) return tb.T86 + (kT91 - tb.T86) * (z_km - 86.0) / 5.0;
  if (z_km < 110.0) {
    const double a = -19.9429, tc = 263.1905, amp = -76.3232;
    const double x = (z_km - 91.0) / a;
    return tc + amp * std::sqrt(std::max(0.0, 1.0 - x * x));
  }
  if (z_km < 120.0) return 240.0 + 12.0 * (z_km - 110.0);
  const double xi = (z_km - 120.0) * (kUpperRadius + 120.0) / (kUpperRadius + z_km);
  return kTinf - (kTinf - kT120) * std::exp(-kLambda * xi);
}

AtmState Upper(const Tables &tb, double z) {
  const double z_km = z * 1e-3;
  double log_rho;
  if (z_km >= kUpper[kUpperCount - 1].z_km) {
    log_rho = tb.log_rho[kUpperCount - 1] - tb.top_scale * (z_km - kUpper[kUpperCount - 1].z_km);
  } else {
    const Node *hi = std::upper_bound(std::begin(kUpper), std::end(kUpper), z_km,
                                      [](double v, const Node &n) { return v < n.z_km; });
    const int k = static_cast<int>(hi - std::begin(kUpper)) - 1;
    const double w = (z_km - kUpper[k].z_km) / (kUpper[k + 1].z_km - kUpper[k].z_km);
    log_rho = tb.log_rho[k] + w * (tb.log_rho[k + 1] - tb.log_rho[k]);
  }
  AtmState s;
  s.density = std::exp(log_rho);
  s.temperature = UpperTemperature(tb, z_km);
  // The mean molar mass is held at its sea-level value, so this pressure is an upper
  // bound above ~100 km; nothing up there depends on it.
  s.pressure = s.density * kRAir * s.temperature;
  return s;
}

}  // namespace

double GeopotentialAltitude(double z) { return z * kGeopotentialRadius / (z + kGeopotentialRadius); }

double GeometricAltitude(double h) { return h * kGeopotentialRadius / (kGeopotentialRadius - h); }

namespace {
double density_scale = 1.0;
}

void SetDensityScale(double scale) { density_scale = scale; }
double DensityScale() { return density_scale; }

AtmState Atmosphere(double z) {
  if (!(z < kAtmosphereTop)) return {};  // also NaN
  const Tables &tb = GetTables();
  AtmState s = z < kLowerTop ? Lower(tb, std::max(z, kLowestAltitude)) : Upper(tb, z);
  s.speed_of_sound = SpeedOfSound(s.temperature);
  // Only where asked: a factor of exactly 1 leaves every standard flight bit for bit as it was.
  if (density_scale != 1.0) {
    s.density *= density_scale;
    s.pressure *= density_scale;
  }
  return s;
}

double SpeedOfSound(double temperature) {
  return temperature > 0.0 ? std::sqrt(kHeatRatio * kGasConstantSound * temperature) : 0.0;
}

double MachNumber(double airspeed, const AtmState &atm) {
  return atm.speed_of_sound > 0.0 ? airspeed / atm.speed_of_sound : 0.0;
}

}  // namespace sim::phys
