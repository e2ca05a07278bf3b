/*
 * Sends design and progression events through EventHandler and checks which of the two analytics
 * services got which line, and in what order. SetUp installs the scripted SDKs and initializes
 * game analytics; a test then sets Data::firebaseLoaded or leaves it alone, sends events and
 * compares the recorder's lines as a whole list, so a missing, extra or reordered event fails. The
 * last test follows the handler's identity across scene loads instead.
 */
#include "startup/event_handler.h"

#include <gtest/gtest.h>

#include "sdk/install_sdks.h"
#include "startup/data.h"
#include "support/game_fixture.h"

namespace {

using game::Data;
using game::EventHandler;
using game::ProgressionStatus;

class EventHandlerTest : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    sdks_ = sdk::InstallScriptedSdks();
    platform::GameplayAnalytics::Get().Initialize();  // the start-up manager does this first
  }
  std::vector<std::string> Lines() {
    // This is a copy, so the recorder keeps its lines whole. The cut lands one past the comma
    // before "sdk", which drops the opening brace too: that is why the expected strings end in a
    // brace they never open.
    auto lines = sdks_.recorder->lines();
    // Drop the time stamps: they say when, the tests say what.
    for (auto& l : lines) l = l.substr(l.find(",\"sdk\"") + 1);
    return lines;
  }
  sdk::ScriptedSdks sdks_;
};

TEST_F(EventHandlerTest, FormsAsPairsAppEventFirst) {
  // The app_analytics half of each pair depends on this flag; the next test sends without it and
  // gets the game_analytics lines alone.
  Data::firebaseLoaded = true;
  EventHandler* h = EventHandler::Instance();
  h->SendDesignEvent("Update_Rocket", "With_Cash", "Rocket_Speed");
  h->SendDesignEvent("Tutorial_Done");
  h->SendProgressionEvent(ProgressionStatus::Start, 3);
  // Complete goes out as Level_End to app analytics, while game analytics gets the status by its
  // own name.
  h->SendProgressionEvent(ProgressionStatus::Complete, 3);
  h->SendProgressionEvent(ProgressionStatus::Fail, 12);
  std::vector<std::string> want = {
      R"("sdk":"app_analytics","name":"Update_Rocket","params":{"With_Cash":"Rocket_Speed"}})",
      R"("sdk":"game_analytics","kind":"design","text":"Update_Rocket: With_Cash: Rocket_Speed"})",
      R"("sdk":"app_analytics","name":"Tutorial_Done","params":{}})",
      R"("sdk":"game_analytics","kind":"design","text":"Tutorial_Done"})",
      R"("sdk":"app_analytics","name":"Level_Start","params":{"Level":3}})",
      R"("sdk":"game_analytics","kind":"progression","status":"Start","text":"Level_3"})",
      R"("sdk":"app_analytics","name":"Level_End","params":{"Level":3}})",
      R"("sdk":"game_analytics","kind":"progression","status":"Complete","text":"Level_3"})",
      R"("sdk":"app_analytics","name":"Level_Fail","params":{"Level":12}})",
      R"("sdk":"game_analytics","kind":"progression","status":"Fail","text":"Level_12"})",
  };
  EXPECT_EQ(Lines(), want);
}

TEST_F(EventHandlerTest, AppEventsWaitForTheSdkWhileGameEventsGo) {
  EventHandler::Instance()->SendDesignEvent("Update_Rocket", "With_Cash", "Rocket_Speed");
  EventHandler::Instance()->SendProgressionEvent(ProgressionStatus::Complete, 2);
  std::vector<std::string> want = {
      R"("sdk":"game_analytics","kind":"design","text":"Update_Rocket: With_Cash: Rocket_Speed"})",
      R"("sdk":"game_analytics","kind":"progression","status":"Complete","text":"Level_2"})",
  };
  EXPECT_EQ(Lines(), want);
}

TEST_F(EventHandlerTest, UnknownProgressionStatusSendsNothing) {
  Data::firebaseLoaded = true;
  // 7 is none of the statuses used above. With the flag set both services could receive, so an
  // empty list shows that neither was called.
  EventHandler::Instance()->SendProgressionEvent(static_cast<ProgressionStatus>(7), 1);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(EventHandlerTest, PersistsAcrossSceneLoadsAsOneInstance) {
  EventHandler* first = EventHandler::Instance();
  LoadScene(1, [] {});
  LoadScene(2, [] { engine::GameObject::Create("Second")->AddComponent<EventHandler>(); });
  // The frame lets the duplicate from scene 2 go before the handlers are counted.
  Frames(1);
  EXPECT_EQ(EventHandler::Instance(), first);
  EXPECT_EQ(engine::FindObjectsOfType<EventHandler>().size(), 1u);
}

}  // namespace
