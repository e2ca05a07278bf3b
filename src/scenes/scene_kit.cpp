/*
 * Builds scene objects in layers, so a change to a lower helper reaches those built on it. A
 * helper creates a GameObject, places it and adds the components it needs. Rect and Fill are the
 * two ways to place a UI element: Picture and Label put a component on a Rect, Backdrop puts one
 * on a Fill, and ButtonWithLabel combines a Picture with a Label. Nothing is kept here between
 * calls.
 */
#include "scenes/scene_kit.h"

namespace scenes {

GameObject* Mesh(Transform* parent, std::string name, engine::PrimitiveMesh mesh, Color color,
                 Vector3 localPosition, Vector3 localScale) {
  return Mesh(parent, std::move(name), mesh, engine::MakeMaterial(color), localPosition,
              localScale);
}

GameObject* Mesh(Transform* parent, std::string name, engine::PrimitiveMesh mesh,
                 engine::MaterialPtr material, Vector3 localPosition, Vector3 localScale) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  go->transform().SetLocalPosition(localPosition);
  go->transform().SetLocalScale(localScale);
  auto* r = go->AddComponent<engine::MeshRenderer>();
  r->mesh = mesh;
  r->material = std::move(material);
  return go;
}

GameObject* Empty(Transform* parent, std::string name, Vector3 localPosition) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  go->transform().SetLocalPosition(localPosition);
  return go;
}

GameObject* MakeCanvas(std::string name, int sortingOrder) {
  GameObject* go = GameObject::Create(std::move(name));
  engine::RectTransform::Of(*go);
  go->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
  return go;
}

GameObject* Rect(Transform* parent, std::string name, Vector2 anchor, Vector2 offset,
                 Vector2 size) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  engine::RectTransform& rt = engine::RectTransform::Of(*go);
  // Both anchors and the pivot share one point, so the rect keeps its own size whatever the
  // parent's size is. With {0.5, 0.5} its centre lies `offset` from the parent's centre; with {1,
  // 1} its far corner lies `offset` from the parent's far corner.
  rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
  rt.sizeDelta = size;
  rt.SetAnchoredPosition(offset);
  return go;
}

GameObject* Fill(Transform* parent, std::string name, float inset) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  engine::RectTransform::Of(*go).Stretch(inset);
  return go;
}

engine::Image* Picture(Transform* parent, std::string name, Vector2 anchor, Vector2 offset,
                       Vector2 size, Color color, std::string picture) {
  GameObject* go = Rect(parent, std::move(name), anchor, offset, size);
  auto* img = go->AddComponent<engine::Image>();
  img->color = color;
  img->sprite = std::move(picture);
  return img;
}

engine::Image* Backdrop(Transform* parent, std::string name, Color color) {
  auto* img = Fill(parent, std::move(name))->AddComponent<engine::Image>();
  img->color = color;
  return img;
}

engine::Text* Label(Transform* parent, std::string name, Vector2 anchor, Vector2 offset,
                    Vector2 size, std::string text, float fontSize, Color color,
                    engine::TextAlign align) {
  GameObject* go = Rect(parent, std::move(name), anchor, offset, size);
  auto* t = go->AddComponent<engine::Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  t->color = color;
  t->alignment = align;
  return t;
}

engine::Button* ButtonWithLabel(Transform* parent, std::string name, Vector2 anchor, Vector2 offset,
                                Vector2 size, std::string caption, Color color,
                                std::function<void()> onClick, float fontSize) {
  engine::Image* bg = Picture(parent, std::move(name), anchor, offset, size, color, "button");
  auto* button = bg->gameObject().AddComponent<engine::Button>();
  // The caption's rect is as large as the button and centred in it. Being a child of the image, it
  // is within reach of code that searches the button's children for texts, as ShortOfCoins::Watch
  // does.
  Label(&bg->transform(), "Label", {0.5f, 0.5f}, {0, 0}, size, std::move(caption), fontSize);
  // Calling an empty std::function throws, so an empty one is not subscribed.
  if (onClick) button->onClick.Subscribe(std::move(onClick));
  return button;
}

}  // namespace scenes
