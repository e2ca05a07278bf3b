// Batteries and the level pieces that change them: cell segments, cells, gates and the cell
// pop-up, cell boxes, robots, the battery upgrade reset and the finish.
#include <gtest/gtest.h>

#include <algorithm>

#include "chain_scene.h"
#include "level/add_cell_gate.h"
#include "level/robot.h"

namespace chain_test {
namespace {

using game::Battery;
using game::GameConstants;

// Exercises the battery chain and the level pieces that act on it, then reads back what changed. A
// test calls Build first, then either calls the battery or controller directly or sets
// IsPlayerMoving and lets RunFor carry the chain into the piece. Results come from BodyParts,
// TotalCells and the recorded sounds and haptics. GameConstants is shared state, so a battery
// level that the build itself must see is set before Build.
class PiecesTest : public ChainScene {
 protected:
  // Which cell segments of a battery's current model are lit (1..n-1).
  static std::vector<int> Lit(Battery* b) {
    std::vector<int> lit;
    Transform* model = b->currentModel();
    // Child 0 is skipped because it is not a segment, which is why a five-cell model has six
    // children. The result ascends by child index, so it says which segments are lit but not in
    // what order.
    for (int i = 1; i < model->childCount(); ++i)
      if (model->GetChild(i)->gameObject().activeSelf()) lit.push_back(i);
    return lit;
  }
  // Relies on the label being the canvas's second child; the text sits on the label's own child 0.
  engine::Transform* PopupLabel() const { return pc->canvasObj->GetChild(1); }
};

TEST_F(PiecesTest, FiveCellBatteryLightsSegmentsFromTheLastAndGrowsANewHeadWhenFull) {
  Build({}, {}, false);
  Battery* b = Head();
  ASSERT_EQ(b->modelChildCount(), 6);
  // childIndex is the segment the next fill will light. It counts down from the last child, so
  // here 5 means empty, 2 means three cells lit and 0 means full.
  EXPECT_EQ(b->childIndex, 5);
  EXPECT_TRUE(Lit(b).empty());
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) {
    order.push_back(b->childIndex);
    b->FillBatteryCell();
  }
  EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(Lit(b), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(b->childIndex, 0);
  ASSERT_EQ(pc->BodyParts.size(), 2u) << "the fifth fill made a new empty head";
  // b is now the battery behind the new head, so the new one has to be fetched with Head().
  EXPECT_EQ(pc->currentBattery.get(), Head());
  EXPECT_EQ(Head()->charge(), 0);
  // A cell's sound for each segment, then the new head's own.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), game::LevelSound::NewCellAdd), 5);
  ASSERT_EQ(sounds.size(), 6u);
  EXPECT_EQ(sounds.back(), game::LevelSound::BatteryJoin);

  // A full battery asked to fill again grows the chain without lighting anything.
  b->FillBatteryCell();
  // b's childIndex is already 0, so this fill goes straight to growth: two batteries become three.
  EXPECT_EQ(pc->BodyParts.size(), 3u);
  EXPECT_EQ(Lit(b).size(), 5u);
  // Past the last segment: nothing.
  Head()->childIndex = 9;
  Head()->FillBatteryCell();
  EXPECT_EQ(pc->BodyParts.size(), 3u);
}

TEST_F(PiecesTest, DischargingTheLastCellRemovesTheBatteryOrEmptiesTheOnlyOne) {
  game::PlayerSettings s;
  s.initialBatteries = 2;
  Build({}, s, false);
  Fill(BatteryAt(1), 3);
  Fill(Head(), 1);
  // Held as a pointer because the discharge takes this battery out of the chain, and slot 0 then
  // belongs to the next one.
  GameObject* head = pc->BodyParts[0].get();
  Head()->DischargeBatteryCell();
  EXPECT_TRUE(head->isDestroying() || pc->IndexOf(head) < 0);
  ASSERT_EQ(pc->BodyParts.size(), 1u);
  EXPECT_EQ(Head()->charge(), 3) << "the next battery is current, its cells untouched";
  // Three discharges take the remaining battery from 3 cells to 0. The fourth, below, finds it
  // empty and must still leave it in the chain.
  for (int i = 0; i < 3; ++i) Head()->DischargeBatteryCell();
  ASSERT_EQ(pc->BodyParts.size(), 1u) << "the only battery is emptied and kept";
  EXPECT_EQ(Head()->charge(), 0);
  Head()->DischargeBatteryCell();
  EXPECT_EQ(pc->BodyParts.size(), 1u);
}

TEST_F(PiecesTest, WholeDischargeKeepsTheCountAndFullBatteryLightsAll) {
  Build({}, {}, false);
  Battery* b = Head();
  Fill(b, 3);
  b->DischargeBattery();
  EXPECT_TRUE(Lit(b).empty());
  // Three fills moved childIndex from 5 to 2. DischargeBattery turns the segments off but leaves
  // the index, so the two no longer agree.
  EXPECT_EQ(b->childIndex, 2) << "the rocket filling reads it afterwards";
  b->FullBattery();
  EXPECT_EQ(Lit(b).size(), 5u);
  // Five single fills end at 0 but FullBattery ends at 1, so 0 is not the only index a fully lit
  // battery can have.
  EXPECT_EQ(b->childIndex, 1);
}

TEST_F(PiecesTest, SpaceKeyEmptiesEveryBattery) {
  game::PlayerSettings s;
  s.initialBatteries = 2;
  Build({}, s, false);
  Fill(Head(), 3);
  Fill(BatteryAt(1), 2);
  engine::InputWriter::Key(engine::KeyCode::Space, true);
  Frames(1);
  // The release comes after the frame, so that frame still sees the key down.
  engine::InputWriter::Key(engine::KeyCode::Space, false);
  EXPECT_EQ(TotalCells(), 0);
  EXPECT_EQ(pc->BodyParts.size(), 2u);
}

TEST_F(PiecesTest, UpgradeResetShowsTheNewModelEmptyOnEveryBattery) {
  Build({Piece("battery", {3, 0, 40})});
  Fill(Head(), 3);
  // Changed after Build, so the head and the loose battery at z 40 already exist and UpdateBattery
  // has to switch both.
  GameConstants::Instance().currentBatteryIndex = 1;
  gm->UpdateBattery();
  ASSERT_EQ(gm->allBatteries.size(), 2u);
  for (const auto& ref : gm->allBatteries) {
    Battery* b = ref.get();
    const auto& models = b->transform().children();
    for (size_t i = 0; i < models.size(); ++i)
      EXPECT_EQ(models[i]->gameObject().activeSelf(), i == 1);
    EXPECT_EQ(b->modelChildCount(), game::kBatteryModelCells[1] + 1);
    // An empty battery's index equals its cell count, because child 0 takes the extra place.
    EXPECT_EQ(b->childIndex, game::kBatteryModelCells[1]);
    EXPECT_TRUE(Lit(b).empty());
  }
}

TEST_F(PiecesTest, UnknownBatteryLevelShowsTheNearestModelAndSaysSo) {
  GameConstants::Instance().currentBatteryIndex = 9;
  Build({}, {}, false);
  // Level 9 lies past the end of the table, so the nearest entry is the last one.
  EXPECT_EQ(Head()->modelChildCount(), game::kBatteryModelCells.back() + 1);
  EXPECT_TRUE(log().Contains("has no model for battery level 9"));
}

TEST_F(PiecesTest, CellChargesTheHeadOnceAndHopsOntoIt) {
  Build({Piece("cell", {0, 0, 4})}, {}, false);
  GameObject* cell = built[0];
  GameConstants::IsPlayerMoving = true;
  // At the usual 20 units a second this covers about 8 units, well past the cell at z 4.
  RunFor(0.4);
  EXPECT_EQ(TotalCells(), 1);
  EXPECT_FALSE(cell->GetComponent<engine::Collider>()->enabled());
  EXPECT_EQ(haptics->Count(platform::HapticType::RigidImpact), 1u);
  // The child is looked up only when there is one, so null means the visual has left the cell.
  Transform* visual = cell->transform().childCount() > 0 ? cell->transform().GetChild(0) : nullptr;
  EXPECT_EQ(visual, nullptr) << "the visible cell moved to the battery";
  RunFor(0.5);
  EXPECT_EQ(TotalCells(), 1) << "later batteries pass it without effect";
}

TEST_F(PiecesTest, PositiveGateShowsItsValueAddsOverTimeAndPopsUp) {
  game::PlayerSettings s;
  s.initialBatteries = 3;
  // Four cells are one short of filling a five-cell head, so the gate adds no new battery here.
  Build({Piece("gate", {0, 0, 6}, 4)}, s);
  auto* gate = built[0]->GetComponent<game::AddCellGate>();
  EXPECT_EQ(gate->countText->text, "+4");
  EXPECT_EQ(gate->countText->color, gm->positiveColor);
  EXPECT_EQ(gate->transparentPlane->material, gm->positiveMat) << "the shared scene material";

  GameConstants::IsPlayerMoving = true;
  // -1 marks a moment not seen yet, so the first frame with that total is the one kept. The
  // callback returns false to let the run go on for its full time.
  double first = -1, last = -1;
  RunFor(2.0, [&] {
    if (first < 0 && TotalCells() == 1) first = engine::Time::timeAsDouble();
    if (last < 0 && TotalCells() == 4) last = engine::Time::timeAsDouble();
    return false;
  });
  ASSERT_GT(first, 0);
  // Four cells have three gaps of 0.2 s between them, 0.6 s in all. The tolerance is a little over
  // one frame at 60 frames a second.
  EXPECT_NEAR(last - first, 0.6, 0.02);
  EXPECT_EQ(TotalCells(), 4) << "the batteries behind the head did not fire it again";
  EXPECT_TRUE(gate->consumed());
  EXPECT_EQ(haptics->Count(platform::HapticType::RigidImpact), 1u);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), game::LevelSound::GateUp), 1);
}

