/*
 * Draws small RGBA images in code, chosen by id. MakeProceduralPicture reduces the id with Key,
 * picks a branch and hands Paint a function that it calls once per pixel. Those functions build
 * shapes from signed distances in pixels: RoundedBox and Polygon are negative inside, std::min
 * joins shapes, and Cover turns the result into soft-edged alpha. The first row is the bottom one,
 * as GL expects, so the pixels can be uploaded without flipping.
 */
#include "backend/gles/procedural_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace backend {

namespace {

constexpr float kPi = 3.14159265f;

// Drops folders and the extension and lowers ASCII capitals, so "UI/Coin.png" becomes "coin". A
// dot in first place is kept, as cutting there would leave an empty key.
std::string Key(std::string_view id) {
  size_t slash = id.find_last_of('/');
  if (slash != std::string_view::npos) id = id.substr(slash + 1);
  size_t dot = id.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) id = id.substr(0, dot);
  std::string key(id);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
// Coverage of a signed distance (negative inside), anti-aliased over about one pixel.
float Cover(float distancePixels) {
  // A distance of -0.5 gives 1, 0 gives 0.5, and 0.5 or more gives 0.
  return Clamp01(0.5f - distancePixels);
}

// Measures to a box shrunk by `radius`, then takes the radius off again, which rounds the corners;
// the radius must not exceed either half size. For the point (10, 0) and a 6 x 3 half size with
// radius 1.5, qx is 5.5 and qy is -1.5, so the distance is 5.5 - 1.5 = 4.
float RoundedBox(float x, float y, float halfW, float halfH, float radius) {
  float qx = std::abs(x) - halfW + radius, qy = std::abs(y) - halfH + radius;
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Distance to a polygon given as a closed list of points (positive outside).
float Polygon(float x, float y, const float (*pts)[2], int n) {
  float d = 1e9f;
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    float ax = pts[j][0], ay = pts[j][1], bx = pts[i][0], by = pts[i][1];
    float ex = bx - ax, ey = by - ay, wx = x - ax, wy = y - ay;
    // Position of the nearest point along the edge, clamped to its ends. Neighbouring points must
    // differ, or the edge's squared length would be a zero divisor.
    float t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    float dx = wx - ex * t, dy = wy - ey * t;
    d = std::min(d, std::sqrt(dx * dx + dy * dy));
    // Counts the edges crossed by a ray towards +x; an odd count means inside, for concave shapes
    // and either winding. The first test counts a corner shared by two edges correctly and skips
    // level edges, which would divide by zero.
    if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) inside = !inside;
  }
  return inside ? -d : d;
}

// Calls `shade(x, y)` with pixel centres relative to the image centre (y up); it returns RGBA
// in 0..1.
struct Rgba {
  float r, g, b, a;
};
void Paint(Image& img, int size, const std::function<Rgba(float, float)>& shade) {
  img.width = img.height = size;
  img.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
  const float half = static_cast<float>(size) * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The half pixel puts samples at pixel centres: at size 64 they run from -31.5 to 31.5 and
      // never fall on 0.
      Rgba c = shade(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half);
      uint8_t* p = &img.rgba[(static_cast<size_t>(y) * size + x) * 4];
      // Adding 0.5 rounds to the nearest step, as the cast cuts off the fraction: 0.82 becomes
      // 209.6 and then 209.
      p[0] = static_cast<uint8_t>(Clamp01(c.r) * 255.0f + 0.5f);
      p[1] = static_cast<uint8_t>(Clamp01(c.g) * 255.0f + 0.5f);
      p[2] = static_cast<uint8_t>(Clamp01(c.b) * 255.0f + 0.5f);
      p[3] = static_cast<uint8_t>(Clamp01(c.a) * 255.0f + 0.5f);
    }
}

// Writes ten points, 36 degrees apart from the top, alternating outer and inner radius, so `pts`
// must have room for ten. `cy` shifts the star vertically.
void Star(float (*pts)[2], float outer, float inner, float cy) {
  for (int i = 0; i < 10; ++i) {
    float a = kPi * 0.5f + static_cast<float>(i) * kPi / 5.0f;
    float r = (i % 2 == 0) ? outer : inner;
    pts[i][0] = std::cos(a) * r;
    pts[i][1] = std::sin(a) * r + cy;
  }
}

}  // namespace

