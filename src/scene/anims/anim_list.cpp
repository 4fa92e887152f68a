/*
 * Runs the shared table of animated objects and gives those objects their default behaviour.
 * AnimFrame is the entry: it reaches RunFrame through AnimListRunFrame, which holds back while
 * animations are suspended, and then updates the screen. RunFrame decides whether anything is due,
 * erases and redraws on one tick, and asks for the next frame. The global functions near the end
 * pass their calls on to the single list gAnimList. The water overlay, caption, announcer and cart
 * are reached through the replaceable frame link.
 */
#include "scene/anims/anim_list.h"

#include <cstdio>

#include "audio/commentary/commentary_queue.h"
#include "game/flow/current_game.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/font/fnp.h"
#include "platform/platform.h"
#include "scene/anims/ball_cart.h"
#include "scene/scenery/water_overlay.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/frame_due.h"
#include "sys/pending.h"

// ---- the animated object root ----------------------------------------------------------

void AnimObject::Reset() {
  view = nullptr;
  linked = nullptr;
  startTick = 0;
  initWord = 0;
  rect = {0, 0, 0, 0};
  drawn = 0;
  paused = 0;
  drawWhilePaused = 1;
  loop = frozen = in3D = privateView = hidden = 0;
}

namespace {
bool IsSharedView(const ViewProjection *v) { return v == gPrimaryView || v == gSecondaryView; }
}  // namespace

// A destroyed object also leaves the list: a ball lives in its player's
// record and goes with the player, listed or not.
AnimObject::~AnimObject() {
  // Remove is told not to notify: in a base destructor the derived part is already gone, so
  // OnRemove would reach only the empty base version.
  NoteAnimObjectGone(this);
  gAnimList.Remove(this, 0);
}

void AnimObject::SetView(ViewProjection *newView) {
  view = newView;
  // Clears the flag for a shared view but does not set it for another one; ChangeView does that.
  if (IsSharedView(newView)) privateView = 0;
}

void AnimObject::ChangeView(ViewProjection *oldView, ViewProjection *newView) {
  // An object showing some third view is left alone. A null on either side counts as a match, so a
  // null oldView moves the object whatever it shows.
  if (view != oldView && view != nullptr && oldView != nullptr) return;
  privateView = IsSharedView(newView) ? 0 : 1;
  SetView(newView);
}

ViewPixel *AnimObject::GetScreenPos(ViewPixel *out) {
  *out = {0, 0};
  return out;
}

JW_Error AnimObject::Erase() {
  // With drawn cleared below, a second call does nothing until a new picture sets the flag again.
  if (!drawn || !view) return 0;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect, &gPageWorlds[gBackgroundPage], &rect);
  JW_AddDirtyRect(&rect);
  drawn = 0;
  return 0;
}

// ---- the frame link ----------------------------------------------------------------------

namespace {
AnimFrameLink gStandInFrameLink;
AnimFrameLink *gFrameLink = &gStandInFrameLink;
}  // namespace

// The leading :: picks the global function. Without it the name would find this method again and
// recurse.
uint32_t AnimFrameLink::WaterOverlayIsDue(uint32_t now) { return ::WaterOverlayIsDue(now) ? 1 : 0; }
void AnimFrameLink::WaterOverlayStep(uint32_t now) { WaterOverlayFrame(now); }
void AnimFrameLink::CutCommentary() { ::CutCommentary(); }
void AnimFrameLink::BallCartRestart() { ::BallCartRestart(); }
JW_Handle AnimFrameLink::InGameFont() { return gFnpFontSet[1]; }

AnimFrameLink &FrameLink() { return *gFrameLink; }
void SetAnimFrameLink(AnimFrameLink *link) { gFrameLink = link ? link : &gStandInFrameLink; }

// ---- the list ------------------------------------------------------------------------------

AnimList gAnimList;
uint32_t gAnimationsSuspended = 0;
uint32_t gAnimSkipToEnd = 0;
uint32_t gCommentaryCut = 0;

int32_t AnimList::Add(int32_t slot, AnimObject *object, uint32_t removeWhenDone, uint32_t eraseWhenDone,
                      uint32_t startPaused) {
  if (!object) return 0;
  // An object listed twice would be updated twice per frame. The 0 returned here is the same as
  // for a successful add.
  for (const Entry &e : entries)
    if (e.object == object) return 0;
  int index = -1;
  switch (slot) {
    case 0: case 1: index = slot; break;
    case 3: index = 14; break;
    case 4: index = 15; break;
    default:
      // The search stops at 13, so the fixed entries 14 and 15 are not used up by ordinary
      // objects. Slot 2 also lands here and gets no entry of its own.
      for (int i = 2; i <= 13; ++i)
        if (!entries[i].object) {
          index = i;
          break;
        }
      if (index < 0) return 2;
  }
  // The object takes over the list's drawing mode before its first update; for a ball this can
  // load the 3-D images.
  object->Set3DMode(in3D);
  entries[index] = {object, removeWhenDone, eraseWhenDone};
  object->paused = startPaused;
  return 0;
}

