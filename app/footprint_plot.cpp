/*
 * Draws one picture of a set of flights: a square map of where they landed on the left, two
 * histograms on the right. The map is a flat projection in kilometres east and north of the mean
 * point; its half-width is settled first, and grid, track, points and ellipses then share one
 * scale to pixels. The map's content is drawn under a clip, which has to be lifted before the
 * figures outside the frame are written. The histograms take their values from the same results
 * and scale themselves.
 */
#include "footprint_plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "plot_tools.h"
#include "sim/physics/earth.h"
#include "text.h"

namespace runner {

namespace {

using plot::Number;
using plot::Text;
using plot::TickStep;

// The map's frame ends at 960 px across and 940 px down. The histograms start at 1060 px, which
// leaves room for the counts left of their axis, and the 60 px under the map hold the longitude
// figures.
constexpr int kWidth = 1500, kHeight = 1000;  // [px]
constexpr double kMapLeft = 100, kMapTop = 80, kMapSize = 860;
constexpr double kHistLeft = 1060, kHistRight = 1470;
constexpr double kRadiusKm = sim::phys::kEarthRadius / 1000;

// An empty set gets its label and frame and nothing more. Otherwise the range lo to hi is settled
// first, from the values and the promises near them, because bins, bars, ticks and limit lines all
// depend on it.
void Histogram(cairo_t *cr, double top, double height, const char *label, const std::vector<double> &values,
               const std::vector<FootprintLimit> &limits, double r, double g, double b) {
  const double left = kHistLeft, width = kHistRight - kHistLeft, bottom = top + height;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, 15);
  Text(cr, left, top - 10, label);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, left, top, width, height);
  cairo_stroke(cr);
  if (values.empty()) return;
  double lo = *std::min_element(values.begin(), values.end()), hi = *std::max_element(values.begin(), values.end());
  // The promise in view beside the flights, unless it is far off them.
  for (const FootprintLimit &l : limits) {
    // Measured on the range as widened so far. Flights between 5 and 7 give a reach of 6, so a
    // promise of 8 stretches the range to 8, while one of 20 is left out. The 1e-3 term keeps some
    // reach when all flights share one value.
    const double reach = 3 * std::max(hi - lo, 1e-3 * std::fabs(hi));
    if (l.value >= lo - reach && l.value <= hi + reach) lo = std::min(lo, l.value), hi = std::max(hi, l.value);
  }
  // Equal values would leave a range of zero to divide by; a lone 6 becomes 5.5 to 6.5.
  if (hi - lo < 1e-9) lo -= 0.5, hi += 0.5;
  const double step = TickStep(hi - lo, 5);
  lo = std::floor(lo / step) * step;
  hi = std::ceil(hi / step) * step;
  if (hi <= lo) hi = lo + step;
  const int bins = 24;
  std::vector<int> count(bins, 0);
  // A value equal to hi would fall in bin 24, one past the last; the clamp puts it in bin 23.
  for (double v : values) count[std::clamp(static_cast<int>((v - lo) / (hi - lo) * bins), 0, bins - 1)]++;
  const int most = *std::max_element(count.begin(), count.end());
  const double count_step = TickStep(most, 4);
  const double top_count = std::ceil(most / count_step) * count_step;
  const auto x_of = [&](double v) { return left + (v - lo) / (hi - lo) * width; };
  // Cairo's y grows downwards, hence the subtraction from bottom; the 6 px keep the tallest bar
  // clear of the frame.
  const auto y_of = [&](double c) { return bottom - c / top_count * (height - 6); };
  cairo_set_font_size(cr, 12);
  // Half a step of slack keeps the last line when the repeated additions end slightly above
  // top_count.
  for (double c = 0; c <= top_count + count_step / 2; c += count_step) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, left, y_of(c));
    cairo_line_to(cr, left + width, y_of(c));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    Text(cr, left - 6, y_of(c) + 4, Number(c), 1);
  }
  for (double v = lo; v <= hi + step / 2; v += step) Text(cr, x_of(v), bottom + 16, Number(v), 0.5);
  cairo_set_source_rgb(cr, r, g, b);
  for (int i = 0; i < bins; ++i) {
    if (!count[i]) continue;
    const double x0 = x_of(lo + (hi - lo) * i / bins), x1 = x_of(lo + (hi - lo) * (i + 1) / bins);
    // Half a pixel is taken off either side, so neighbouring bars stay 1 px apart.
    cairo_rectangle(cr, x0 + 0.5, y_of(count[i]), x1 - x0 - 1, bottom - y_of(count[i]));
    cairo_fill(cr);
  }
  const double dash[] = {6, 4};
  cairo_set_font_size(cr, 12);
  for (const FootprintLimit &l : limits) {
    // A promise too far off to have widened the range has no place on the axis.
    if (l.value < lo || l.value > hi) continue;
    cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, x_of(l.value), top);
    cairo_line_to(cr, x_of(l.value), bottom);
    cairo_stroke(cr);
    // The dash pattern stays in the cairo context, so it is cleared before anything else is
    // stroked.
    cairo_set_dash(cr, nullptr, 0, 0);
    const std::string text = "promised " + l.op + " " + Number(l.value);
    // A label that would run over the right edge goes to the left of its line, right-aligned.
    const bool left_of = x_of(l.value) + 6 + plot::TextWidth(cr, text) > left + width;
    Text(cr, left_of ? x_of(l.value) - 6 : x_of(l.value) + 6, top + 18, text, left_of ? 1 : 0);
  }
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  Text(cr, left + width, top - 10, Format("%zu flights", values.size()), 1);
}

}  // namespace