bool MakeProceduralPicture(std::string_view id, Image& out) {
  const std::string key = Key(id);
  if (key == "checker") {
    Paint(out, 64, [](float x, float y) {
      // The signs differ in two diagonal quarters, giving a 2 x 2 checker that repeats without a
      // seam.
      bool dark = (x < 0) != (y < 0);
      float v = dark ? 0.82f : 1.0f;
      return Rgba{v, v, v, 1};
    });
  } else if (key == "circle") {
    Paint(out, 64, [](float x, float y) { return Rgba{1, 1, 1, Cover(std::hypot(x, y) - 30.0f)}; });
  } else if (key == "ring") {
    Paint(out, 64, [](float x, float y) {
      // The inner abs measures from the circle of radius 26, so the band reaches from 21.5 to
      // 30.5.
      return Rgba{1, 1, 1, Cover(std::abs(std::hypot(x, y) - 26.0f) - 4.5f)};
    });
  } else if (key == "star") {
    float pts[10][2];
    Star(pts, 30.0f, 12.5f, -2.0f);
    Paint(out, 64, [&](float x, float y) { return Rgba{1, 1, 1, Cover(Polygon(x, y, pts, 10))}; });
  } else if (key == "coin") {
    float pts[10][2];
    Star(pts, 13.0f, 5.5f, -1.0f);
    Paint(out, 64, [&](float x, float y) {
      float d = std::hypot(x, y);
      // Full strength while d is within 1.5 of 26.5, that is from 25 to 28, fading out by 24 and
      // 29.
      float rim = Clamp01(0.5f - std::abs(d - 26.5f) + 2.0f);
      float star = Cover(Polygon(x, y, pts, 10));
      float light = 0.85f + 0.15f * (y / 32.0f);
      Rgba c{1.0f * light, 0.78f * light, 0.18f * light, Cover(d - 30.0f)};
      // The larger of rim and star is used, so the blend towards the pale colour below stays
      // within 0..1.
      float mark = std::max(rim, star);
      c.r = c.r * (1 - mark) + 1.0f * mark;
      c.g = c.g * (1 - mark) + 0.92f * mark;
      c.b = c.b * (1 - mark) + 0.5f * mark;
      return c;
    });
  } else if (key == "battery") {
    Paint(out, 64, [](float x, float y) {
      // The abs turns the box into an outline reaching 2.5 to each side of its edge. Its inner
      // side lies at x = 12.5 and the level ends at 9, which leaves a clear gap between them.
      float body = std::abs(RoundedBox(x, y - 2.0f, 15.0f, 25.0f, 5.0f)) - 2.5f;
      float cap = RoundedBox(x, y - 29.0f, 6.0f, 3.0f, 1.5f);
      float level = RoundedBox(x, y - 2.0f, 9.0f, 19.0f, 2.0f);
      float a = std::max({Cover(body), Cover(cap), Cover(level) * 0.85f});
      return Rgba{1, 1, 1, a};
    });
  } else if (key == "bolt") {
    static constexpr float pts[6][2] = {{6, 30}, {-16, -2}, {-2, -2}, {-8, -30}, {16, 4}, {2, 4}};
    Paint(out, 64, [](float x, float y) { return Rgba{1, 1, 1, Cover(Polygon(x, y, pts, 6))}; });
  } else if (key == "panel") {
    Paint(out, 64, [](float x, float y) {
      float d = RoundedBox(x, y, 31.0f, 31.0f, 14.0f);
      float shade = 0.9f + 0.1f * Clamp01(y / 32.0f + 0.5f);
      return Rgba{shade, shade, shade, Cover(d)};
    });
  } else if (key == "sky_stars") {
    // Bottom half: the day's horizon haze; upwards the blue deepens into a starry night, so a
    // climbing camera flies into space. Rows are v (0 bottom); stars sit on a jittered grid.
    constexpr int kSize = 512;
    // Maps a grid cell to a repeatable value in 0..1, so the same stars appear on every run. The
    // arithmetic is unsigned because it is meant to wrap, and negative cells convert cleanly.
    auto hash = [](int x, int y) {
      uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
      h = (h ^ (h >> 13)) * 1274126177u;
      return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    Paint(out, kSize, [&](float x, float y) {
      float v = y / kSize + 0.5f;
      // 0 up to the middle of the image and 1 from v = 0.92; the next line eases both ends. At v =
      // 0.71 it is 0.5 before and after easing.
      float t = Clamp01((v - 0.5f) / 0.42f);
      t = t * t * (3.0f - 2.0f * t);
      Rgba c{0.72f + (0.04f - 0.72f) * t, 0.85f + (0.06f - 0.85f) * t, 0.97f + (0.18f - 0.97f) * t,
             1};
      const float cell = 16.0f;
      // A plain cast rounds towards zero and would merge the cells on either side of the centre;
      // floor keeps them apart.
      int cx = static_cast<int>(std::floor(x / cell)), cy = static_cast<int>(std::floor(y / cell));
      // The star sits 3.2 to 12.8 pixels into its 16-pixel cell and reaches at most 1.7 + 0.5 =
      // 2.2 from its centre. It never crosses into a neighbour, so a pixel need only check its own
      // cell; larger stars or more jitter would get cut off.
      float sx = (static_cast<float>(cx) + 0.2f + 0.6f * hash(cx, cy)) * cell;
      float sy = (static_cast<float>(cy) + 0.2f + 0.6f * hash(cy, cx + 7)) * cell;
      float bright = hash(cx + 3, cy + 11);
      if (bright > 0.55f) {
        // The last factor hides stars until t passes 0.3125 and shows them fully from 0.9375, so
        // none appear in the haze.
        float star =
            Cover(std::hypot(x - sx, y - sy) - (0.6f + bright * 1.1f)) * Clamp01(t * 1.6f - 0.5f);
        c.r += (1.0f - c.r) * star;
        c.g += (1.0f - c.g) * star;
        c.b += (1.0f - c.b) * star;
      }
      return c;
    });
  } else if (key == "arrow") {
    // Points down, with a rounded head to ride on.
    static constexpr float pts[3][2] = {{-24, 14}, {24, 14}, {0, -30}};
    Paint(out, 64, [](float x, float y) {
      float d = std::min(Polygon(x, y, pts, 3), RoundedBox(x, y - 20.0f, 14.0f, 10.0f, 6.0f));
      return Rgba{1, 1, 1, Cover(d)};
    });
  } else if (key == "hand") {
    // A hand with the index finger up, the swipe hint's finger.
    Paint(out, 64, [](float x, float y) {
      // Adding to a coordinate moves the box the negative way: the finger is centred at (-2, 12)
      // and spans y from -4 to 28.
      float finger = RoundedBox(x + 2.0f, y - 12.0f, 5.0f, 16.0f, 5.0f);
      float palm = RoundedBox(x, y + 14.0f, 14.0f, 13.0f, 7.0f);
      float knuckles = RoundedBox(x + 9.0f, y + 1.0f, 8.0f, 5.0f, 4.5f);
      float thumb = RoundedBox(x + 15.0f, y + 8.0f, 4.5f, 9.0f, 4.5f);
      float d = std::min({finger, palm, knuckles, thumb});
      return Rgba{1, 1, 1, Cover(d)};
    });
  } else if (key.size() == 8 && key.compare(0, 7, "rocket-") == 0 && key[7] >= '1' &&
             key[7] <= '5') {
    // A rocket seen from the side: "rocket-1" .. "rocket-5" grow slimmer with bigger fins, so
    // each rocket has a shape of its own.
    const float v = static_cast<float>(key[7] - '1');
    const float halfW = 10.0f - 0.8f * v, fin = 6.0f + 1.5f * v;
    Paint(out, 64, [=](float x, float y) {
      float body = RoundedBox(x, y + 2.0f, halfW, 17.0f, halfW * 0.7f);
      const float nose[3][2] = {{-halfW, 12.0f}, {halfW, 12.0f}, {0, 30.0f}};
      const float finL[3][2] = {{-halfW + 1, -6.0f}, {-halfW - fin, -26.0f}, {-halfW + 1, -19.0f}};
      const float finR[3][2] = {{halfW - 1, -6.0f}, {halfW - 1, -19.0f}, {halfW + fin, -26.0f}};
      float d = std::min({body, Polygon(x, y, nose, 3), Polygon(x, y, finL, 3),
                          Polygon(x, y, finR, 3), RoundedBox(x, y + 22.0f, halfW * 0.55f, 5, 2)});
      return Rgba{1, 1, 1, Cover(d)};
    });
  } else if (key == "stripes") {
    Paint(out, 64, [](float x, float y) {
      // x + y lies between -63 and 63, so adding 64 keeps the band number positive and the
      // remainder 0 or 1. The pattern repeats every 32 pixels, which divides 64, so tiles join
      // without a break.
      bool band = static_cast<int>(std::floor((x + y + 64.0f) / 16.0f)) % 2 == 0;
      return band ? Rgba{1, 0.8f, 0.1f, 1} : Rgba{0.12f, 0.12f, 0.14f, 1};
    });
  } else {
    // An unknown id leaves `out` untouched, and the caller must not read it.
    return false;
  }
  return true;
}

}  // namespace backend
