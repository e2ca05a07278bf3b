// Every text the player meets in the first level and its idle visit, and on the screens beyond
// them (the start screen's boosts, the level-3 pop-up, the battery offer, the shop on every
// rocket, the pause panel and the settings over it), as the frame hands it to the renderer: at
// least 14 pixels a line, laid out with the shipped font inside the box it was given (no word
// spilling out, no lines below the box), and no two boxes holding words overlapping each other.
#ifdef VOLTLIFT_HAS_SDL
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "backend/gles/font_atlas.h"
#include "economy/rocket_upgrade.h"
#include "engine/render_list.h"
#include "gallery.h"
#include "level/level_content.h"
#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/game_screens.h"
#include "scenes/idle_scene.h"
#include "state/game_constants.h"

namespace {

constexpr float kSmallest = 14;  // pixels per line
constexpr float kSlack = 1.5f;   // pixels: rounding of the layout
constexpr float kReading = 30;   // world units from the camera within which words must read
namespace b = scenes::buttons;

// Covers meant to lie over what is under them: notices shown for a moment, and the energy
// button's cover while its price is short.
bool Covering(const engine::GameObject& go) {
  return go.name == "NotEnoughCoins" || go.name == "SoundNotice" || go.name == "EnergyBlockBtn";
}

class TextCheck {
 public:
  TextCheck() {
    loaded_ = font_.Load(std::string(VOLTLIFT_BUILD_ASSETS) + "/fonts/DejaVuSans-Bold.ttf");
  }
  bool loaded() const { return loaded_; }

  void ScreenTexts(const engine::RenderList& list) {
    for (const engine::TextRun& t : list.screenTexts) {
      if (t.text.empty() || t.color.a <= 0.05f || faults_.count(t.text)) continue;
      const float w = t.max.x - t.min.x, h = t.max.y - t.min.y;
      backend::TextBlock block = font_.Layout(t.text, t.fontSize, w, w, t.align, glyphs_);
      std::string why;
      if (t.fontSize < kSmallest)
        why = std::to_string(t.fontSize) + " px a line";
      else if (w > 0 && block.width > w + kSlack)
        why = std::to_string(block.width) + " px wide in a box of " + std::to_string(w);
      else if (h > 0 && block.height > h + kSlack)
        why = std::to_string(block.height) + " px tall in a box of " + std::to_string(h);
      if (!why.empty()) faults_[t.text] = where_ + why;
    }
  }

  // Words in the world: signs, labels and counts within reading distance of the camera (or all
  // of them, `near` false).
  void WorldTexts(const engine::RenderList& list, bool near) {
    const engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    for (const engine::TextRun& t : list.worldTexts) {
      if (t.text.empty() || t.color.a <= 0.05f || faults_.count(t.text)) continue;
      const engine::Vector3 centre(t.world[3]);
      const engine::Vector3 up(t.world * engine::Vector4(0, t.fontSize * 0.5f, 0, 0));
      const engine::Vector3 top = cam->WorldToScreenPoint(centre + up);
      const engine::Vector3 bottom = cam->WorldToScreenPoint(centre - up);
      if (top.z <= 0 || bottom.z <= 0 || (near && top.z > kReading)) continue;
      if (top.x < 0 || top.x > engine::Screen::width() || top.y < 0 ||
          top.y > engine::Screen::height())
        continue;
      const float px = glm::length(engine::Vector2(top) - engine::Vector2(bottom));
      if (px < kSmallest) faults_[t.text] = where_ + std::to_string(px) + " px a line in the world";
    }
  }

