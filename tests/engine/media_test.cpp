#include <cmath>
#include <limits>

#include "engine/render_system.h"
#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

class MediaTest : public testing_support::LaunchFixture {};

TEST_F(MediaTest, AnimatorParameters) {
  auto* anim = GameObject::Create("Rocket")->AddComponent<Animator>();
  anim->AddParameter("Fly", AnimatorParameterType::Bool);
  anim->AddParameter("Speed", AnimatorParameterType::Float, 0.5f);
  anim->AddParameter("Stage", AnimatorParameterType::Int, 2);
  anim->AddParameter("Jump", AnimatorParameterType::Trigger);
  std::vector<std::string> changed;
  // Collects the names in the order of the notices. The second SetBool and the later
  // ConsumeTrigger add nothing, so four names are expected.
  anim->onParameterChanged.Subscribe([&](const std::string& n) { changed.push_back(n); });

  EXPECT_FALSE(anim->GetBool("Fly"));
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 0.5f);
  EXPECT_EQ(anim->GetInteger("Stage"), 2);
  anim->SetBool("Fly", true);
  anim->SetBool("Fly", true);  // no change, no notice
  anim->SetFloat("Speed", 3.25f);
  anim->SetInteger("Stage", 4);
  anim->SetTrigger("Jump");
  EXPECT_TRUE(anim->GetBool("Fly"));
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 3.25f);
  EXPECT_EQ(anim->GetInteger("Stage"), 4);
  // Returns whether the trigger was set and clears it, which is why the next GetTrigger is false.
  EXPECT_TRUE(anim->ConsumeTrigger("Jump"));
  EXPECT_FALSE(anim->GetTrigger("Jump"));
  EXPECT_EQ(changed, (std::vector<std::string>{"Fly", "Speed", "Stage", "Jump"}));

  // Naming and type mistakes are logged and change nothing.
  anim->SetBool("Fyl", true);
  EXPECT_TRUE(log().Contains("has no parameter 'Fyl'"));
  // Reading an unknown name gives false; the failed SetBool did not create it.
  EXPECT_FALSE(anim->GetBool("Fyl"));
  anim->SetBool("Speed", true);
  EXPECT_TRUE(log().Contains("'Speed' of the animator on 'Rocket' is a float, not a bool"));
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 3.25f);
  // NaN is refused and the last good value stays.
  anim->SetFloat("Speed", NAN);
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 3.25f);
}

TEST_F(MediaTest, AnimationPlaysClipsAndFreezesWhenDisabled) {
  GameObject* pointer = GameObject::Create("Pointer");
  auto* anim = pointer->AddComponent<Animation>();
  anim->playAutomatically = false;
  std::vector<int> zones;
  AnimationClip sweep;
  sweep.name = "Sweep";
  sweep.length = 1.0f;
  // Over a length of 1 s the clip runs forward during the first second and backward during the
  // next.
  sweep.wrapMode = WrapMode::PingPong;
  // Moves x from 0 to 100 along the clip, so the position reveals the sampled time.
  sweep.sample = [](GameObject& go, float t) { go.transform().SetLocalPosition({t * 100, 0, 0}); };
  // Sits at the middle of the clip, so one trip out and back passes it at 0.5 s and again at 1.5
  // s.
  sweep.events.push_back({0.5f, [&] { zones.push_back(5); }});
  anim->AddClip(sweep);
  // No sample function and no events: this clip is there just to run out.
  AnimationClip open{"Open", 0.5f, WrapMode::Once, nullptr, {}};
  anim->AddClip(open);

  EXPECT_FALSE(anim->isPlaying());
  EXPECT_FALSE(anim->Play("Missing"));
  EXPECT_TRUE(log().Contains("has no clip 'Missing'"));
  // Without a name it plays the default clip, which is Sweep, the first one added.
  ASSERT_TRUE(anim->Play());
  Seconds(1.6);  // out to the end and more than halfway back
  EXPECT_TRUE(anim->IsPlaying("Sweep"));
  EXPECT_GT(anim->time(), 1.5f);
  // time() keeps counting past the clip's length, so on the way back the sampled time is 2 minus
  // it: at 1.6 s x is about 40.
  EXPECT_NEAR(pointer->transform().localPosition().x, (2.0f - anim->time()) * 100, 1e-3f);
  EXPECT_EQ(zones.size(), 2u);  // passed the middle going out and coming back

  anim->SetEnabled(false);
  float frozen = pointer->transform().localPosition().x;
  Seconds(0.3);
  EXPECT_FLOAT_EQ(pointer->transform().localPosition().x, frozen);
  anim->SetEnabled(true);
  Seconds(0.1);
  // Had the clip restarted or continued during the disabled 0.3 s, the position would not fit;
  // resuming near 1.6 s and going on for 0.1 s brings x from about 40 down to about 30.
  EXPECT_LT(pointer->transform().localPosition().x, frozen);  // carries on the way back

  ASSERT_TRUE(anim->Play("Open"));
  Seconds(0.6);
  EXPECT_FALSE(anim->isPlaying());  // a one-off clip ends by itself

  // Enabled later with playAutomatically: plays its default clip (a box opening, a rocket).
  auto* box = GameObject::Create("Box")->AddComponent<Animation>();
  box->AddClip(open);
  box->SetEnabled(false);
  // Makes sure that nothing is playing beforehand, so the playback seen at the end comes from
  // enabling the component.
  box->Stop();
  EXPECT_FALSE(box->isPlaying());
  box->SetEnabled(true);
  EXPECT_TRUE(box->IsPlaying("Open"));
}