void AnimList::Remove(AnimObject *object, uint32_t notify) {
  for (Entry &e : entries) {
    // Without the null test, a null argument would match the empty entries and OnRemove would be
    // called through it.
    if (!object || e.object != object) continue;
    if (notify) object->OnRemove();
    e = {};
  }
}

void AnimList::RemoveFinished(uint32_t eraseFirst) {
  for (Entry &e : entries) {
    AnimObject *o = e.object;
    if (!o) continue;
    // One of the three conditions is enough, so an entry added with removeWhenDone goes even while
    // its object is still running.
    if (!(o->IsFinished() || o->hidden || e.removeWhenDone)) continue;
    if (eraseFirst) o->Erase();
    o->OnRemove();
    e = {};
  }
}

// Notifies each object but erases nothing, so 2-D pictures stay on the page.
void AnimList::Clear() {
  for (Entry &e : entries) {
    if (e.object) e.object->OnRemove();
    e = {};
  }
}

bool AnimObject::NextDue(uint32_t, uint32_t *) { return false; }

void AnimList::AskForNextFrame(uint32_t now, bool ran) {
  // A frame that stepped something (a ball in flight, a camera) is followed
  // by one at the display's pace; the others say when they are due.
  if (ran) FrameDueSoon();
  for (const Entry &e : entries) {
    uint32_t tick = 0;
    if (e.object && !e.object->IsFinished() && e.object->NextDue(now, &tick)) FrameDueAt(tick);
  }
}

uint32_t AnimList::AnyRunning() {
  for (int i = 1; i < kAnimListEntries; ++i) {
    AnimObject *o = entries[i].object;
    if (o && !o->IsFinished() && !o->loop) return 1;
  }
  return 0;
}

namespace {

// The caption over the attract demo, centred along the bottom of the screen.
void DrawAttractCaption(uint32_t in3D) {
  AnimFrameLink &link = FrameLink();
  const char *text = link.AttractCaption();
  if (!text) text = "";
  JW_GraphicsWorld *world = in3D ? &gDisplayWorld : &gPageWorlds[gWorkPage];
  FnpSetFont(link.InGameFont(), world, 0, 0xff000000u, 0xff9e9e9eu, 0, 0, 0);
  const int32_t textWidth = FnpTextWidth(text, kFnpMeasureMax);
  const int32_t lineHeight = FnpLineHeight();
  // The work page keeps its pixels between frames, so the old caption is covered first. On an
  // 800-pixel screen with a 200-pixel text the strip runs from 300 to the right edge and the text
  // starts at 300.
  if (!in3D) {
    const JW_Rect strip = {gScreenWidth / 2 - textWidth / 2, gScreenHeight - lineHeight, gScreenWidth,
                           gScreenHeight};
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], &strip, &gPageWorlds[gBackgroundPage], &strip);
  }
  FnpDrawText((gScreenWidth - textWidth) / 2, gScreenHeight - lineHeight, text);
}

void ReportUpdateError(JW_Error code) {
  char text[160];
  const int n = JW_FormatErrorText(code, text, sizeof text);
  std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " (Animlist, line 365)");
  JW_ShowErrorBox(text, false);
}

}  // namespace

void AnimList::RunFrame() {
  if (!IsAppActive()) return;
  uint32_t now = PLAT_GetTickCount();
  bool wanted = false;
  for (const Entry &e : entries) {
    // Every object is asked, in order, even once one is found due.
    if (e.object && e.object->IsDue(now) && !e.object->IsFinished()) wanted = true;
  }
  // With no object due, the water overlay can still call for a frame, and so does a list that has
  // not yet run one (lastRunTick is 0).
  if (!wanted) wanted = FrameLink().WaterOverlayIsDue(now) != 0 || lastRunTick == 0;
  if (!wanted) {
    AskForNextFrame(now, false);
    return;
  }
  // All old pictures go before anything is drawn. Erasing and updating object by object would let
  // one object's background copy wipe out a neighbour's new picture.
  if (!in3D) {
    for (const Entry &e : entries)
      if (e.object) e.object->Erase();
    FrameLink().WaterOverlayStep(now);
  }
  // Read again after the erasing, then handed unchanged to each object so that they move in step.
  const uint32_t tick = PLAT_GetTickCount();
  lastRunTick = tick;
  JW_Error error = 0;
  for (Entry &e : entries) {
    AnimObject *o = e.object;
    if (!o) continue;
    uint32_t done = 0;
    error = o->Update(&done, tick);
    // The remaining objects miss this frame, but the flip and caption still follow; the error is
    // reported after them.
    if (error) break;
    if (done) {
      if (e.eraseWhenDone) o->Erase();
      // The entry is emptied without OnRemove, so an object needing cleanup at its end does it in
      // its own Update, as the ball does.
      if (e.removeWhenDone) e = {};
    }
  }
  if (in3D) {
    // The frame ends with the renderer's flip, except the first one after
    // a switch of mode; then drawing goes on into the hidden page.
    if (!skipFlip) {
      if (DROVAK.sync) DROVAK.sync(0);
      if (DROVAK.pageflip) DROVAK.pageflip();
    }
    if (DROVAK.window) DROVAK.window(DROVAK_WINDOW_HIDDEN);
    if (DROVAK.flushwindow) DROVAK.flushwindow();
    WINDOW_unset();
    // One skipped flip per mode switch; the next frame that runs flips again.
    skipFlip = 0;
  }
  if (FrameLink().AttractDemoRunning()) DrawAttractCaption(in3D);
  if (error) ReportUpdateError(error);
  AskForNextFrame(tick, true);
}

