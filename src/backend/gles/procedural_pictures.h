// Pictures drawn in code, so the game has icons without shipping art: a picture id names one
// of a few generated images. Ids are matched on their last path part, without extension and
// case ("ui/Coin.png" is "coin"). Unknown ids have no generated image.
//
//   checker  grey two-tone tiles (ground, tracks)     circle  soft white disc
//   ring     white ring                               star    five-pointed star
//   coin     gold coin with a rim                     battery battery outline with a cap
//   bolt     lightning bolt                           panel   white rounded rectangle
//   stripes  diagonal stripes (hazards)           sky_stars  day haze below, starry night above
//   hand     a hand pointing up (gesture hints)    rocket-N  rocket silhouette, shape N of 1..5
//   arrow    an arrow pointing down (pointers)
// White images are meant to be tinted by the quad's or material's colour.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace backend {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // bottom row first, as GL textures are laid out
};

// Fills `out` and returns true when `id` names a generated picture.
bool MakeProceduralPicture(std::string_view id, Image& out);

}  // namespace backend
