// The atmosphere against the published US Standard Atmosphere 1976 and the real
// simulator's figures.
#include "sim/physics/atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sim::phys {
namespace {

// Geometric altitude of a geopotential altitude, with the simulator's 6369 km.
double Geometric(double h) { return h * 6369e3 / (6369e3 - h); }

struct LayerBase {
  double h;    // geopotential [m']
  double T;    // [K]
  double p;    // [Pa]
  double rho;  // [kg/m^3]
};

// US Standard Atmosphere 1976, Table 4 (layer bases) and Table I (densities).
constexpr LayerBase kPublished[] = {
    {0, 288.15, 101325.0, 1.2250},        {11000, 216.65, 22632.06, 0.36392},    {20000, 216.65, 5474.889, 0.088035},
    {32000, 228.65, 868.0187, 0.013225},  {47000, 270.65, 110.9063, 1.4275e-3},  {51000, 270.65, 66.93887, 8.6160e-4},
    {71000, 214.65, 3.956420, 6.4211e-5}, {84852, 186.946, 0.3733836, 6.958e-6},
};

TEST(PhysAtmosphere, MatchesTheLayerBasesOfThe1976Standard) {
  for (const LayerBase &b : kPublished) {
    SCOPED_TRACE(b.h);
    const AtmState a = Atmosphere(Geometric(b.h));
    EXPECT_NEAR(a.temperature, b.T, 1e-5 * b.T);  // 0.001 %
    EXPECT_NEAR(a.pressure, b.p, 2e-5 * b.p);     // 0.002 %
    EXPECT_NEAR(a.density, b.rho, 5e-4 * b.rho);  // 0.05 %: the table's own rounding
  }
}

TEST(PhysAtmosphere, MatchesTheSimulatorFiguresAtGeometricAltitudes) {
  struct Row {
    double z_km, rho, T, a;
  };
  // Figures of the real simulator's model (density to its 4 digits, T to 0.01 K,
  // sound speed to 0.1 m/s).
  const Row rows[] = {{0, 1.225, 288.15, 340.2},
                      {10, 0.4134, 223.25, 299.5},
                      {50, 1.027e-3, 270.65, 329.7},
                      {80, 1.845e-5, 198.63, 282.5}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.z_km);
    const AtmState a = Atmosphere(r.z_km * 1e3);
    EXPECT_NEAR(a.density, r.rho, 5e-4 * r.rho);
    EXPECT_NEAR(a.temperature, r.T, 0.01);
    EXPECT_NEAR(a.speed_of_sound, r.a, 0.05);
  }
}

TEST(PhysAtmosphere, SpeedOfSoundUsesTheSimulatorGasConstant) {
  // sqrt(1.4 * 286.91 * 288.15) = sqrt(115742.36) = 340.2093.
  EXPECT_NEAR(SpeedOfSound(288.15), 340.2093, 1e-4);
  EXPECT_EQ(SpeedOfSound(0.0), 0.0);
  const AtmState a = Atmosphere(0.0);
  EXPECT_NEAR(MachNumber(680.4186, a), 2.0, 1e-6);
  EXPECT_EQ(MachNumber(100.0, AtmState{}), 0.0);
}

TEST(PhysAtmosphere, ThermosphereAt120KmLiesInTheSimulatorBand) {
  const double rho = Atmosphere(120e3).density;
  EXPECT_GE(rho, 2.42e-8);
  EXPECT_LE(rho, 2.52e-8);
}

TEST(PhysAtmosphere, IsContinuousAndFallsFromTheGroundToTheTop) {
  // No jump larger than the local decay over the 10 m sampling, in density and
  // temperature, across the 86 km junction and every table node.
  double prev = Atmosphere(0.0).density;
  double prev_t = Atmosphere(0.0).temperature;
  for (double z = 10.0; z < kAtmosphereTop; z += 10.0) {
    const AtmState a = Atmosphere(z);
    ASSERT_GT(a.density, 0.0) << z;
    ASSERT_LT(a.density, prev) << z;
    // Scale heights are above 5 km everywhere, so 10 m changes density by < 0.3 %.
    ASSERT_GT(a.density, prev * 0.997) << z;
    ASSERT_NEAR(a.temperature, prev_t, 0.2) << z;
    prev = a.density;
    prev_t = a.temperature;
  }
}

TEST(PhysAtmosphere, IsEmptyAtAndAboveTheTop) {
  for (double z : {kAtmosphereTop, kAtmosphereTop + 1.0, 1e9, std::nan("")}) {
    const AtmState a = Atmosphere(z);
    EXPECT_EQ(a.density, 0.0);
    EXPECT_EQ(a.pressure, 0.0);
    EXPECT_EQ(a.temperature, 0.0);
    EXPECT_EQ(a.speed_of_sound, 0.0);
  }
}

TEST(PhysAtmosphere, BelowMeanRadiusFollowsTheTroposphereThenHolds) {
  // -1 km: the troposphere gradient continued, T = 288.15 + 6.5 * h(-1 km).
  const double h = -1000.0 * 6369e3 / (6369e3 - 1000.0);
  EXPECT_NEAR(Atmosphere(-1000.0).temperature, 288.15 - 0.0065 * h, 1e-9);
  EXPECT_GT(Atmosphere(-1000.0).density, Atmosphere(0.0).density);
  const AtmState deep = Atmosphere(-6.0e6);
  const AtmState limit = Atmosphere(kLowestAltitude);
  EXPECT_EQ(deep.density, limit.density);
  EXPECT_EQ(deep.temperature, limit.temperature);
  EXPECT_TRUE(std::isfinite(deep.pressure));
}

TEST(PhysAtmosphere, GeopotentialConversionRoundTrips) {
  for (double z : {0.0, 11019.0, 86000.0, 1e6}) EXPECT_NEAR(GeometricAltitude(GeopotentialAltitude(z)), z, 1e-6);
  // 86 km geometric is 84854.5 m' with the simulator's radius.
  EXPECT_NEAR(GeopotentialAltitude(86000.0), 86000.0 * 6369.0 / 6455.0, 1e-6);
}

}  // namespace
}  // namespace sim::phys
