// Pictures by id, made into GL textures on first use and kept: assets/pictures/<id>.png when
// such a file exists, else one of the generated pictures (procedural_pictures.h). An unknown id
// or a broken file gives a placeholder (no texture), which UI draws as a tinted rounded
// rectangle and meshes as plain colour.
#pragma once

#include <string>
#include <unordered_map>

namespace backend {

class PictureCache {
 public:
  struct Picture {
    unsigned texture = 0;  // GL name; 0 for a placeholder
    int width = 0, height = 0;
  };

  void SetRoot(std::string assetsDir) { root_ = std::move(assetsDir); }
  // How textures made from now on are minified (a GL mipmap filter).
  void SetMinFilter(unsigned filter) { minFilter_ = filter; }
  // Needs the GL context current.
  const Picture& Get(const std::string& id);
  void Release();  // deletes the textures (context current)

 private:
  Picture Load(const std::string& id);
  std::string root_ = "assets";
  unsigned minFilter_ = 0x2703;  // GL_LINEAR_MIPMAP_LINEAR
  std::unordered_map<std::string, Picture> pictures_;
};

}  // namespace backend