// Positions of the drawn particles after a fixed run of a confetti effect.
std::vector<Vector3> RunConfetti(testing_support::LaunchFixture&,
                                 const std::function<void(uint64_t)>& frames) {
  ParticleSystem* ps;
  {
    WakeScope scope;  // configured before it wakes, as a scene builder does
    ps = GameObject::Create("Confetti")->AddComponent<ParticleSystem>();
    ps->kind = ParticleKind::Confetti;
    ps->playOnAwake = false;
    ps->burstCount = 20;
    ps->emissionRate = 30;
    ps->gravityModifier = 1;
  }
  // Needed because playOnAwake is off.
  ps->Play();
  frames(30);
  std::vector<Vector3> out;
  // Positions are taken in draw order, so two runs match only if the order agrees too.
  for (const ParticleDraw& d : CurrentRenderList().particles) out.push_back(d.position);
  return out;
}

class ParticleTest : public testing_support::LaunchFixture {
 public:
  // Reads seed at launch, so a test has to assign seed before calling Relaunch for it to matter.
  engine::LaunchConfig Config() override {
    engine::LaunchConfig c;
    c.seed = seed;
    return c;
  }
  uint64_t seed = 7;
};

TEST_F(ParticleTest, PlayStopClear) {
  ParticleSystem *ps, *child;
  {
    // The child's playOnAwake has to be off before it wakes, or it would start together with its
    // parent.
    WakeScope scope;
    GameObject* root = GameObject::Create("Stars");
    ps = root->AddComponent<ParticleSystem>();
    ps->kind = ParticleKind::Stars;
    ps->emissionRate = 60;
    ps->startLifetime = 1.0f;
    child = GameObject::Create("Glow", &root->transform())->AddComponent<ParticleSystem>();
    child->playOnAwake = false;
  }
  EXPECT_TRUE(ps->isPlaying());  // plays on awake
  EXPECT_FALSE(child->isPlaying());
  ps->Play();  // and on its children
  EXPECT_TRUE(child->isPlaying());
  Seconds(0.5);
  // 60 per second for 0.5 s makes 30, and with a 1 s lifetime none has died yet. The tolerance of
  // 2 allows for where frames fall.
  EXPECT_NEAR(ps->particleCount(), 30, 2);
  EXPECT_EQ(static_cast<int>(CurrentRenderList().particles.size()),
            ps->particleCount() + child->particleCount());

  // Reaches the child as well. Emission ends, but particles already out live on, so the system
  // counts as alive without playing.
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(child->isPlaying());
  EXPECT_TRUE(ps->IsAlive());  // live particles fade out
  // Longer than the 1 s lifetime, so the last particle is gone as well.
  Seconds(1.5);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());

  ps->Play();
  Seconds(0.5);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying());  // clearing keeps it emitting

  // Twice the simulation speed runs the effect twice as fast (a boosted wind).
  ps->Stop(true);
  ps->simulationSpeed = 2;
  ps->Play(false);
  // At double speed 0.25 s counts as 0.5 s of effect, again 30 particles. No frame ran after
  // Clear, so the count starts from zero.
  Seconds(0.25);
  EXPECT_NEAR(ps->particleCount(), 30, 2);

  // A one-off effect stops playing once its duration passed and the last particle died.
  ParticleSystem* burst;
  {
    WakeScope scope;
    burst = GameObject::Create("Sparks")->AddComponent<ParticleSystem>();
    // Emission lasts 0.2 s and particles live 0.3 s, so the effect is over at about 0.5 s. The
    // checks at 0.3 s and 0.7 s fall before and after that.
    burst->loop = false;
    burst->duration = 0.2f;
    burst->startLifetime = 0.3f;
  }
  Seconds(0.3);
  EXPECT_TRUE(burst->isPlaying());
  Seconds(0.4);
  EXPECT_FALSE(burst->isPlaying());
}