// Later drawing covers earlier: shores and track lie under the landing points, the ellipses and
// the mean point's cross over them, and the key over them all.
void DrawFootprint(const std::filesystem::path &png, const std::string &title, const SetSummary &s,
                   const std::vector<FlightResult> &results, const std::vector<std::pair<double, double>> &track,
                   const std::vector<FootprintLimit> &speed_limits, const std::vector<FootprintLimit> &load_limits) {
  plot::Canvas canvas(kWidth, kHeight);
  cairo_t *cr = canvas.cr();
  Text(cr, kMapLeft, 34, title + Format(": where %ld dispersed flights land", s.flights));
  cairo_set_font_size(cr, 14);
  cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
  // A negative on_land leaves the count on land out of the line, while 0 is printed as a count.
  Text(cr, kMapLeft, 58,
       s.landed ? Format("seed %llu; mean point ", static_cast<unsigned long long>(s.seed)) +
                      Place(s.mean_latitude, s.mean_longitude) +
                      Format("; 1 sigma %.2f km along, %.2f km across the track; %ld of %ld kept every promise",
                             s.sigma_along, s.sigma_across, s.kept, s.flights) +
                      (s.on_land < 0 ? std::string() : Format("; %ld on land", s.on_land))
                : std::string("no flight landed"));

  // The map: kilometres east and north of the mean point, with the grid of latitude and longitude over it.
  double half = std::max({3.6 * s.major, 0.5});
  // The half-width in km holds the 3-sigma ellipse with a fifth to spare and the farthest landing
  // with 8 %. With major = 2 and a landing 10 km east it is max(7.2, 10.8) = 10.8 km, about 40 px
  // per km. The floor of 0.5 km keeps the scale finite when all flights land on one spot.
  for (const auto &[e, n] : s.offsets) half = std::max({half, 1.08 * std::fabs(e), 1.08 * std::fabs(n)});
  // Kept above zero because dlng divides by it, which would fail at a pole.
  const double coslat = std::max(1e-6, std::cos(s.mean_latitude * RAD));
  const double cx = kMapLeft + kMapSize / 2, cy = kMapTop + kMapSize / 2, px = kMapSize / 2 / half;  // px per km
  const auto map_x = [&](double e) { return cx + e * px; };
  const auto map_y = [&](double n) { return cy - n * px; };
  const auto east_of = [&](double lng) {
    // Takes the copy of the longitude nearest the mean, so a set across the 180th meridian stays
    // together: with the mean at 179.9, a landing at -179.9 becomes 180.1, 0.2 degrees east.
    return (lng - 360 * std::round((lng - s.mean_longitude) / 360) - s.mean_longitude) * RAD * kRadiusKm * coslat;
  };
  const auto north_of = [&](double lat) { return (lat - s.mean_latitude) * RAD * kRadiusKm; };

  cairo_save(cr);
  cairo_rectangle(cr, kMapLeft, kMapTop, kMapSize, kMapSize);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.93, 0.96, 1.0);
  cairo_paint(cr);
  // Grid lines of latitude and longitude.
  const double dlat = half / (RAD * kRadiusKm), dlng = dlat / coslat;
  const double lat_step = TickStep(2 * dlat, 6), lng_step = TickStep(2 * dlng, 6);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0.8, 0.84, 0.9);
  // Starts at the first multiple of the step inside the southern edge, so the lines fall on round
  // latitudes.
  for (double lat = std::ceil((s.mean_latitude - dlat) / lat_step) * lat_step; lat <= s.mean_latitude + dlat;
       lat += lat_step) {
    cairo_move_to(cr, kMapLeft, map_y(north_of(lat)));
    cairo_line_to(cr, kMapLeft + kMapSize, map_y(north_of(lat)));
  }
  for (double lng = std::ceil((s.mean_longitude - dlng) / lng_step) * lng_step; lng <= s.mean_longitude + dlng;
       lng += lng_step) {
    cairo_move_to(cr, map_x(east_of(lng)), kMapTop);
    cairo_line_to(cr, map_x(east_of(lng)), kMapTop + kMapSize);
  }
  cairo_stroke(cr);
  // The shores do not go through east_of: folding point by point would throw neighbours to
  // opposite sides of the map and draw a line right across it.
  plot::DrawShores(
      cr,
      [&](double lat, double lng) {
        const double e = (lng - s.mean_longitude) * RAD * kRadiusKm * coslat;  // the line's own copy, unwrapped
        return std::pair<double, double>{map_x(e), map_y(north_of(lat))};
      },
      s.mean_longitude, true);
  // The nominal ground track.
  if (!track.empty()) {
    cairo_set_source_rgb(cr, 0.2, 0.45, 0.2);
    cairo_set_line_width(cr, 2);
    bool first = true;
    for (const auto &[lat, lng] : track) {
      const double x = map_x(east_of(lng)), y = map_y(north_of(lat));
      // The limit is far outside the frame on purpose: points just off the map are kept, so the
      // track runs up to the edge, where the clip cuts it.
      if (std::fabs(x - cx) > 20 * kMapSize || std::fabs(y - cy) > 20 * kMapSize) {
        first = true;  // far off the map: a gap rather than a line across it
        continue;
      }
      if (first)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
      first = false;
    }
    cairo_stroke(cr);
    // The last point of the track stands for the touchdown, so the track must be in time order.
    const auto &[lat, lng] = track.back();
    cairo_arc(cr, map_x(east_of(lng)), map_y(north_of(lat)), 6, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  // The landing points: red for a flight that broke a promise.
  for (const FlightResult &r : results) {
    // A flight without a latitude has no landing point. The longitude is read without a test of
    // its own, so the two must be set together.
    if (!r.latitude) continue;
    if (r.promises_met)
      cairo_set_source_rgba(cr, 0.1, 0.25, 0.6, 0.55);
    else
      cairo_set_source_rgba(cr, 0.85, 0.1, 0.1, 0.9);
    cairo_arc(cr, map_x(east_of(*r.longitude)), map_y(north_of(*r.latitude)), r.promises_met ? 2.5 : 3.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // The ellipses.
  const double az = s.major_azimuth * RAD;
  // The azimuth counts clockwise from north: at 90 degrees the major axis (ue, un) is (1, 0), due
  // east, and the minor one (we, wn) is (0, -1), due south.
  const double ue = std::sin(az), un = std::cos(az), we = std::cos(az), wn = -std::sin(az);
  for (int k : {1, 3}) {
    cairo_set_source_rgb(cr, k == 1 ? 0.9 : 0.75, k == 1 ? 0.45 : 0.2, 0.0);
    cairo_set_line_width(cr, 2);
    // Steps of 2 degrees; the last point, i = 180, falls on the first and closes the curve.
    for (int i = 0; i <= 180; ++i) {
      const double t = 2 * M_PI * i / 180, a = k * s.major * std::cos(t), b = k * s.minor * std::sin(t);
      const double x = map_x(a * ue + b * we), y = map_y(a * un + b * wn);
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
  }
  // The mean point.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, cx - 8, cy);
  cairo_line_to(cr, cx + 8, cy);
  cairo_move_to(cr, cx, cy - 8);
  cairo_line_to(cr, cx, cy + 8);
  cairo_stroke(cr);
  // Ends the clip, which would otherwise cut off the frame's outer half and the figures beside it.
  cairo_restore(cr);

  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, kMapLeft, kMapTop, kMapSize, kMapSize);
  cairo_stroke(cr);
  // The grid's figures outside the map.
  cairo_set_font_size(cr, 12);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  const auto degrees = [](double v, double step, const char *plus, const char *minus) {
    // As many decimals as the step needs: 0.05 gives 2, 10 gives 0. The 1e-9 keeps rounding in the
    // logarithm from turning a step of 0.1 into 2 decimals.
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    return Format("%.*f° %s", decimals, std::fabs(v), v >= 0 ? plus : minus);
  };
  // The same loops as for the grid lines; change them together or figures and lines part.
  for (double lat = std::ceil((s.mean_latitude - dlat) / lat_step) * lat_step; lat <= s.mean_latitude + dlat;
       lat += lat_step)
    Text(cr, kMapLeft - 6, map_y(north_of(lat)) + 4, degrees(lat, lat_step, "N", "S"), 1);
  for (double lng = std::ceil((s.mean_longitude - dlng) / lng_step) * lng_step; lng <= s.mean_longitude + dlng;
       lng += lng_step)
    Text(cr, map_x(east_of(lng)), kMapTop + kMapSize + 18, degrees(lng, lng_step, "E", "W"), 0.5);
  // The distance scale and the key.
  const double bar = TickStep(half, 2);
  const double bx = kMapLeft + 20, by = kMapTop + kMapSize - 24;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, bx, by);
  cairo_line_to(cr, bx + bar * px, by);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 13);
  Text(cr, bx + bar * px / 2, by - 8, Number(bar) + " km", 0.5);
  cairo_set_font_size(cr, 13);
  const double kx = kMapLeft + kMapSize - 290, ky = kMapTop + 22;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_rectangle(cr, kx - 10, ky - 16, 290, 100);
  cairo_fill(cr);
  // The colours repeat those used on the map and must follow them. The shares are those of a
  // two-dimensional normal distribution, 1 - exp(-k*k/2): 39 % for k = 1 and 99 % for k = 3.
  const struct {
    double r, g, b;
    const char *text;
  } key[] = {{0.1, 0.25, 0.6, "landing point"},
             {0.85, 0.1, 0.1, "landing point, a promise broken"},
             {0.9, 0.45, 0.0, "1-sigma ellipse (39 % inside)"},
             {0.75, 0.2, 0.0, "3-sigma ellipse (99 % inside)"},
             {0.2, 0.45, 0.2, "nominal ground track, its touchdown"}};
  for (size_t i = 0; i < std::size(key); ++i) {
    cairo_set_source_rgb(cr, key[i].r, key[i].g, key[i].b);
    cairo_rectangle(cr, kx, ky + 18 * i - 9, 14, 8);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    Text(cr, kx + 22, ky + 18 * i, key[i].text);
  }

  // Collected separately, as a flight may have one figure without the other; the two histograms
  // can therefore count different numbers of flights.
  std::vector<double> speeds, loads;
  for (const FlightResult &r : results) {
    if (r.touchdown_speed) speeds.push_back(*r.touchdown_speed);
    if (r.peak_load) loads.push_back(*r.peak_load);
  }
  Histogram(cr, kMapTop + 20, 360, "touchdown speed [m/s]", speeds, speed_limits, 0.1, 0.3, 0.7);
  Histogram(cr, kMapTop + 480, 360, "peak felt acceleration [g]", loads, load_limits, 0.75, 0.2, 0.1);
  canvas.Finish(png);
}

}  // namespace runner
