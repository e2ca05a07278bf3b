// Makes the glyph atlas the game loads beside its font, so that a start-up does not rasterise
// distance fields: printable ASCII (in the order the game places it), the replacement mark, and
// every character of the given UTF-8 files (the characters beyond ASCII the game's texts use).
// The game's own FontAtlas makes the glyphs, so they are the ones it would make at start-up.
//
//   glyph_atlas FONT OUT [CHARACTERS...]
//
// Built for the machine that builds, also when the game is built for the browser.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backend/gles/font_atlas.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: glyph_atlas FONT OUT [CHARACTERS...]\n");
    return 2;
  }
  backend::FontAtlas atlas;
  if (!atlas.Load(argv[1], /*prebuilt=*/false)) return 1;
  atlas.Prepare(0xFFFD);
  std::vector<uint32_t> codepoints;
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "glyph_atlas: cannot read %s\n", argv[i]);
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    backend::DecodeUtf8(text, codepoints);
    // Control characters are laid out, not drawn.
    for (uint32_t cp : codepoints)
      if (cp >= 0x20 && cp != 0x7F) atlas.Prepare(cp);
  }
  if (!atlas.Save(argv[2])) return 1;
  std::printf("glyph_atlas: %zu glyphs -> %s\n", atlas.glyphCount(), argv[2]);
  return 0;
}