TEST_F(ParticleTest, SameSeedSameParticles) {
  auto frames = [this](uint64_t n) { Frames(n); };
  std::vector<Vector3> first = RunConfetti(*this, frames);
  // More than the burst of 20, so steady emission contributed and is part of the comparison.
  ASSERT_GT(first.size(), 20u);
  Relaunch();
  std::vector<Vector3> again = RunConfetti(*this, frames);
  EXPECT_EQ(first, again);
  seed = 8;
  Relaunch();
  std::vector<Vector3> other = RunConfetti(*this, frames);
  EXPECT_NE(first, other);
  // The effects never draw from the game's generator.
  Relaunch();
  // The first number drawn after a launch. The same draw after a launch plus a confetti run must
  // give the same number, which it would not if the effect had taken numbers from Random.
  uint64_t before = Random::NextBits();
  Relaunch();
  RunConfetti(*this, frames);
  EXPECT_EQ(Random::NextBits(), before);
}

TEST_F(ParticleTest, WithoutDrawingParticlesLiveAndDieTheSameButStandStill) {
  // What game code can see of each effect, frame by frame: count, playing, own clock.
  struct Seen {
    int count;
    bool playing;
    float time;
    bool operator==(const Seen&) const = default;
  };
  auto run = [this](bool drawing, std::vector<ParticleSystem*>& effects) {
    RenderSystem::Get().SetDrawing(drawing);
    effects.clear();
    {
      WakeScope scope;
      for (ParticleKind kind : {ParticleKind::Confetti, ParticleKind::Sparks, ParticleKind::Wind,
                                ParticleKind::Stars}) {
        auto* ps = GameObject::Create("Effect")->AddComponent<ParticleSystem>();
        ps->kind = kind;
        ps->burstCount = 12;
        ps->emissionRate = 40;
        ps->gravityModifier = 1;
        ps->startLifetime = 0.4f;
        ps->loop = kind != ParticleKind::Wind;  // one of them ends
        ps->duration = 0.5f;
        effects.push_back(ps);
      }
    }
    std::vector<Seen> seen;
    for (int f = 0; f < 90; ++f) {
      Frames(1);
      for (ParticleSystem* ps : effects)
        seen.push_back({ps->particleCount(), ps->isPlaying(), ps->time()});
    }
    return seen;
  };
  std::vector<ParticleSystem*> effects;
  const std::vector<Seen> drawn = run(true, effects);
  Relaunch();
  const std::vector<Seen> undrawn = run(false, effects);
  EXPECT_EQ(drawn, undrawn);
  EXPECT_FALSE(effects[2]->isPlaying());  // the one-off wind ended in both

  // Undrawn, sparks stay where they were born, on the emitter; Simulate moves them all the same.
  ParticleSystem* sparks = effects[1];
  ASSERT_GT(sparks->particleCount(), 0);
  auto away = [&] {
    int n = 0;
    for (int i = 0; i < sparks->particleCount(); ++i)
      n += sparks->particles()[i].position != Vector3(0, 0, 0);
    return n;
  };
  EXPECT_EQ(away(), 0);
  sparks->Stop();  // no new ones
  sparks->Simulate(0.1f);
  EXPECT_EQ(away(), sparks->particleCount());
}