TEST_F(PiecesTest, CellPopUpShowsTheCountAndFliesIconsToThePlayer) {
  Build({});
  pc->AnimateCells(3);
  Transform* label = PopupLabel();
  EXPECT_TRUE(label->gameObject().activeSelf());
  EXPECT_EQ(label->GetChild(0)->gameObject().GetComponent<engine::Text>()->text, "+3");
  int shown = 0;
  for (Transform* icon : pc->cellGroup->children()) shown += icon->gameObject().activeSelf();
  EXPECT_EQ(shown, 3);
  RunFor(0.2);
  EXPECT_GT(label->localPosition().y, 100) << "rising";
  EXPECT_LT(label->localPosition().y, 200);
  RunFor(0.3);
  EXPECT_FALSE(label->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(label->localPosition().y, 0);
  RunFor(0.5);
  shown = 0;
  for (Transform* icon : pc->cellGroup->children()) shown += icon->gameObject().activeSelf();
  EXPECT_EQ(shown, 0) << "every icon landed and went home";
  // The ten icons must all be back under cellGroup, or a later pop-up would have fewer to show.
  EXPECT_EQ(pc->cellGroup->childCount(), 10);

  pc->AnimateCells(25);  // more than there are icons
  shown = 0;
  for (Transform* icon : pc->cellGroup->children()) shown += icon->gameObject().activeSelf();
  EXPECT_EQ(shown, 10);
}

TEST_F(PiecesTest, NegativeGateRemovesAtZeroPoint2AndPoint4WithoutPopUp) {
  Build({Piece("gate", {0, 0, 6}, -3)});
  auto* gate = built[0]->GetComponent<game::AddCellGate>();
  EXPECT_EQ(gate->countText->text, "-3");
  EXPECT_EQ(gate->countText->color, gm->negativeColor);
  // Four cells less three leaves one, so the head does not run empty and no battery is removed.
  Fill(Head(), 4);
  GameConstants::IsPlayerMoving = true;
  std::vector<double> times;
  int last = 4;
  RunFor(1.5, [&] {
    // A time is noted whenever the total changes, here 4 to 3, 3 to 2 and 2 to 1. Two cells lost
    // in one frame would give a single entry and fail the count of three.
    if (TotalCells() != last) {
      last = TotalCells();
      times.push_back(engine::Time::timeAsDouble());
    }
    return false;
  });
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[1] - times[0], 0.2, 0.02);
  EXPECT_NEAR(times[2] - times[0], 0.4, 0.02);
  EXPECT_EQ(TotalCells(), 1);
  EXPECT_FALSE(PopupLabel()->gameObject().activeSelf());
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), game::LevelSound::GateDown), 1);
}

