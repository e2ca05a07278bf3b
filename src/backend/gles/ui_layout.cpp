#include "backend/gles/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "backend/gles/render_frame.h"
#include "engine/log.h"

namespace backend {

namespace {

using engine::Color;
using engine::Matrix4;
using engine::Vector2;
using engine::Vector3;

// UI picture ids drawn as crisp rounded shapes at any size instead of a stretched texture.
bool IsShapePicture(const std::string& id) {
  size_t slash = id.find_last_of('/');
  std::string key = id.substr(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = key.find_last_of('.');
  if (dot != std::string::npos && dot > 0) key.resize(dot);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key == "panel" || key == "button" || key == "bar" || key == "marker" || key == "pointer";
}

}  // namespace

void UiLayout::Build(const engine::RenderList& list, int width, int height, FontAtlas& font,
                     PictureCache& pictures) {
  font_ = &font;
  pictures_ = &pictures;
  screenSize_ = {static_cast<float>(width), static_cast<float>(height)};
  uiScale_ = static_cast<float>(std::min(width * 16 / 9, height)) / 960.0f;
  vertices_.clear();
  batches_.clear();
  worldTextQuads_ = 0;
  if (list.camera.valid)
    for (const engine::TextRun& t : list.worldTexts) AddWorldText(t);
  worldTextQuads_ = static_cast<uint32_t>(vertices_.size() / 4);
  batches_.push_back({0, worldTextQuads_, 0});
  const int quadCount = static_cast<int>(list.quads.size());
  const int textCount = static_cast<int>(list.screenTexts.size());
  // Whatever an opaque full-screen background covers is never seen: start the UI there.
  size_t start = 0;
  bool covered = false;  // an opaque backdrop hides the screen's own background too
  for (size_t i = list.uiOrder.size(); i-- > 0;) {
    const int entry = list.uiOrder[i];
    if (entry >= 0 && entry < quadCount &&
        IsOpaqueBackdrop(list.quads[static_cast<size_t>(entry)])) {
      start = i;
      covered = true;
      break;
    }
  }
  if (!list.camera.valid && !covered) {
    // Scenes without a camera (launch, loading) stand on a soft gradient of the background
    // colour rather than a flat fill.
    PushQuad(screenSize_ * 0.5f, screenSize_, 0.0f, list.camera.background, 6.0f, 1.0f, 0.0f, 0.0f);
  }
  for (size_t i = start; i < list.uiOrder.size(); ++i) {
    const int entry = list.uiOrder[i];
    if (entry >= 0 && entry < quadCount) {
      const engine::UIQuad& q = list.quads[static_cast<size_t>(entry)];
      if (!q.picture.empty() && !IsShapePicture(q.picture)) {
        unsigned texture = pictures_->Get(q.picture).texture;
        UiBatch& b = batches_.back();
        if (texture && b.texture && b.texture != texture)
          batches_.push_back({texture, static_cast<uint32_t>(vertices_.size() / 4), 0});
        else if (texture)
          b.texture = texture;
      }
      AddQuad(q);
    } else if (entry < 0 && -(entry + 1) < textCount) {
      AddScreenText(list.screenTexts[static_cast<size_t>(-(entry + 1))]);
    } else if (!warnedOrder_) {
      warnedOrder_ = true;
      engine::Debug::LogWarning(
          "The UI draw order names an item that is not in the list; skipping it.");
    }
    batches_.back().quads = static_cast<uint32_t>(vertices_.size() / 4) - batches_.back().firstQuad;
  }
  if (batches_.back().quads == 0) batches_.pop_back();
}

bool UiLayout::IsOpaqueBackdrop(const engine::UIQuad& q) const {
  return q.picture.empty() && q.color.a >= 0.99f && q.rotation == 0.0f && q.fillAmount >= 1.0f &&
         q.min.x <= 0.5f && q.min.y <= 0.5f && q.max.x >= screenSize_.x - 0.5f &&
         q.max.y >= screenSize_.y - 0.5f;
}

void UiLayout::PushQuad(Vector2 centre, Vector2 size, float rotation, const Color& color,
                        float kind, float fill, float method, float radius, Vector2 part0,
                        Vector2 part1) {
  // Big quads get a shader variant of their own kind: a fiftieth of the screen is a button.
  const Vector2 partSize = (part1 - part0) * size;
  MarkKind(static_cast<int>(kind), partSize.x * partSize.y >= screenSize_.x * screenSize_.y * 0.02f,
           kind != 6.0f || color.a < 0.99f);
  float angle = glm::radians(rotation);
  float c = std::cos(angle), s = std::sin(angle);
  static constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& corner : kCorners) {
    const Vector2 local = part0 + Vector2(corner[0], corner[1]) * (part1 - part0);
    Vector2 offset = (local - 0.5f) * size;
    UiVertex v;
    v.position[0] = centre.x + c * offset.x - s * offset.y;
    v.position[1] = centre.y + s * offset.x + c * offset.y;
    v.position[2] = 0;
    v.uv[0] = v.local[0] = local.x;
    v.uv[1] = v.local[1] = local.y;
    v.size[0] = size.x;
    v.size[1] = size.y;
    SetColor(v.color, color);
    v.params[0] = kind;
    v.params[1] = fill;
    v.params[2] = method;
    v.params[3] = radius;
    vertices_.push_back(v);
  }
}

void UiLayout::AddQuad(const engine::UIQuad& q) {
  Vector2 size = q.max - q.min;
  float fill = std::clamp(q.fillAmount, 0.0f, 1.0f);
  if (!(size.x > 0.0f) || !(size.y > 0.0f) || q.color.a <= 0.0f || !(fill > 0.0f)) return;
  const float shortSide = std::min(size.x, size.y);
  // Backgrounds that reach a screen edge (full-screen covers, the banner strip) stay square.
  const float edge = 1.5f;
  const bool inset = q.min.x > edge && q.min.y > edge && q.max.x < screenSize_.x - edge &&
                     q.max.y < screenSize_.y - edge;
  float kind = 0.0f, radius = 0.0f;
  bool shadow = false;
  if (!q.picture.empty() && IsShapePicture(q.picture)) {
    kind = 3.0f;
    radius = std::min(shortSide * 0.5f, 24.0f * uiScale_);
    shadow = shortSide >= 36.0f * uiScale_;
  } else if (!q.picture.empty()) {
    if (pictures_->Get(q.picture).texture) {
      kind = 1.0f;
    } else {
      kind = 3.0f;
      radius = shortSide * 0.22f;
    }
  } else if (IsOpaqueBackdrop(q)) {
    // An opaque full-screen background (launch, loading): the same soft gradient as a scene
    // without a camera, instead of a flat fill.
    kind = 6.0f;
  } else if (inset) {
    // Plain panels get softly rounded corners too; small bits keep their shape.
    kind = 3.0f;
    radius = std::min(shortSide * 0.5f, 12.0f * uiScale_);
    shadow = shortSide >= 60.0f * uiScale_ && q.color.a >= 0.5f;
  }
  Vector2 centre = (q.min + q.max) * 0.5f;
  if (shadow && fill >= 1.0f) {
    // A soft drop shadow lifts the panel off the scene behind it.
    const float soft = 9.0f * uiScale_;
    const Vector2 drop = {0.0f, -5.0f * uiScale_};
    const Vector2 shadowCentre = centre + drop, shadowSize = size + Vector2(soft * 2.0f);
    const Color shade{0, 0, 0, 0.3f * q.color.a};
    const float shadowRadius = radius + soft * 0.5f;
    // Under an opaque, upright panel only a frame of the shadow shows: the middle, where the
    // panel covers it, is left out (on a software rasteriser a big panel's shadow costs as much
    // as the panel).
    const Vector2 hole0 = q.min + Vector2(radius + 2.0f), hole1 = q.max - Vector2(radius + 2.0f);
    if (q.color.a >= 0.99f && q.rotation == 0.0f && hole1.x > hole0.x && hole1.y > hole0.y) {
      const Vector2 origin = shadowCentre - shadowSize * 0.5f;
      const Vector2 h0 = (hole0 - origin) / shadowSize, h1 = (hole1 - origin) / shadowSize;
      const Vector2 parts[4][2] = {{{0, 0}, {1, h0.y}},         // below the hole
                                   {{0, h1.y}, {1, 1}},         // above it
                                   {{0, h0.y}, {h0.x, h1.y}},   // left of it
                                   {{h1.x, h0.y}, {1, h1.y}}};  // right of it
      for (const auto& part : parts)
        PushQuad(shadowCentre, shadowSize, 0.0f, shade, 4.0f, 1.0f, soft, shadowRadius, part[0],
                 part[1]);
    } else {
      PushQuad(shadowCentre, shadowSize, q.rotation, shade, 4.0f, 1.0f, soft, shadowRadius);
    }
  }
  PushQuad(centre, size, q.rotation, q.color, kind, fill,
           static_cast<float>(std::min<uint8_t>(q.fillMethod, 2)), radius);
}

void UiLayout::MarkKind(int kind, bool large, bool blended) {
  const unsigned bit = 1u << kind;
  UiBatch* b = &batches_.back();
  const auto first = static_cast<uint32_t>(vertices_.size() / 4);
  // A large quad goes in a batch of its kind only; after one, another kind starts a new batch;
  // and blending is switched per batch.
  const bool split =
      (large && b->kinds != bit) || (b->large && !(b->kinds & bit)) || blended != b->blended;
  if (first > b->firstQuad && split) {
    b->quads = first - b->firstQuad;
    batches_.push_back({b->texture, first, 0});
    b = &batches_.back();
  }
  b->kinds |= bit;
  b->large = b->large || large;
  b->blended = blended;
}

namespace {
void PushGlyph(std::vector<UiVertex>& out, const GlyphQuad& g, const Color& color,
               const Matrix4* world, Vector2 offset, float kind = 2.0f) {
  const float xs[4] = {g.x0, g.x1, g.x1, g.x0};
  const float ys[4] = {g.y0, g.y0, g.y1, g.y1};
  const float us[4] = {g.u0, g.u1, g.u1, g.u0};
  const float vs[4] = {g.v0, g.v0, g.v1, g.v1};
  for (int k = 0; k < 4; ++k) {
    UiVertex v{};
    engine::Vector4 p(xs[k] + offset.x, ys[k] + offset.y, 0.0f, 1.0f);
    if (world) p = *world * p;
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
    v.uv[0] = us[k];
    v.uv[1] = vs[k];
    SetColor(v.color, color);
    v.params[0] = kind;
    v.params[1] = 1.0f;
    out.push_back(v);
  }
}
}  // namespace

void UiLayout::AddScreenText(const engine::TextRun& t) {
  if (t.text.empty() || t.color.a <= 0.0f || !font_->loaded()) return;
  float boxWidth = std::max(0.0f, t.max.x - t.min.x);
  glyphs_.clear();
  TextBlock block = font_->Layout(t.text, t.fontSize, boxWidth, boxWidth, t.align, glyphs_);
  float x = t.min.x;
  if (boxWidth <= 0.0f)  // a point: align around it
    x -= t.align == engine::TextAlign::Center  ? block.width * 0.5f
         : t.align == engine::TextAlign::Right ? block.width
                                               : 0.0f;
  float top = (t.min.y + std::max(t.min.y, t.max.y)) * 0.5f + block.height * 0.5f;
  // Light text gets a soft dark halo, a little below it, so it reads over the bright sky and
  // track as well as on the dark panels.
  const float luma = 0.3f * t.color.r + 0.59f * t.color.g + 0.11f * t.color.b;
  if (luma > 0.5f && t.fontSize >= 14.0f * uiScale_) {
    MarkKind(7, false);
    const float drop = std::max(1.0f, t.fontSize * 0.05f);
    const Color shade{0.03f, 0.04f, 0.12f, t.color.a * 0.55f};
    for (const GlyphQuad& g : glyphs_)
      PushGlyph(vertices_, g, shade, nullptr, {x + drop * 0.3f, top - drop}, 7.0f);
  }
  MarkKind(2, false);
  for (const GlyphQuad& g : glyphs_) PushGlyph(vertices_, g, t.color, nullptr, {x, top});
}

void UiLayout::AddWorldText(const engine::TextRun& t) {
  if (t.text.empty() || t.color.a <= 0.0f || !font_->loaded()) return;
  glyphs_.clear();
  TextBlock block = font_->Layout(t.text, t.fontSize, 0.0f, 0.0f, t.align, glyphs_);
  for (const GlyphQuad& g : glyphs_)
    PushGlyph(vertices_, g, t.color, &t.world, {-block.width * 0.5f, block.height * 0.5f}, 5.0f);
}

}  // namespace backend
