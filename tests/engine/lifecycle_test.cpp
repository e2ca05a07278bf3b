/*
 * Pins down the order in which components wake, start, update, switch off and die. Probe
 * components append their steps to one shared list, which the fixture provides for the length of a
 * test; a test builds objects, advances frames and compares the list with the expected one.
 * Components added inside a scene builder or a WakeScope wake once it ends, so their fields can be
 * set first, while those added elsewhere wake at once. Further tests cover Refs to destroyed
 * objects, lookup by class, copies made from templates, and an Update that throws.
 */
#include <string>
#include <vector>

#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

// Borrowed from the running test's fixture. It is null outside a test, and Probe then notes
// nothing.
std::vector<std::string>* g_events = nullptr;

// Records every lifecycle step as "<id>.<step>".
class Probe : public Component {
 public:
  // If "?" turns up in the events, the step ran before the id was set.
  std::string id = "?";
  int value = 0;
  // The two Refs, one to an object and one to a component, let the prototype test check how each
  // kind is carried over to a copy.
  Ref<GameObject> buddy;
  Ref<Probe> other;
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    ++updates;
    if (noteUpdates) Note("Update");
  }
  void FixedUpdate() override { ++fixedUpdates; }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  int updates = 0, fixedUpdates = 0;
  // Off by default, since an entry for each frame would clutter the exact lists; the updates
  // counter runs either way.
  bool noteUpdates = false;

 private:
  void Note(const char* step) {
    if (g_events) g_events->push_back(id + "." + step);
  }
};

// A second base laid out before Component, so the component part sits past the object's start.
class Tagged {
 public:
  virtual ~Tagged() = default;
  // Read through a Tagged pointer, so a lookup that returned the address of the component part
  // unadjusted would not find 7 here.
  int tagValue = 7;
};
class TaggedPart final : public Tagged, public Component {};
class BasePart : public Component {};
class DerivedPart : public BasePart {};

class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};

class LifecycleTest : public testing_support::LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    // Set after the base launch, so the list begins with what the test itself does.
    g_events = &events;
  }
  void TearDown() override {
    // The base teardown comes first, so a step noted during it still has a list to go to. The
    // pointer is cleared afterwards because the list dies with the fixture.
    LaunchFixture::TearDown();
    g_events = nullptr;
  }
  std::vector<std::string> events;
};

// The id is set only after AddComponent returns, so Awake sees it only when waking is held back by
// a scope.
Probe* AddProbe(GameObject* go, std::string id) {
  auto* p = go->AddComponent<Probe>();
  p->id = std::move(id);
  return p;
}

TEST_F(LifecycleTest, SceneWakesInCreationOrderAfterFieldsAreSetThenStartsNextFrame) {
  LoadScene(0, [] {
    auto* a = GameObject::Create("a");
    AddProbe(a, "a1");
    AddProbe(a, "a2");
    auto* b = GameObject::Create("b", &a->transform());
    AddProbe(b, "b");
    auto* hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    AddProbe(hidden, "h");
  });
  // Awake saw the id set by the builder (fields first), then OnEnable, object by object.
  EXPECT_EQ(events, (std::vector<std::string>{"a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable",
                                              "b.Awake", "b.OnEnable"}));
  events.clear();
  Frames(1);
  // Start waits for the first frame and keeps the creation order. The hidden probe is absent, as
  // it has not even woken.
  EXPECT_EQ(events, (std::vector<std::string>{"a1.Start", "a2.Start", "b.Start"}));
  events.clear();
  // The inactive object wakes only when it is activated.
  GameObject::Find("a");  // searches skip inactive objects
  EXPECT_EQ(GameObject::Find("hidden"), nullptr);
  auto hiddenProbes = FindObjectsOfType<Probe>(true);
  ASSERT_EQ(hiddenProbes.size(), 4u);
  // Index 3 relies on the search returning probes in creation order. Activation wakes the probe
  // within the call, without waiting for a frame, and Start is not part of it.
  hiddenProbes[3]->gameObject().SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"h.Awake", "h.OnEnable"}));
}