TEST_F(PiecesTest, ZeroGateShowsNothingKeepsItsPlaneAndOnlyBuzzes) {
  Build({Piece("gate", {0, 0, 6}, 0)});
  auto* gate = built[0]->GetComponent<game::AddCellGate>();
  // Kept from before the pass, so the comparison below shows that the contact does not change the
  // plane.
  engine::MaterialPtr before = gate->transparentPlane->material;
  EXPECT_EQ(gate->countText->text, "");
  GameConstants::IsPlayerMoving = true;
  RunFor(1.0);
  EXPECT_TRUE(gate->consumed());
  EXPECT_EQ(gate->transparentPlane->material, before);
  EXPECT_EQ(TotalCells(), 0);
  EXPECT_EQ(haptics->Count(platform::HapticType::RigidImpact), 1u);
}

TEST_F(PiecesTest, CellBoxOpensWhenTheChainPasses) {
  Build({Piece("cell_box", {0, 0, 8}, 3)}, {}, false);
  auto* anim = built[0]->GetComponent<engine::Animation>();
  EXPECT_FALSE(anim->enabled());
  GameConstants::IsPlayerMoving = true;
  // One second at 20 units a second is enough to carry the head past the box at z 8.
  RunFor(1.0);
  EXPECT_TRUE(anim->enabled());
  EXPECT_GE(TotalCells(), 1) << "the cells inside are there to take";
}

