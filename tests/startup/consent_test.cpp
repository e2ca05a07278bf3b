/*
 * Drives the consent flow with scripted answers and checks the data-sharing record that comes out
 * of it. The purpose rule is tested on its own as a table. The flow tests load the services, let
 * one frame run so that start-up asks for a consent update, then answer the update, the form load
 * and the dismissal in that order. A dismissed form yields one record, while an error or a status
 * other than Required yields none.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "startup_fixture.h"

namespace {

using game::Data;
using platform::ConsentStatus;
using sdk::Json;

// Positions 0, 1, 2, 3, 6, 8 and 9 (purposes 1, 2, 3, 4, 7, 9, 10) decide; 4, 5 and 7 do not.
struct PurposeCase {
  const char* purposes;
  char expected;
  // Found by GoogleTest through the argument type, so a failing case is printed as its purpose
  // text and not as raw bytes.
  friend void PrintTo(const PurposeCase& c, std::ostream* os) { *os << c.purposes; }
};

class PurposeRuleTest : public ::testing::TestWithParam<PurposeCase> {};

TEST_P(PurposeRuleTest, PersonalizationFollowsTheTestedPurposes) {
  EXPECT_EQ(Data::PersonalizationFromPurposes(GetParam().purposes), GetParam().expected)
      << "purposes \"" << GetParam().purposes << "\"";
}

// Apart from the accepted and too short texts, the rows refuse one deciding position at a time, so
// a failure names the position that is no longer tested. In "111121y1z1" the 2 at position 4 does
// not matter, but y at 6 and z at 8 do: anything other than '1' counts as refused.
INSTANTIATE_TEST_SUITE_P(Table, PurposeRuleTest,
                         ::testing::Values(PurposeCase{"1111111111", '1'},
                                           PurposeCase{"1111011011", '1'},   // 5 and 8 refused
                                           PurposeCase{"1111001011", '1'},   // 5, 6 and 8 refused
                                           PurposeCase{"11110110111", '1'},  // longer texts too
                                           PurposeCase{"111111111", '0'},    // position 9 missing
                                           PurposeCase{"", '0'},
                                           PurposeCase{"0111111111", '0'},  // purpose 1
                                           PurposeCase{"1011111111", '0'},  // purpose 2
                                           PurposeCase{"1101111111", '0'},  // purpose 3
                                           PurposeCase{"1110111111", '0'},  // purpose 4
                                           PurposeCase{"1111110111", '0'},  // purpose 7
                                           PurposeCase{"1111111101", '0'},  // purpose 9
                                           PurposeCase{"1111111110", '0'},  // purpose 10
                                           PurposeCase{"1111x1x1x1", '0'},  // not '1'
                                           PurposeCase{"111121y1z1", '0'}));

class ConsentFlowTest : public testing_support::StartupFixture {
 protected:
  // Runs start-up up to a shown consent form.
  void UpToShownForm() {
    LoadServices();
    Frames(1);
    // Each answer needs the request before it: the frame above issues the update request, and the
    // form load follows a Required status. A failed ASSERT leaves only this helper, and the
    // calling test carries on.
    ASSERT_TRUE(sdks.consent->AnswerUpdate(ConsentStatus::Required));
    ASSERT_TRUE(sdks.consent->AnswerLoad());
    ASSERT_TRUE(sdks.consent->form()->isShowing());
  }
  std::vector<Json> Records() {
    std::vector<Json> out;
    // Filters by kind because other attribution records may be present. The default "" lets a
    // record without a kind be skipped instead of raising an error.
    for (const Json& e : sdks.recorder->Of("attribution"))
      if (e.value("kind", "") == "data_sharing") out.push_back(e);
    return out;
  }
};

TEST_F(ConsentFlowTest, FullConsentSendsTheDataSharingRecord) {
  UpToShownForm();
  EXPECT_TRUE(log().Contains("Show Form"));
  // The refused positions 4 and 7 are not among the deciding ones, so personalization still comes
  // out as 1. The second argument shows up as the "eea" value.
  ASSERT_TRUE(sdks.consent->DismissForm("1111011011", 1));
  EXPECT_TRUE(log().Contains("Dismissed Form"));
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].contains("enabled"));  // sharing itself left unset
  // Comparing the dumped text also fixes the order of the keys and that the values are strings,
  // not numbers.
  EXPECT_EQ(records[0]["options"].dump(),
            R"({"google_dma":{"eea":"1","ad_personalization":"1","ad_user_data":"1"}})");
  EXPECT_EQ(data->AdsPersonalized, 1);
  EXPECT_EQ(data->AdUserData, 1);
  // One log line per character of the purpose text.
  int zeros = 0;
  // Counts lines that are exactly "0". The text 1111011011 has two zeros, so two such lines are
  // expected.
  for (const auto& line : log().lines()) zeros += line.text == "0" ? 1 : 0;
  EXPECT_EQ(zeros, 2);
}

TEST_F(ConsentFlowTest, ARefusedTestedPurposeSendsZeros) {
  UpToShownForm();
  // The zero is at position 6, a deciding one. It turns both advert values to 0 but leaves "eea"
  // at 1, since that comes from the other argument.
  ASSERT_TRUE(sdks.consent->DismissForm("1111110111", 1));
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["options"].dump(),
            R"({"google_dma":{"eea":"1","ad_personalization":"0","ad_user_data":"0"}})");
  EXPECT_EQ(data->AdsPersonalized, 0);
  EXPECT_EQ(data->AdUserData, 0);
}

TEST_F(ConsentFlowTest, MissingValuesStillSendARecord) {
  UpToShownForm();
  // With neither value stored, all three fields fall back to "0", and the record is sent all the
  // same.
  ASSERT_TRUE(sdks.consent->DismissForm(std::nullopt, std::nullopt));
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["options"].dump(),
            R"({"google_dma":{"eea":"0","ad_personalization":"0","ad_user_data":"0"}})");
}

class NoFormStatusTest : public testing_support::StartupFixture,
                         public ::testing::WithParamInterface<ConsentStatus> {};

TEST_P(NoFormStatusTest, AStatusOtherThanRequiredSendsNoRecord) {
  LoadServices();
  Frames(1);
  ASSERT_TRUE(sdks.consent->AnswerUpdate(GetParam()));
  Frames(2);
  EXPECT_EQ(sdks.consent->loadCalls(), 0);
  // Stricter than Records(): no attribution record of any kind may have been sent.
  EXPECT_TRUE(sdks.recorder->Of("attribution").empty());
}

INSTANTIATE_TEST_SUITE_P(Statuses, NoFormStatusTest,
                         ::testing::Values(ConsentStatus::NotRequired, ConsentStatus::Obtained,
                                           ConsentStatus::Unknown),
                         [](const auto& param) {
                           // The text becomes part of the test name, so it has to be unique and
                           // made of letters, digits or underscores.
                           return std::string(platform::ToString(param.param));
                         });

// Where the flow fails: the update, the form load or the dismissal.
class ConsentErrorTest : public ConsentFlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(ConsentErrorTest, ErrorsAreLoggedAndSendNoRecord) {
  LoadServices();
  Frames(1);
  // 0 fails the update, 1 the form load and 2 the dismissal. Each later stage first needs the
  // earlier ones answered successfully.
  const int stage = GetParam();
  if (stage == 0) {
    ASSERT_TRUE(sdks.consent->AnswerUpdateError({3, "offline"}));
  } else {
    ASSERT_TRUE(sdks.consent->AnswerUpdate(ConsentStatus::Required));
    if (stage == 1) {
      ASSERT_TRUE(sdks.consent->AnswerLoadError({3, "offline"}));
    } else {
      ASSERT_TRUE(sdks.consent->AnswerLoad());
      ASSERT_TRUE(sdks.consent->DismissFormWithError({3, "offline"}));
    }
  }
  Frames(2);
  // The message and code given to the scripted error must both reach the log, in the same form at
  // each stage.
  EXPECT_TRUE(log().Contains(" : offline (code 3)"));
  EXPECT_FALSE(log().Contains("Dismissed Form"));
  // A failed update must stop the flow before a form is requested. The two later stages have
  // requested it once.
  EXPECT_EQ(sdks.consent->loadCalls(), stage == 0 ? 0 : 1);
  EXPECT_TRUE(Records().empty());
}

INSTANTIATE_TEST_SUITE_P(Stages, ConsentErrorTest, ::testing::Values(0, 1, 2));

TEST_F(ConsentFlowTest, TestSettingsCarryTheEeaAndTheConfiguredDevices) {
  // Builds its own scene so that the flag is set before the first frame, when start-up sends the
  // consent request.
  LoadScene(0, [this] {
    data = engine::GameObject::Create("Data")->AddComponent<Data>();
    data->admobConsentTest = true;
  });
  Frames(1);
  const auto& request = sdks.consent->lastRequest();
  // Guards the dereferences below: both the request and its debug options may be absent.
  ASSERT_TRUE(request && request->debugOptions);
  EXPECT_EQ(request->debugOptions->region, platform::DebugRegion::Eea);
  ASSERT_EQ(request->debugOptions->testDeviceIds.size(), 2u);
  for (const auto& id : request->debugOptions->testDeviceIds) EXPECT_EQ(id.size(), 32u);
}

}  // namespace
