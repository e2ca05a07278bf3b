/*
 * Connects component lifetimes and the scene settings to the MediaSystem, which holds the actual
 * state. Awake registers through Get, while OnDestroy uses Find and does nothing if the system is
 * absent. Mesh renderers go through ListRenderer because their slot must be recorded.
 */
#include "engine/mesh_renderer.h"

#include "engine/media_system.h"

namespace engine {

void MeshRenderer::Awake() {
  MediaSystem::Get().ListRenderer(this);
}
void MeshRenderer::OnDestroy() {
  if (MediaSystem* m = MediaSystem::Find()) m->UnlistRenderer(this);
}

void Light::Awake() {
  MediaSystem::Get().lights.push_back(this);
}
void Light::OnDestroy() {
  // Erasing keeps the other lights in wake order, which decides the one that lights the frame.
  if (MediaSystem* m = MediaSystem::Find()) MediaSystem::Unlist(m->lights, this);
}

void TextMesh::Awake() {
  MediaSystem::Get().textMeshes.push_back(this);
}
void TextMesh::OnDestroy() {
  if (MediaSystem* m = MediaSystem::Find()) MediaSystem::Unlist(m->textMeshes, this);
}

MaterialPtr RenderSettings::skybox() {
  return MediaSystem::Get().skybox;
}
void RenderSettings::SetSkybox(MaterialPtr material) {
  MediaSystem::Get().skybox = std::move(material);
}
SkyLook RenderSettings::skyLook() {
  return MediaSystem::Get().skyLook;
}
void RenderSettings::SetSkyLook(const SkyLook& look) {
  MediaSystem::Get().skyLook = look;
}
Color RenderSettings::ambientLight() {
  return MediaSystem::Get().ambientLight;
}
void RenderSettings::SetAmbientLight(Color color) {
  MediaSystem::Get().ambientLight = color;
}

}  // namespace engine