TEST_F(PiecesTest, RobotTakesThreeFollowersSlowsThePlayerAndDancesWhenFull) {
  // Set before Build so the batteries have level 2 from the start; the height scale of 0.9 at the
  // end depends on it.
  GameConstants::Instance().currentBatteryIndex = 2;
  game::PlayerSettings s;
  s.initialBatteries = 6;
  PieceRecord robot = Piece("robot", {0, 0, 10});
  robot.sockets = 3;
  Build({robot}, s, false);
  auto* r = built[0]->GetComponent<game::Robot>();
  auto* anim = built[0]->GetComponent<engine::Animation>();
  GameObject* head = pc->BodyParts[0].get();
  std::vector<GameObject*> followers;
  // Collected before the run, because taken batteries leave BodyParts and could not be found there
  // afterwards.
  for (size_t i = 1; i < pc->BodyParts.size(); ++i) followers.push_back(pc->BodyParts[i].get());

  GameConstants::IsPlayerMoving = true;
  // Starts above the normal speed of 20, so the first reading replaces it.
  float slowest = 100;
  RunFor(8, [&] {
    slowest = std::min(slowest, move->playerSpeed);
    // Returning true ends the run as soon as the robot's animation is on; 8 s is the ceiling.
    return anim->enabled();
  });
  EXPECT_EQ(r->taken(), 3);
  ASSERT_EQ(pc->BodyParts.size(), 3u);
  EXPECT_EQ(pc->BodyParts[0].get(), head) << "the head is never taken";
  EXPECT_LT(slowest, 3.5f);
  EXPECT_TRUE(anim->enabled()) << "full, it plays at the next contact";
  for (int i = 0; i < 3; ++i) {
    Transform& t = followers[i]->transform();
    // The battery right behind the head goes to socket 0, and the others follow in chain order.
    EXPECT_EQ(t.parent(), r->socket->GetChild(i));
    EXPECT_EQ(followers[i]->tag, "Untagged");
  }
  RunFor(0.7);
  Vector3 scale = followers[0]->transform().localScale();
  EXPECT_NEAR(scale.x, 0.7f, 1e-4);
  EXPECT_NEAR(scale.y, 0.9f, 1e-4) << "battery level 2";
  EXPECT_GT(move->playerSpeed, 3.5f) << "speed climbs back";
}

