/*
 * Turns a camera kind into a chain of cameras for one shot and runs that chain along the shot
 * timeline. Build empties the old chain, gets its cameras from CreateCamera through the maker
 * table, and appends them in running order with the position where each one ends. UpdateSequence
 * then drives the current camera and hands over when its end is reached, and SequenceFinished
 * tells when the chain is done. Makers must be registered before Build, since a kind without one
 * adds no camera. The list owns its sequence and the sequence owns its cameras.
 */
#include "scene/cameras/camera_sequence.h"

#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "hud/shot/replay_buffer.h"
#include "scene/cameras/camera.h"
#include "scene/cameras/camera_kinds.h"

namespace {

CameraMaker gCameraMakers[static_cast<int>(CameraClass::kCount)] = {};

}  // namespace

// ---- the factory ------------------------------------------------------------------------------------

CameraClass CameraClassForKind(int32_t k) {
  switch (k) {
    case 2: case 6: case 15: case 16: case 17: case 22: case 26: case 34: case 35: case 36:
      return CameraClass::kBall;
    case 4: case 13: case 14: case 24: case 32: case 33:
      return CameraClass::kGallery;
    case 11: case 31:
      return CameraClass::kHolePopup;
    case 3: case 23:
      return CameraClass::kTower;
    case 5: case 25:
      return CameraClass::kRotate;
    case 12: case 18: case 19: case 21: case 37: case 38:
      return CameraClass::kStatic;
    case 7: case 27:
      return CameraClass::kTransition;
    case 8: case 28:
      return CameraClass::kTransitionBall;
    case 9: case 29:
      return CameraClass::kTransitionGallery;
    case 10: case 30:
      return CameraClass::kTransitionPin;
    default:
      return CameraClass::kNone;
  }
}

int32_t StoredCameraKind(int32_t k) { return k == kPipAutoCam ? kPipBallCam : k == kFullAutoCam ? kFullBallCam : k; }

CameraMaker RegisterCameraClass(CameraClass cls, CameraMaker maker) {
  const int i = static_cast<int>(cls);
  // Slot 0 stays null and the index stays inside the table. A refused class returns null, just
  // like a slot that was empty.
  if (i <= 0 || i >= static_cast<int>(CameraClass::kCount)) return nullptr;
  CameraMaker old = gCameraMakers[i];
  gCameraMakers[i] = maker;
  return old;
}

Camera *CreateCamera(const int32_t *kind) {
  const CameraClass cls = CameraClassForKind(*kind);
  CameraMaker maker = cls == CameraClass::kNone ? nullptr : gCameraMakers[static_cast<int>(cls)];
  Camera *camera = maker ? maker() : nullptr;
  if (!camera) return nullptr;
  // The class came from the raw kind, but the camera keeps the stored one, so code that tests kind
  // sees a ball camera, not an automatic one.
  camera->kind = StoredCameraKind(*kind);
  camera->SetEnabled(1);
  camera->SetNextFrontSide(0);
  camera->SetNextBackSide(0);
  return camera;
}

// ---- the sequence -----------------------------------------------------------------------------------

void CameraSequence::Clear() {
  for (Camera *&c : cameras) {
    delete c;
    c = nullptr;
  }
}

bool CameraSequence::Append(Camera *camera) {
  if (!camera) return false;
  // While a chain is built, remaining equals total and so names the next free slot. Advance lowers
  // it, so cameras may be added only before the first handover. A refused camera is deleted here,
  // so the caller must not touch it again.
  if (remaining >= kMaxShotCameras) {
    delete camera;
    return false;
  }
  camera->SetNextFrontSide(0);
  camera->SetNextBackSide(0);
  cameras[remaining] = camera;
  ++remaining;
  ++total;
  return true;
}

void CameraSequence::Start(ViewProjection *view) {
  current = 0;
  remaining = total;
  for (int i = 0; i < total; ++i) cameras[i]->Prepare();
  if (total > 0) cameras[0]->Start(view);
}

void CameraSequence::Advance() {
  if (remaining <= 1) {
    remaining = 1;
    return;
  }
  Camera *old = cameras[current];
  --remaining;
  ++current;
  Camera *next = cameras[current];
  next->SetNextBackSide(old->GetBackSide());
  next->SetNextFrontSide(old->GetFrontSide());
  next->Start(old->GetView());
}

void CameraSequence::AdvanceIfDue(float position) {
  Camera *c = Current();
  // At most one handover per call: a position that jumps past two ends needs two updates.
  if (c && c->GetEndPosition() <= position && c->CanAdvance() == 1) Advance();
}