  // The boxes that hold words (a text's nearest picture: a button, a card, a pill) must not run
  // into each other, unless one is inside the other or belongs to an overlay with a backdrop of
  // its own, which covers what is under it on purpose.
  void Boxes() {
    std::set<engine::GameObject*> boxes;
    for (engine::Text* t : engine::FindObjectsOfType<engine::Text>()) {
      if (!t->isActiveAndEnabled() || t->text.empty() || t->color.a <= 0.05f) continue;
      for (engine::Transform* p = t->transform().parent(); p; p = p->parent()) {
        auto* image = p->gameObject().GetComponent<engine::Image>();
        if (image && image->isActiveAndEnabled() && !image->sprite.empty()) {
          boxes.insert(&p->gameObject());
          break;
        }
      }
    }
    const float screen = static_cast<float>(engine::Screen::width() * engine::Screen::height());
    auto layer = [screen](engine::GameObject* go) -> engine::Transform* {
      for (engine::Transform* p = &go->transform(); p; p = p->parent()) {
        auto* image = p->gameObject().GetComponent<engine::Image>();
        auto* rect = engine::RectTransform::On(p->gameObject());
        if (image && image->isActiveAndEnabled() && rect) {
          const engine::Rect r = rect->screenRect();
          if (r.width() * r.height() >= 0.9f * screen) return p;
        }
      }
      return nullptr;
    };
    for (engine::GameObject* a : boxes)
      for (engine::GameObject* c : boxes) {
        if (a >= c || Covering(*a) || Covering(*c)) continue;
        if (a->transform().IsChildOf(c->transform()) || c->transform().IsChildOf(a->transform()))
          continue;
        if (layer(a) != layer(c)) continue;
        const engine::Rect ra = engine::RectTransform::On(*a)->screenRect();
        const engine::Rect rc = engine::RectTransform::On(*c)->screenRect();
        const float w = std::min(ra.max.x, rc.max.x) - std::max(ra.min.x, rc.min.x);
        const float h = std::min(ra.max.y, rc.max.y) - std::max(ra.min.y, rc.min.y);
        if (w <= kSlack || h <= kSlack) continue;
        const std::string pair =
            a->name < c->name ? a->name + " and " + c->name : c->name + " and " + a->name;
        faults_.emplace(pair, where_ + "overlap by " + std::to_string(static_cast<int>(w)) + " x " +
                                  std::to_string(static_cast<int>(h)) + " px");
      }
  }

  void At(std::string where) { where_ = std::move(where) + ": "; }
  std::string Report() const {
    std::string report;
    for (const auto& [text, why] : faults_) report += "\n  \"" + text + "\": " + why;
    return report;
  }
  bool clean() const { return faults_.empty(); }