TEST_F(LifecycleTest, AddComponentOutsideAScopeWakesAtOnce) {
  auto* go = GameObject::Create("x");
  AddProbe(go, "x");  // id is set after Awake ran, so Awake saw the default
  EXPECT_EQ(events, (std::vector<std::string>{"?.Awake", "?.OnEnable"}));
}

TEST_F(LifecycleTest, DisableEnableAndDeactivateParent) {
  auto* parent = GameObject::Create("p");
  auto* child = GameObject::Create("c", &parent->transform());
  Probe* p = nullptr;
  {
    WakeScope scope;
    p = AddProbe(child, "c");
  }
  // Gets Awake and Start out of the way, so the list below holds only the effects of the switches.
  Frames(1);
  events.clear();
  p->SetEnabled(false);
  p->SetEnabled(false);  // no second OnDisable
  p->SetEnabled(true);
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  int updates = p->updates;
  Frames(3);
  EXPECT_EQ(p->updates, updates);  // no updates while the parent is inactive
  parent->SetActive(true);
  // Five calls give four events, because the repeated SetEnabled(false) is ignored. Switching the
  // parent reaches the child's components, and coming back repeats neither Awake nor Start.
  EXPECT_EQ(events,
            (std::vector<std::string>{"c.OnDisable", "c.OnEnable", "c.OnDisable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndRefsReadNull) {
  auto* go = GameObject::Create("doomed");
  auto* child = GameObject::Create("child", &go->transform());
  Probe* p = nullptr;
  {
    WakeScope scope;
    p = AddProbe(go, "d");
    p->noteUpdates = true;
    AddProbe(child, "k");
  }
  Ref<GameObject> ref(go);
  Ref<Probe> probeRef(p);
  Ref<GameObject> childRef(child);
  Frames(1);
  events.clear();

  Destroy(go);
  EXPECT_TRUE(ref);  // still there until the frame ends
  EXPECT_TRUE(go->isDestroying());
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(probeRef);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(probeRef.get(), nullptr);
  // The doomed object still gets its Update in that last frame. Then the whole tree is disabled
  // before any of it is destroyed, parent before child in both passes.
  EXPECT_EQ(events, (std::vector<std::string>{"d.Update", "d.OnDisable", "k.OnDisable",
                                              "d.OnDestroy", "k.OnDestroy"}));
  // A new object reusing the slot does not revive the old Ref.
  auto* fresh = GameObject::Create("fresh");
  EXPECT_FALSE(ref);
  EXPECT_TRUE(Ref<GameObject>(fresh));
}

TEST_F(LifecycleTest, DestroyComponentAloneAndDelayedDestroy) {
  auto* go = GameObject::Create("host");
  auto* p = AddProbe(go, "p");
  Ref<Probe> ref(p);
  Destroy(p);
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);

  Ref<GameObject> host(go);
  Destroy(go, 0.5f);
  // Short of the 0.5 s delay; the next 0.2 s bring the total to 0.6 s and past it.
  Seconds(0.4);
  EXPECT_TRUE(host);
  Seconds(0.2);
  EXPECT_FALSE(host);
}

TEST_F(LifecycleTest, GetComponentFindsAClassOrOneDerivedFromItOnEveryAsking) {
  GameObject* a = GameObject::Create("A");
  auto* derived = a->AddComponent<DerivedPart>();
  auto* tagged = a->AddComponent<TaggedPart>();
  GameObject* b = GameObject::Create("B");
  auto* base = b->AddComponent<BasePart>();
  // The first round asks the type system; the later ones are answered from what it said.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(a->GetComponent<BasePart>(), derived);
    EXPECT_EQ(a->GetComponent<DerivedPart>(), derived);
    EXPECT_EQ(a->GetComponent<TaggedPart>(), tagged);
    // The cast shifts the pointer to the Tagged part, and the lookup must arrive at the same
    // address.
    ASSERT_EQ(a->GetComponent<Tagged>(), static_cast<Tagged*>(tagged));
    EXPECT_EQ(a->GetComponent<Tagged>()->tagValue, 7);
    EXPECT_EQ(a->GetComponents<Component>().size(), 3u);  // the Transform too
    EXPECT_EQ(b->GetComponent<BasePart>(), base);
    // Asks b for classes that a has just answered for, so an answer remembered by the asked class
    // alone, without the component's own class, would fail here.
    EXPECT_EQ(b->GetComponent<DerivedPart>(), nullptr);
    EXPECT_EQ(b->GetComponent<Tagged>(), nullptr);
  }
  Destroy(derived);
  // Lookup drops a component as soon as it is marked, whereas a Ref to a destroyed object still
  // reads as set until the frame ends.
  EXPECT_EQ(a->GetComponent<BasePart>(), nullptr);  // going already
  Frames(1);
  EXPECT_EQ(a->GetComponent<DerivedPart>(), nullptr);
  EXPECT_EQ(a->GetComponent<TaggedPart>(), tagged);
}

TEST_F(LifecycleTest, FunctionTemplateWakesLikeACreatedObject) {
  // The function has to hand the given parent on to Create and return the root of what it made.
  Template tmpl([](Transform* parent) {
    auto* go = GameObject::Create("made", parent);
    AddProbe(go, "made");
    return go;
  });
  auto* holder = GameObject::Create("holder");
  GameObject* copy = Instantiate(tmpl, Vector3(1, 2, 3), Quat::Identity(), &holder->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().parent(), &holder->transform());
  EXPECT_EQ(copy->transform().position(), Vector3(1, 2, 3));
  // Awake already carries the id "made", so Instantiate holds waking back until the function has
  // set it.
  EXPECT_EQ(events, (std::vector<std::string>{"made.Awake", "made.OnEnable"}));
}

TEST_F(LifecycleTest, PrototypeCopiesReaimInternalRefsAndKeepOutsideOnes) {
  auto* outside = GameObject::Create("outside");
  GameObject* proto = GameObject::CreatePrototype("battery");
  auto* model = GameObject::Create("model", &proto->transform());
  // Switched off so that the copy can be checked for keeping the inactive state too.
  model->SetActive(false);
  auto* cell = GameObject::Create("cell", &proto->transform());
  Probe* rootProbe = AddProbe(proto, "proto");
  Probe* cellProbe = AddProbe(cell, "cell");
  rootProbe->value = 7;
  rootProbe->buddy = model;
  rootProbe->other = cellProbe;  // points at a component copied after this one
  cellProbe->buddy = outside;
  EXPECT_TRUE(events.empty()) << "prototypes never wake";
  EXPECT_EQ(GameObject::Find("battery"), nullptr);

  GameObject* copy = Instantiate(Template(proto));
  ASSERT_NE(copy, nullptr);
  auto* copyProbe = copy->GetComponent<Probe>();
  ASSERT_NE(copyProbe, nullptr);
  EXPECT_EQ(copyProbe->value, 7);
  ASSERT_EQ(copy->transform().childCount(), 2);
  // Children keep their order, so child 0 is the copied model and child 1 the copied cell. The
  // Refs must lead to these and not to the prototype's own children.
  EXPECT_EQ(copyProbe->buddy.get(), &copy->transform().GetChild(0)->gameObject());
  EXPECT_FALSE(copyProbe->buddy->activeSelf());
  EXPECT_EQ(copyProbe->other.get(),
            copy->transform().GetChild(1)->gameObject().GetComponent<Probe>());
  EXPECT_EQ(copyProbe->other->buddy.get(), outside);
  EXPECT_EQ(events, (std::vector<std::string>{"proto.Awake", "proto.OnEnable", "cell.Awake",
                                              "cell.OnEnable"}));
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
  auto* go = GameObject::Create("bad");
  go->AddComponent<Thrower>();
  // Created after the throwing object, so an exception that escaped would cost this probe its
  // updates, and the count below would not reach 2.
  auto* p = AddProbe(GameObject::Create("good"), "good");
  Frames(2);
  EXPECT_EQ(p->updates, 2);
  EXPECT_TRUE(log().Contains("Update of 'bad' failed : boom"));
}

}  // namespace
