// Small helpers the scene builders share: primitive meshes with a colour, UI rects, images,
// labels and buttons on a canvas. Every helper returns the made object so a builder can keep
// going (add components, children, references).
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// A primitive mesh at a local position and scale under `parent` (nullptr: the scene's root).
GameObject* Mesh(Transform* parent, std::string name, engine::PrimitiveMesh mesh, Color color,
                 Vector3 localPosition = {0, 0, 0}, Vector3 localScale = {1, 1, 1});
// The same with a shared material (gate planes, zones).
GameObject* Mesh(Transform* parent, std::string name, engine::PrimitiveMesh mesh,
                 engine::MaterialPtr material, Vector3 localPosition = {0, 0, 0},
                 Vector3 localScale = {1, 1, 1});
GameObject* Empty(Transform* parent, std::string name, Vector3 localPosition = {0, 0, 0});

// The screen-space canvas (reference 1080x1920, portrait).
GameObject* MakeCanvas(std::string name = "Canvas", int sortingOrder = 0);

// A UI rect anchored at `anchor` (0..1 in the parent) with its pivot there, at `offset`
// reference units from the anchor, `size` reference units large.
GameObject* Rect(Transform* parent, std::string name, Vector2 anchor, Vector2 offset, Vector2 size);
// A rect that fills its parent (inset reference units inside every edge).
GameObject* Fill(Transform* parent, std::string name, float inset = 0);

engine::Image* Picture(Transform* parent, std::string name, Vector2 anchor, Vector2 offset,
                       Vector2 size, Color color, std::string picture = {});
// A plain colour filling its parent: a screen's backdrop. Most phones are taller than the
// canvas's 1080 x 1920, and a backdrop of that fixed size would leave strips of the clear colour
// above and below it.
engine::Image* Backdrop(Transform* parent, std::string name, Color color);
engine::Text* Label(Transform* parent, std::string name, Vector2 anchor, Vector2 offset,
                    Vector2 size, std::string text, float fontSize = 56,
                    Color color = Color::White(),
                    engine::TextAlign align = engine::TextAlign::Center);
// A button with a background image and a centred caption; `onClick` may be empty.
engine::Button* ButtonWithLabel(Transform* parent, std::string name, Vector2 anchor, Vector2 offset,
                                Vector2 size, std::string caption, Color color,
                                std::function<void()> onClick = {}, float fontSize = 54);

// House colours, so every screen reads as one game.
namespace palette {
inline constexpr Color Panel{0.08f, 0.1f, 0.18f, 0.88f};
inline constexpr Color Accent{1.0f, 0.78f, 0.18f, 1};
inline constexpr Color Go{0.22f, 0.78f, 0.36f, 1};
inline constexpr Color Ad{0.55f, 0.35f, 0.95f, 1};
inline constexpr Color Muted{0.45f, 0.48f, 0.56f, 1};
inline constexpr Color Danger{0.92f, 0.28f, 0.24f, 1};
inline constexpr Color Ink{1, 1, 1, 1};
}  // namespace palette

}  // namespace scenes