 private:
  backend::FontAtlas font_;
  bool loaded_ = false;
  std::vector<backend::GlyphQuad> glyphs_;
  std::map<std::string, std::string> faults_;  // one line per text or pair of boxes
  std::string where_;
};

TEST(UiText, EveryTextIsLargeEnoughAndInsideItsBox) {
  TextCheck check;
  ASSERT_TRUE(check.loaded());
  double idleSince = -1;
  app::Options options;
  std::string failure = app::PlayFirstLevel(options, [&] {
    const engine::RenderList& list = engine::CurrentRenderList();
    const bool idle = engine::SceneManager::GetActiveSceneBuildIndex() == scenes::kIdleScene;
    if (list.frame % 6 == 0) {
      check.ScreenTexts(list);
      check.WorldTexts(list, !idle);  // the idle scene's are all within reading distance
      check.Boxes();
    }
    if (idle && idleSince < 0) idleSince = engine::Time::timeAsDouble();
    return !(idle && engine::Time::timeAsDouble() - idleSince > 6);
  });
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(check.clean()) << "texts too small or outside their box, or boxes overlapping:"
                             << check.Report();
}

// The screens the first level does not show, at the narrowest and the reference phone.
TEST(UiText, TheScreensBeyondTheFirstLevelFitToo) {
  TextCheck check;
  ASSERT_TRUE(check.loaded());
  using game::GameConstants;
  struct Case {
    const char* what;
    int level, coins;
    std::vector<std::pair<int, const char*>> presses;  // button names pressed at frame N
    std::vector<int> escapes;                          // frames Escape is pressed at
    bool ownsLater = false;  // owns the second and the last rocket, the first selected
  };
  std::vector<std::pair<int, const char*>> paging{{30, b::kRocketShop}};
  for (int i = 0; i < 18; ++i) paging.push_back({60 + 12 * i, b::kNextRocket});
  paging.push_back({290, b::kUnlock});
  // With a better rocket owned the way back to it shows on every rocket below it, over either
  // panel.
  std::string error;
  const auto file = game::LoadRocketFile(game::ContentDir() + "/rockets.json", error);
  ASSERT_TRUE(file) << error;
  const int rockets = static_cast<int>(file->rockets.size());
  std::vector<std::pair<int, const char*>> pagingBack{{30, b::kRocketShop}};
  for (int i = 0; i + 1 < rockets; ++i) pagingBack.push_back({60 + 6 * i, b::kNextRocket});
  const int pagedToTheLast = 60 + 6 * rockets;
  const Case cases[] = {
      {"level 2 start", 2, 720, {}, {}},
      {"level 2 start short of coins", 2, 50, {{30, b::kEnergy}}, {}},
      {"level 3 pop-up", 3, 77, {}, {}},
      {"level 5 battery offer", 5, 300, {}, {}},
      {"the shop, every rocket", 3, 77, paging, {}},
      {"the shop with a better rocket owned, every rocket", 3, 77, pagingBack, {}, true},
      {"pause and its settings", 2, 720, {{50, b::kPauseSettings}}, {30}},
  };
  std::map<std::string, std::set<int>> withTheWayBack;  // by phone: rockets it showed on
  for (const auto& [w, h] : {std::pair{540, 960}, std::pair{360, 800}})
    for (const Case& c : cases) {
      check.At(std::string(c.what) + " at " + std::to_string(w) + "x" + std::to_string(h));
      std::string failure = app::PlayStaged(
          w, h, scenes::kGameScene,
          [&c, &file](GameConstants& gc) {
            gc.currentLevelNo = c.level;
            gc.Coins = c.coins;
            if (!c.ownsLater) return;
            gc.rocketList.clear();
            for (const game::RocketEntry& r : file->rockets) gc.rocketList.push_back(r.rocket);
            gc.rocketList[1].unlocked = gc.rocketList.back().unlocked = true;
            gc.selectedRocketIndex = 0;
          },
          [&](int frame) {
            for (const auto& [at, name] : c.presses)
              if (at == frame) engine::UI::PressButton(name);
            for (int at : c.escapes) {
              if (at == frame) engine::InputWriter::Key(engine::KeyCode::Escape, true);
              if (at + 1 == frame) engine::InputWriter::Key(engine::KeyCode::Escape, false);
            }
            if (frame > 20 && frame % 4 == 0) {
              check.ScreenTexts(engine::CurrentRenderList());
              check.Boxes();
              if (c.ownsLater && engine::UI::FindButton(b::kBestRocket))
                withTheWayBack[std::to_string(w)].insert(
                    engine::FindObjectOfType<game::RocketUpgrade>()->shownRocket());
            }
            return frame < (c.ownsLater ? pagedToTheLast + 20 : 320);
          });
      EXPECT_EQ(failure, "") << c.what;
    }
  // So the check saw it on every rocket below the last on both phones, and never on the last.
  for (const char* phone : {"540", "360"}) {
    const std::set<int>& seen = withTheWayBack[phone];
    EXPECT_EQ(seen.size(), static_cast<size_t>(rockets - 1)) << phone;
    EXPECT_FALSE(seen.count(rockets - 1)) << phone;
  }
  EXPECT_TRUE(check.clean()) << "texts too small or outside their box, or boxes overlapping:"
                             << check.Report();
}

// The idle scene at every supported portrait width: its signs and price tags read.
TEST(UiText, TheIdleSceneReadsOnEveryPhone) {
  TextCheck check;
  ASSERT_TRUE(check.loaded());
  for (const auto& [w, h] : {std::pair{360, 800}, std::pair{390, 844}, std::pair{540, 960}}) {
    check.At("the idle scene at " + std::to_string(w) + "x" + std::to_string(h));
    std::string failure = app::PlayStaged(
        w, h, scenes::kIdleScene,
        [](game::GameConstants& gc) {
          gc.currentLevelNo = 2;
          gc.Coins = 40;
        },
        [&](int frame) {
          if (frame > 20 && frame % 10 == 0) {
            const engine::RenderList& list = engine::CurrentRenderList();
            check.ScreenTexts(list);
            check.WorldTexts(list, false);
            check.Boxes();
          }
          return frame < 200;
        });
    EXPECT_EQ(failure, "");
  }
  EXPECT_TRUE(check.clean()) << "texts too small or outside their box, or boxes overlapping:"
                             << check.Report();
}

}  // namespace
#endif
