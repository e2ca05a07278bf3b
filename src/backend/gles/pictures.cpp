/*
 * Resolves a picture id to a GL texture and remembers the answer. On a miss Get calls Load, which
 * decodes a PNG if the file exists or generates the image if not, then uploads both kinds the same
 * way, bottom row first. Failures are cached as well, with texture 0, so a bad id is logged and
 * tried once until Release empties the map.
 */
#include "backend/gles/pictures.h"

#include <stb/stb_image.h>

#include <cstring>
#include <vector>

#include "backend/gles/assets.h"
#include "backend/gles/gl.h"
#include "backend/gles/procedural_pictures.h"
#include "engine/log.h"

namespace backend {

const PictureCache::Picture& PictureCache::Get(const std::string& id) {
  auto found = pictures_.find(id);
  if (found != pictures_.end()) return found->second;
  // References into an unordered_map survive later insertions, so a returned Picture stays valid
  // until Release.
  return pictures_.emplace(id, Load(id)).first->second;
}

PictureCache::Picture PictureCache::Load(const std::string& id) {
  Picture picture;
  std::string path = AssetPath(root_, "pictures", id, ".png");
  if (path.empty()) {
    engine::Debug::LogWarning("The picture id '" + id +
                              "' is not a plain file name; drawing a placeholder.");
    return picture;
  }
  std::vector<unsigned char> flipped;
  int w = 0, h = 0;
  if (FileExists(path)) {
    int channels = 0;
    // The final 4 asks for RGBA whatever the file holds; `channels` receives the file's own count.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels || w <= 0 || h <= 0 || w > 8192 || h > 8192) {
      engine::Debug::LogWarning("The picture '" + path + "' could not be read (" +
                                (pixels ? "too large" : stbi_failure_reason()) +
                                "); drawing a placeholder.");
      // An image refused for its size was still decoded, so its buffer must be freed here.
      if (pixels) stbi_image_free(pixels);
      return picture;
    }
    // Files store the top row first; GL textures start at the bottom.
    flipped.resize(static_cast<size_t>(w) * h * 4);
    const size_t row = static_cast<size_t>(w) * 4;
    // With h = 4, file row 0 lands in row 3 and file row 3 in row 0.
    for (int y = 0; y < h; ++y)
      std::memcpy(flipped.data() + static_cast<size_t>(h - 1 - y) * row,
                  pixels + static_cast<size_t>(y) * row, row);
    stbi_image_free(pixels);
  } else {
    Image generated;
    if (!MakeProceduralPicture(id, generated)) {
      engine::Debug::Log("No picture for '" + id + "'; using the plain look.");
      return picture;
    }
    w = generated.width;
    h = generated.height;
    flipped = std::move(generated.rgba);
  }

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  gl::UploadWithMipmaps(w, h, 4, flipped.data());
  // The filter is fixed at creation, so a later SetMinFilter does not reach textures already
  // cached.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter_));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gl::CheckErrors("loading a picture");
  picture.texture = texture;
  picture.width = w;
  picture.height = h;
  return picture;
}

void PictureCache::Release() {
  for (auto& [id, picture] : pictures_)
    if (picture.texture) glDeleteTextures(1, &picture.texture);
  pictures_.clear();
}

}  // namespace backend
