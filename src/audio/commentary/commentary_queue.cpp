/*
 * Appends announcer clips to a linked chain and decides when its head may start.
 * PlayCommentaryClip only queues; StartCommentary plays the head, or remembers a held clip when
 * the head is still speaking, and CutCommentary acts on that memory in a later frame. The head
 * pointer and the playing flag are shared with the sound objects' own code.
 */
#include "audio/commentary/commentary_queue.h"

#include <cstring>
#include <vector>

#include "audio/sound_object.h"
#include "sys/golf_prefs.h"

CommentaryTurnState gCommentaryTurn;
uint32_t gHoleClipFlags = 0;
void (*gCommentaryQueuedWatch)(const char *name, const char *folder, uint32_t flags) = nullptr;

namespace {

bool CommentaryOn() { return gGolfPrefs.GetGameSounds() && gGolfPrefs.GetCommentary(); }

SoundObject *LastInQueue() {
  SoundObject *o = gAnnouncerQueueHead;
  while (o && o->Chained()) o = o->Chained();
  return o;
}

}  // namespace

void PlayCommentaryClip(int32_t, const char *name, const char *folder, uint32_t flags) {
  if (!CommentaryOn() || !name || !*name) return;
  // A folder of 128 characters or more drops the clip before the watch sees it.
  if (folder && std::strlen(folder) >= kCommentaryFolderBytes) return;
  if (gCommentaryQueuedWatch) gCommentaryQueuedWatch(name, folder ? folder : "", flags);
  auto *clip = new SoundObject(name, flags | kSndDeleteWhenDone, folder);
  clip->SetVolume(127);
  if (SoundObject *last = LastInQueue())
    last->SetChained(clip);
  else
    gAnnouncerQueueHead = clip;
}

namespace {
// The held line behind a head that still spoke when a start came: it must
// not wait for a start that has already come. Only compared with the links
// of the queue, never followed.
const SoundObject *gStartedEarly = nullptr;

bool InQueue(const SoundObject *clip) {
  for (SoundObject *o = gAnnouncerQueueHead; o; o = o->Chained())
    if (o == clip) return true;
  return false;
}
}  // namespace

void StartCommentary() {
  if (!gAnnouncerQueueHead) return;
  if (gAnnouncerQueuePlaying) {
    // Only the first held clip behind the head is marked; later ones still need a start of their
    // own.
    for (SoundObject *o = gAnnouncerQueueHead->Chained(); o; o = o->Chained())
      if (o->Flags() & kSndHoldQueue) {
        gStartedEarly = o;
        break;
      }
    return;
  }
  gStartedEarly = nullptr;
  gAnnouncerQueuePlaying = 1;
  gAnnouncerQueueHead->Play();
}

int32_t CutCommentary() {
  // The marked clip may have been deleted since, so the mark is dropped unless its address is
  // still in the chain.
  if (gStartedEarly && !InQueue(gStartedEarly)) gStartedEarly = nullptr;
  if (gAnnouncerQueueHead && !gAnnouncerQueuePlaying &&
      ((gAnnouncerQueueHead->Flags() & kSndWaitForLanding) || gAnnouncerQueueHead == gStartedEarly))
    StartCommentary();
  return 1;
}

void FlushCommentaryQueue() {
  if (gAnnouncerQueueHead && !gAnnouncerQueueHead->IsPlaying()) {
    std::vector<SoundObject *> queued;
    // The links live in the clips, so the whole chain is collected before the first delete.
    for (SoundObject *o = gAnnouncerQueueHead; o; o = o->Chained()) queued.push_back(o);
    gAnnouncerQueueHead = nullptr;
    gAnnouncerQueuePlaying = 0;
    for (SoundObject *o : queued) delete o;
    gStartedEarly = nullptr;
  }
  gCommentaryTurn = CommentaryTurnState{};
}

SoundObject *CommentaryQueueHead() { return gAnnouncerQueueHead; }

void FadeCommentary(uint32_t milliseconds) {
  // 1500 ms becomes 150 ticks; the division drops any remainder.
  if (gAnnouncerQueueHead) gAnnouncerQueueHead->FadeOut(static_cast<int32_t>(milliseconds / 10));
}

void ResetHoleClipFlags() { gHoleClipFlags = 0; }