TEST_F(PiecesTest, RobotLeavesALoneHeadAlone) {
  PieceRecord robot = Piece("robot", {0, 0, 6});
  robot.sockets = 2;
  Build({robot}, {}, false);
  GameConstants::IsPlayerMoving = true;
  RunFor(1.0);
  EXPECT_EQ(built[0]->GetComponent<game::Robot>()->taken(), 0);
  EXPECT_EQ(pc->BodyParts.size(), 1u);
  EXPECT_FLOAT_EQ(move->playerSpeed, 20);
}

TEST_F(PiecesTest, FinishStartsOnceStopsThePlayerAndSetsTheChainDown) {
  PieceRecord end = Piece("end_platform", {0, 0, 12});
  end.slots = 4;
  game::PlayerSettings s;
  s.initialBatteries = 3;
  Build({end}, s);
  GameConstants::IsPlayerMoving = true;
  RunFor(2.0);
  EXPECT_FALSE(GameConstants::IsPlayerMoving);
  EXPECT_TRUE(GameConstants::reachEnd);
  EXPECT_EQ(built[0]->tag, "Untagged") << "the finish fires once";
  EXPECT_EQ(pc->endPlatformObject(), built[0]);
  EXPECT_EQ(haptics->Count(platform::HapticType::Success), 1u);
  // The batteries reach their slots over time, so positions are read after a further second.
  RunFor(1.0);
  Transform* holders = built[0]->transform().GetChild(0);
  // Tail first: the last battery sits on slot 0.
  Vector3 slot0 = holders->GetChild(0)->position();
  Vector3 tail = pc->BodyParts.back()->transform().position();
  EXPECT_NEAR(glm::length(tail - slot0), 0, 1e-3);
  EXPECT_EQ(pc->BodyParts.size(), 3u) << "the batteries stay in the chain for the filling";
}

TEST_F(PiecesTest, PiecesCarryTheTagsTheChainReactsTo) {
  PieceRecord zone = Piece("charge_zone", {0, 0, 20});
  zone.length = 5;
  PieceRecord drain = Piece("discharge_zone", {0, 0, 30});
  drain.length = 5;
  PieceRecord end = Piece("end_platform", {0, 0, 60});
  end.slots = 3;
  Build({Piece("battery", {0, 0, 10}), zone, drain, Piece("obstacle", {0, 0, 40}), end,
         Piece("teleporter", {})},
        {}, false);
  // The entries keep the order of the records. A kind that cannot be built leaves a null in its
  // place, so the indexes still match.
  ASSERT_EQ(built.size(), 6u);
  EXPECT_EQ(built[0]->tag, "Body");
  EXPECT_EQ(built[1]->tag, "Charge");
  EXPECT_EQ(built[2]->tag, "DisCharge");
  EXPECT_EQ(built[3]->tag, "Obstacle");
  EXPECT_EQ(built[4]->tag, "Finish");
  EXPECT_EQ(built[4]->transform().GetChild(0)->childCount(), 3) << "holder slots under child 0";
  EXPECT_FALSE(built[4]->transform().GetChild(1)->gameObject().activeSelf())
      << "child 1 waits for the filling";
  EXPECT_EQ(built[5], nullptr);
  EXPECT_TRUE(log().Contains("unknown kind \"teleporter\""));
  EXPECT_EQ(parts.player->tag, "Player");
}

TEST_F(PiecesTest, FirstFrameTakesTheSelectedRocketStandingAtTheLevelsEnd) {
  Build({});
  Frames(1);
  GameObject* rocket = pc->rocketObject();
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(rocket, &gm->allRockets->GetChild(0)->gameObject());
  EXPECT_FLOAT_EQ(pc->rocketTopPos.z, 500) << "the level manager moved the rockets first";
  // The fill bar is found as the rocket's last child, however many parts come before it.
  Transform* bar = rocket->transform().GetChild(rocket->transform().childCount() - 1);
  EXPECT_EQ(bar->localScale(), Vector3(1, 0, 1)) << "the fill bar starts empty";
  EXPECT_FALSE(pc->extra);
}

}  // namespace
}  // namespace chain_test