void CameraSequence::Update(ViewProjection *view, const float *position) {
  if (Camera *c = Current()) c->Update(view, position);
}

// ---- the shot camera list ----------------------------------------------------------------------------

void ShotCameraList::EnsureSequence() {
  if (!sequence) sequence = new CameraSequence;
}

void ShotCameraList::SetSequence(CameraSequence *next) {
  if (sequence) {
    // Deleting the sequence alone would not free its cameras, so they are cleared first.
    sequence->Clear();
    delete sequence;
  }
  sequence = next;
}

void ShotCameraList::Append(const float *end, const int32_t *kind) {
  EnsureSequence();
  Camera *camera = CreateCamera(kind);
  if (!camera) return;
  // Set before the sequence takes the camera, since a full sequence deletes it.
  camera->SetEndPosition(end);
  const uint32_t minFrames = 8;
  camera->SetMinFrames(&minFrames);
  sequence->Append(camera);
}

uint32_t ShotCameraList::HoleArrivalTime(float *time) { return GetHoleArrivalTime(time); }

void ShotCameraList::Build(ViewProjection *view, const int32_t *kind) {
  const int32_t K = *kind;
  SetSequence(nullptr);
  endPosition = 1.0f;
  EnsureSequence();

  float arrival = 0.0f;
  const bool atHole = HoleArrivalTime(&arrival) != 0;
  const float mainEnd = atHole ? arrival : 1.0f;
  const bool fromGreen = gCurrentPlayer && gCurrentPlayer->IsBallOnGreenOrFringe() != 0;

  if (K != kPipAutoCam && K != kFullAutoCam) {
    Append(&mainEnd, &K);
  } else {
    int32_t k1 = 0, k2 = 0;
    NextAutoCamPair(&k1, &k2);
    if (K == kPipAutoCam) {
      k1 = FullCamKindToPip(k1);
      k2 = FullCamKindToPip(k2);
    }
    if (fromGreen) {
      k1 = NextPuttCamKind(K == kPipAutoCam ? 1 : 0);
      Append(&mainEnd, &k1);
    } else if (k1 == k2) {
      Append(&mainEnd, &k1);
    } else {
      // The first camera ends three quarters of the way to the top of the flight: a top at 0.6
      // hands over at 0.45.
      const float apexEnd = 0.75f * static_cast<float>(ReplayIndexToFraction(ReplayFindApex()));
      Append(&apexEnd, &k1);
      Append(&mainEnd, &k2);
    }
  }
  endPosition = 1.0f;

  if (atHole) {
    Camera *first = sequence->total > 0 ? sequence->cameras[0] : nullptr;
    const int32_t popup = first && first->IsFullScreen() ? kFullHolePopupCam : kPipHolePopupCam;
    const float end = 1.0f;
    Append(&end, &popup);
  } else {
    // The shift moves the low four bits up to where kSurfGreen has its code, and the cast drops
    // the rest.
    const bool lastOnGreen =
        ReplayGetCount() > 0 && static_cast<uint8_t>(ReplayLastState()[kReplayLieByte] << 4) == kSurfGreen;
    const bool range = gCurrentGame && gCurrentGame->IsDrivingRange() != 0;
    if (!lastOnGreen && !range && !fromGreen) {
      const int32_t pin = K > 20 ? kFullTransitionPinCam : kPipTransitionPinCam;
      const float end = 2.0f;
      Append(&end, &pin);
    }
  }
  if (sequence->total > 0) sequence->cameras[0]->Start(view);
}

void ShotCameraList::StartSequence(ViewProjection *view) {
  if (sequence) sequence->Start(view);
}

void ShotCameraList::UpdateSequence(ViewProjection *view, const float *position) {
  if (!sequence) return;
  sequence->Update(view, position);
  reachedEnd = endPosition <= *position ? 1u : 0u;
  // The current camera has handled this position before it can be replaced. At position 0 nothing
  // is handed over, even when an end is 0.
  if (*position != 0.0f) sequence->AdvanceIfDue(*position);
}

uint32_t ShotCameraList::SequenceFinished(const float *position) {
  if (reachedEnd) {
    Camera *c = sequence ? sequence->Current() : nullptr;
    // An empty chain has nothing left to show once the end is reached.
    if (!c) return 1;
    // Past the end, the last camera can still hold the shot open until it agrees to go.
    return sequence->remaining == 1 && c->CanAdvance() == 1 ? 1u : 0u;
  }
  return endPosition <= *position ? 1u : 0u;
}