TEST_F(MediaTest, AudioOneShotsOverlapAndPauseResumes) {
  auto* src = GameObject::Create("Sound")->AddComponent<AudioSource>();
  auto music = AudioClip::Create("music", 2.0f);
  auto coin = AudioClip::Create("coin", 0.5f);
  src->clip = music;
  src->playOnAwake = false;
  Frames(1);

  src->PlayOneShot(coin);
  // The first coin sounds from 0 to 0.5 s and the second from 0.25 to 0.75 s, so the source is
  // still busy at 0.65 s and silent at 0.85 s.
  Seconds(0.25);
  src->PlayOneShot(coin, 0.5f);  // plays over the first one
  EXPECT_TRUE(src->isPlaying());
  Seconds(0.4);
  EXPECT_TRUE(src->isPlaying());  // the second is still sounding
  Seconds(0.2);
  EXPECT_FALSE(src->isPlaying());

  src->Play();
  float playedAt = Time::time();
  Seconds(1.0);
  src->Pause();
  EXPECT_FALSE(src->isPlaying());
  Seconds(5.0);  // paused time does not count
  src->UnPause();
  EXPECT_TRUE(src->isPlaying());
  // 1.0 s before the pause plus 0.9 s leaves 0.1 s of the 2 s clip, which the following 0.2 s uses
  // up.
  Seconds(0.9);
  EXPECT_TRUE(src->isPlaying());
  Seconds(0.2);
  EXPECT_FALSE(src->isPlaying());  // 2 s of sound in all

  using A = AudioCommand::Action;
  const auto& rec = AudioRecorder::records();
  // Commands given by the test are recorded, but a clip that reaches its end adds no entry, so
  // there are five.
  ASSERT_EQ(rec.size(), 5u);
  std::vector<A> actions;
  for (const auto& r : rec) actions.push_back(r.command.action);
  EXPECT_EQ(actions,
            (std::vector<A>{A::PlayOneShot, A::PlayOneShot, A::Play, A::Pause, A::Resume}));
  EXPECT_EQ(rec[1].command.clip, "coin");
  EXPECT_FLOAT_EQ(rec[1].command.volume, 0.5f);
  EXPECT_EQ(rec[2].command.clip, "music");
  EXPECT_FLOAT_EQ(rec[2].time, playedAt);
  // The 5 s pause lies after this interval; the tolerance absorbs rounding to whole frames.
  EXPECT_NEAR(rec[3].time - rec[2].time, 1.0f, 0.02f);
  EXPECT_EQ(rec[0].source, "Sound");
  EXPECT_EQ(AudioRecorder::Count(A::PlayOneShot, "coin"), 2);

  // Muted sources keep time but send silence; disabled ones refuse to play.
  src->mute = true;
  src->Play();
  Frames(1);
  ASSERT_EQ(CurrentRenderList().audio.size(), 1u);
  EXPECT_EQ(CurrentRenderList().audio[0].volume, 0.0f);
  src->SetEnabled(false);
  // Disabling a source that is playing sends a Stop of its own.
  EXPECT_EQ(AudioRecorder::records().back().command.action, A::Stop);
  src->Play();
  EXPECT_TRUE(log().Contains("is disabled and cannot play"));
}