void AnimList::Set3DMode(uint32_t flag) {
  for (const Entry &e : entries)
    if (e.object) e.object->Set3DMode(flag);
  in3D = flag;
  // Reduced to 0 or 1, since the drawing layer's copy is a byte and a flag such as 0x100 would be
  // cut to 0.
  gAnimIn3DMode = flag ? 1 : 0;
  skipFlip = 1;
}

void AnimList::ChangeViewAll(ViewProjection *oldView, ViewProjection *newView) {
  for (const Entry &e : entries)
    if (e.object) e.object->ChangeView(oldView, newView);
}

// Steps each listed object whether due or not, and ignores done, so no entry is dropped here.
JW_Error AnimList::UpdateAll() {
  const uint32_t now = PLAT_GetTickCount();
  JW_Error result = 0;
  for (const Entry &e : entries) {
    if (!e.object) continue;
    uint32_t done = 0;
    result = e.object->Update(&done, now);
  }
  return result;
}

void AnimList::EraseAll() {
  for (const Entry &e : entries)
    if (e.object) e.object->Erase();
}

void AnimList::StopAll() {
  for (const Entry &e : entries)
    if (e.object) e.object->Stop();
}

void AnimList::RetargetAll(intptr_t arg) {
  for (const Entry &e : entries)
    if (e.object) e.object->RetargetWindow(arg);
}

void AnimList::SetAllStartTicks(uint32_t tick) {
  for (const Entry &e : entries)
    if (e.object) e.object->startTick = tick;
}

// Affects objects that use the base Erase. BallAnim keeps separate flags for its ball and shadow
// pictures and does not look at drawn.
void AnimList::SetAllDrawnFlags(uint32_t value) {
  for (const Entry &e : entries)
    if (e.object) e.object->drawn = value;
}

// ---- global forms ----------------------------------------------------------------------------

int32_t AnimListAdd(int32_t slot, AnimObject *object, uint32_t removeWhenDone, uint32_t eraseWhenDone,
                    uint32_t startPaused) {
  return gAnimList.Add(slot, object, removeWhenDone, eraseWhenDone, startPaused);
}
void AnimListRemove(AnimObject *object) { gAnimList.Remove(object, 1); }
void AnimListRemoveFinished(uint32_t eraseFirst) { gAnimList.RemoveFinished(eraseFirst); }
void AnimListClear() { gAnimList.Clear(); }
uint32_t AnimListAnyRunning() { return gAnimList.AnyRunning(); }
void AnimListRunFrame() {
  if (!gAnimationsSuspended) gAnimList.RunFrame();
}
void AnimListSetAllDrawnFlags(uint32_t value) { gAnimList.SetAllDrawnFlags(value); }
JW_Error AnimListUpdateAll() { return gAnimList.UpdateAll(); }
void AnimListEraseAll() { gAnimList.EraseAll(); }
void AnimListStopAll() { gAnimList.StopAll(); }
void AnimListRetargetAll(intptr_t arg) { gAnimList.RetargetAll(arg); }
void AnimListSetAllStartTicks(uint32_t tick) { gAnimList.SetAllStartTicks(tick); }
void AnimListSet3DMode(uint32_t flag) { gAnimList.Set3DMode(flag); }
void AnimListChangeViewAll(ViewProjection *oldView, ViewProjection *newView) {
  gAnimList.ChangeViewAll(oldView, newView);
}

void AnimFrame() {
  if (!gCurrentGame || !gCurrentGame->gameActive) return;
  AnimListRunFrame();
  // Reached even when the list is suspended or nothing was due, so other changes to the page still
  // get shown.
  JW_UpdateScreen();
  FrameLink().CutCommentary();
  gCommentaryCut = 1;
}

void SetAnimationsSuspended(uint32_t flag) { gAnimationsSuspended = flag; }
uint32_t AnimationsSuspended() { return gAnimationsSuspended; }
void SetAnimSkipToEnd(uint32_t flag) { gAnimSkipToEnd = flag; }
uint32_t AnimSkipToEnd() { return gAnimSkipToEnd; }

void AnimListReset() {
  gAnimList.RemoveFinished(0);
  FrameLink().BallCartRestart();
}