// A view pose moves the picture and the screen mapping, never the camera's transform; a pose
// that is not a number is refused, and clearing it goes back to the transform's.
TEST_F(MediaTest, CameraViewPoseMovesThePictureButNotTheCamera) {
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddComponent<Camera>();
  camObj->transform().SetPosition({0, 5, -10});
  const Vector3 target{0, 0, 10};
  const Vector3 plain = cam->WorldToScreenPoint(target);
  const Quaternion turned = Quaternion(glm::radians(Vector3{20, 0, 0}));
  cam->SetViewPose({0, 5, -12}, turned);
  EXPECT_TRUE(Vec3::Approximately(camObj->transform().position(), {0, 5, -10}, 1e-6f));
  const Vector3 seen = cam->WorldToScreenPoint(target);
  EXPECT_GT(std::abs(seen.y - plain.y), 50.0f);
  EXPECT_NEAR(seen.z, glm::dot(turned * Vector3{0, 0, 1}, target - Vector3{0, 5, -12}), 1e-3f);
  EXPECT_TRUE(Vec3::Approximately(cam->ScreenToWorldPoint(seen), target, 1e-3f));
  Frames(1);
  EXPECT_TRUE(Vec3::Approximately(CurrentRenderList().camera.position, {0, 5, -12}, 1e-6f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Vector3& bad :
       {Vector3{nan, 0, 0}, Vector3{0, std::numeric_limits<float>::infinity(), 0}}) {
    cam->SetViewPose(bad, turned);
    EXPECT_FALSE(cam->hasViewPose());
    EXPECT_TRUE(Vec3::Approximately(cam->WorldToScreenPoint(target), plain, 1e-3f));
  }
  cam->SetViewPose({0, 5, -12}, Quaternion(0, 0, 0, 0));
  EXPECT_FALSE(cam->hasViewPose());
  cam->SetViewPose({0, 5, -12}, turned);
  cam->ClearViewPose();
  EXPECT_TRUE(Vec3::Approximately(cam->WorldToScreenPoint(target), plain, 1e-3f));
}

TEST_F(MediaTest, CameraWorldScreenRoundTrip) {
  GameObject* camObj = GameObject::Create("Main Camera");
  // Camera::main() is expected to find the camera through this tag.
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddComponent<Camera>();
  camObj->transform().SetPosition({2, 10, -10});
  camObj->transform().SetEulerAngles({30, 15, 0});
  ASSERT_EQ(Camera::main(), cam);

  // The point straight ahead lands in the middle of the screen.
  Vector3 ahead = camObj->transform().position() + camObj->transform().forward() * 12.0f;
  Vector3 mid = cam->WorldToScreenPoint(ahead);
  // Half of a 1080 by 1920 screen. The z part is not a pixel value but the distance in front of
  // the camera, hence 12.
  EXPECT_NEAR(mid.x, 540, 1e-2f);
  EXPECT_NEAR(mid.y, 960, 1e-2f);
  EXPECT_NEAR(mid.z, 12, 1e-4f);
  // The top edge of a 60 degree view is 30 degrees up.
  Vector3 top = cam->ViewportToWorldPoint({0.5f, 1.0f, 1.0f});
  Vector3 local = camObj->transform().InverseTransformPoint(top);
  EXPECT_NEAR(local.y / local.z, std::tan(30 * Mathf::Deg2Rad), 1e-4f);

  const Vector3 points[] = {{0, 0, 0}, {5, 1, 3}, {-4, 8, 20}, {2, 10, 30}};
  for (const Vector3& p : points) {
    // The z of the result has to be kept: without the depth a screen position stands for a whole
    // line of points, not one.
    Vector3 s = cam->WorldToScreenPoint(p);
    EXPECT_TRUE(Vec3::Approximately(cam->ScreenToWorldPoint(s), p, 1e-3f)) << p.x << "," << p.y;
    Ray ray = cam->ScreenPointToRay(s);
    // Projects the point onto the ray to get its distance along it; the ray passes through the
    // point if stepping that far lands on it.
    float along = glm::dot(p - ray.origin, ray.direction);
    EXPECT_TRUE(Vec3::Approximately(ray.GetPoint(along), p, 1e-3f));
  }
  // Screen size matters: a landscape screen maps the same point elsewhere.
  Vector3 before = cam->WorldToViewportPoint({5, 1, 3});
  eng().SetScreenSize(1920, 1080, 160);
  Vector3 after = cam->WorldToViewportPoint({5, 1, 3});
  EXPECT_NE(before.x, after.x);
  // The view angle is vertical, so a wider screen changes the horizontal mapping and leaves y
  // alone.
  EXPECT_FLOAT_EQ(before.y, after.y);
}

// Renderers leave the drawn list as they go, by the dozen or one at a time, from its front,
// middle or end, and those left (and those made after) draw in the order they came.
TEST_F(MediaTest, RenderersThatGoLeaveTheRestInTheirOrder) {
  std::vector<GameObject*> made;
  auto make = [&](int n) {
    for (int i = 0; i < n; ++i) {
      GameObject* go = GameObject::Create("R" + std::to_string(made.size()));
      go->transform().SetPosition({static_cast<float>(made.size()), 0, 0});
      go->AddComponent<MeshRenderer>();
      made.push_back(go);
    }
  };
  auto drawn = [] {
    std::vector<int> xs;
    for (const MeshDraw& d : CurrentRenderList().meshes)
      xs.push_back(static_cast<int>(d.world[3].x));
    return xs;
  };
  make(10);
  Frames(1);
  Destroy(made[0]);
  Destroy(made[4]);
  Destroy(made[5]);
  Destroy(made[9]);
  Frames(2);  // gone at the frame's end, so out of the next frame's list
  EXPECT_EQ(drawn(), (std::vector<int>{1, 2, 3, 6, 7, 8}));
  make(2);           // 10, 11
  Destroy(made[1]);  // gone in the same frame as two are made
  Frames(2);
  EXPECT_EQ(drawn(), (std::vector<int>{2, 3, 6, 7, 8, 10, 11}));
  Destroy(made[11]->GetComponent<MeshRenderer>());  // the component alone
  Destroy(made[2]);
  Destroy(made[3]);
  Frames(2);
  EXPECT_EQ(drawn(), (std::vector<int>{6, 7, 8, 10}));
  for (int i : {6, 7, 8, 10}) Destroy(made[static_cast<size_t>(i)]);
  Frames(2);
  EXPECT_TRUE(drawn().empty());
  make(1);  // 12
  Frames(2);
  EXPECT_EQ(drawn(), (std::vector<int>{12}));
}

TEST_F(MediaTest, RenderListFromSceneModels) {
  Frames(1);
  // A scene without a camera still gives a render list, with the camera marked invalid.
  EXPECT_FALSE(CurrentRenderList().camera.valid);

  GameObject* camObj = GameObject::Create("Cam");
  auto* cam = camObj->AddComponent<Camera>();
  cam->fieldOfView = 50;
  GameObject* sun = GameObject::Create("Sun");
  // Turning by 90 degrees about x makes forward point straight down, which is the light direction
  // expected below.
  sun->transform().SetEulerAngles({90, 0, 0});
  auto* light = sun->AddComponent<Light>();
  light->intensity = 0.8f;

  MaterialPtr gate = MakeMaterial({0, 1, 0, 0.5f});
  gate->transparent = true;
  GameObject* a = GameObject::Create("PlaneA");
  a->transform().SetPosition({1, 2, 3});
  auto* ra = a->AddComponent<MeshRenderer>();
  ra->mesh = PrimitiveMesh::Plane;
  ra->material = gate;
  GameObject* b = GameObject::Create("PlaneB");
  b->AddComponent<MeshRenderer>()->material = gate;
  GameObject* hidden = GameObject::Create("Hidden");
  // A disabled renderer must stay out of the list, so two meshes are expected from three
  // renderers.
  hidden->AddComponent<MeshRenderer>()->SetEnabled(false);
  auto* label = GameObject::Create("Count")->AddComponent<TextMesh>();
  label->text = "+4";
  label->color = {0, 1, 0, 1};
  MaterialPtr sky = MakeMaterial();
  // The sky's texture scale is changed after SetSkybox, so the list has to read the material when
  // the frame is built, not when it was set.
  sky->texture = "sky";
  RenderSettings::SetSkybox(sky);

  gate->color = {1, 0, 0, 0.5f};  // shared: both planes change
  sky->textureScale = {1.5f, 1};
  Frames(1);
  const RenderList& rl = CurrentRenderList();
  EXPECT_TRUE(rl.camera.valid);
  EXPECT_FLOAT_EQ(rl.camera.fieldOfView, 50);
  EXPECT_TRUE(Vec3::Approximately(rl.light.direction, {0, -1, 0}, 1e-5f));
  EXPECT_FLOAT_EQ(rl.light.intensity, 0.8f);
  ASSERT_EQ(rl.meshes.size(), 2u);
  EXPECT_EQ(rl.meshes[0].mesh, PrimitiveMesh::Plane);
  // glm matrices are stored by column, so index 3 is the translation, with 1 as its last part.
  EXPECT_EQ(rl.meshes[0].world[3], Vector4(1, 2, 3, 1));
  EXPECT_EQ(rl.meshes[0].look().color, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(rl.meshes[1].look().color, (Color{1, 0, 0, 0.5f}));
  EXPECT_TRUE(rl.meshes[1].look().transparent);
  ASSERT_EQ(rl.worldTexts.size(), 1u);
  EXPECT_EQ(rl.worldTexts[0].text, "+4");
  EXPECT_TRUE(rl.worldTexts[0].inWorld);
  EXPECT_EQ(rl.skyTexture, "sky");
  EXPECT_EQ(rl.skyTextureScale, Vector2(1.5f, 1));

  // Destroyed and deactivated things leave the list.
  Destroy(a);
  label->gameObject().SetActive(false);
  camObj->SetActive(false);
  // Destroy takes effect at the end of a frame, so the second frame builds a list with the object
  // already gone. PlaneB is the one mesh left.
  Frames(2);
  EXPECT_EQ(CurrentRenderList().meshes.size(), 1u);
  EXPECT_TRUE(CurrentRenderList().worldTexts.empty());
  EXPECT_FALSE(CurrentRenderList().camera.valid);
}

}  // namespace
