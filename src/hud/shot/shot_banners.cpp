/*
 * Tells the player how a shot came out, with banners over the picture and with replays of the
 * recorded flight. WriteShotTextLines works out the texts one after the other; each is stored,
 * split into at most two lines, faded in on the display and held before the next. StartAutoReplay
 * judges whether the shot earns a replay, and RunReplay plays the replay buffer back through the
 * frame services. The calls block until their banner or replay is over. Hooks in gShotBannerSeams
 * may be unset and are tested before use.
 */
#include "hud/shot/shot_banners.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "course/course_graphics.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_screen.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/replay_buffer.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/cameras/shot_view_anim.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"
#include "ui/game_text.h"

// The texts of the last shot in the order shown, rebuilt by each WriteShotTextLines. Entries from
// gShotBannerCount on may be left from earlier shots.
char gShotBanners[kMaxShotBanners][kBannerTextSize] = {};
int gShotBannerCount = 0;
ShotBannerSeams gShotBannerSeams;

namespace {

constexpr uint32_t kReplayPutter = 20;
constexpr float kAutoReplayPuttYards = 10.0f;
constexpr float kAutoReplayRatio = 100.0f;
constexpr uint32_t kBannerPauseMs = 700;
constexpr uint32_t kReplayLeadMs = 800;
// Replaces the duration when a replay is skipped: a playback step 33 ms or more after the start
// then lands on the last sample.
constexpr uint32_t kSkipDurationMs = 33;

// Turns a missing game text into an empty one, so `%s` gets no null pointer and an empty banner is
// dropped.
const char *Text(const char *t) { return t ? t : ""; }

float Distance3(const Vec3 &a, const Vec3 &b) { return Vec3Length(Vec3Subtract(a, b)); }

// Text of at most size - 1 bytes that is cut, never overrun.
template <typename... A>
void Bounded(char *out, size_t size, const char *format, A... a) {
  // Game texts and names come in as arguments and never as the format, so a percent sign in them
  // prints as it stands.
  if (size == 0) return;
  std::snprintf(out, size, format, a...);
}

// An empty name for a missing game, group or player and for a seat out of range, so callers can
// pass -1. The pointer leads into the player's record and is good only as long as that player
// exists.
const char *PlayerName(int32_t seat) {
  GameModeBase *game = gCurrentGame;
  if (!game || !game->playerGroup || seat < 0 || seat >= kGroupPlayers) return "";
  GolfPlayer *p = game->playerGroup->players[seat];
  return p ? p->record.name : "";
}

int32_t HolePar() { return gCurrentGame ? ScorecardPar(gCurrentGame->GetCurrentHole()) : 0; }

// Holds up the caller for the fade, its hold and the pause after it. An empty text costs no time.
void Show(const char *text) {
  if (!text || !*text) return;
  ShowShotBanner(text);
  PLAT_Sleep(kBannerPauseMs);
}

}  // namespace

// ---- replays ----------------------------------------------------------------------------------------

bool AutoReplayDeserved(bool putter, bool holed, float shotLength, float leftToPin, bool cartHit) {
  // The putter is settled first, so a cart hit does not earn a putt a replay: it has to be holed
  // from 10 yards or more.
  if (putter) return holed && shotLength >= kAutoReplayPuttYards;
  if (cartHit) return true;
  // A ball resting on the pin left nothing: any shot is remarkable then.
  return leftToPin <= 0.0f || shotLength / leftToPin >= kAutoReplayRatio;
}

bool StartAutoReplay() {
  GameModeBase *game = gCurrentGame;
  GolfPlayer *p = gCurrentPlayer;
  if (!game || !p || game->IsNetworkGame() || game->highlightPlayback || game->IsRangeGame1() ||
      game->IsRangeGame2())
    return false;
  const bool cartHit = gShotBannerSeams.ballCartHit && gShotBannerSeams.ballCartHit();
  // This range game replays nothing but a hit on the cart; the other two were turned away above.
  if (game->IsRangeGame0() && !cartHit) return false;
  if (ReplayGetCount() < 2) return false;
  Vec3 pin;
  game->GetPinPosition(&pin);
  const bool holed = ReplayLastState()[4] != 0;
  // Measured from the player's recorded position to the rest point, so it is the shot's length
  // only while that position is still where the shot was played from.
  const float length = Distance3(p->record.position, gShotRestPoint);
  if (!AutoReplayDeserved(p->record.club == kReplayPutter, holed, length, Distance3(ReplayLastPosition(), pin), cartHit))
    return false;
  ShowReplayBanner(true);
  PLAT_Sleep(kReplayLeadMs);
  // Returns when the replay is over, so the caller gets true with the picture already finished.
  RunReplay(0, true);
  return true;
}

void PutBallAtReplayStart() {
  GolfPlayer *p = gCurrentPlayer;
  // With no samples ReplayGetRecord(0) would answer the current record, and the ball would be put
  // at a place that belongs to no recording.
  if (!p || ReplayGetCount() < 1) return;
  // This is the player's own ball, not a copy: position, state bytes and spin all go back to the
  // first sample, so the replay sets out from what the shot set out from.
  BallState &ball = p->record.ballAnim.ball;
  const ReplayRecord &first = ReplayGetRecord(0);
  ball.SetPosition(first.position);
  ball.CopyShotRecord(first.state);
  ball.SetSpinVector(first.spin);
}

void StartReplayCamera(int32_t choice, int32_t kind) {
  PutBallAtReplayStart();
  const int32_t pref = GameModeBase::GetFullCameraPref();
  const bool full = pref >= 3 && pref <= 9;
  int32_t start = -1;
  // A given kind wins over the menu choice. It is named as a full-picture kind and converted when
  // the preference is outside 3 to 9.
  if (kind != 0) {
    start = full ? kind : FullCamKindToPip(kind);
  } else {
    switch (choice) {
      case 1: start = full ? kFullBallCam : kPipBallCam; break;
      case 2: start = NextReverseBallCamKind(full ? 0 : 1); break;
      case 4: start = NextGalleryCamKind(full ? 0 : 1); break;
      case 6: start = full ? kFullAutoCam : kPipAutoCam; break;
      default: break;  // 0: the mover's own sequence runs again
    }
  }
  // Choice 0, or one not listed, starts no camera here.
  if (start < 0) return;
  if (gShotBannerSeams.startReplayCamera)
    gShotBannerSeams.startReplayCamera(choice, start);
  else
    StartShotCamera(start, 1);
}

void RunReplay(int32_t choice, bool automatic) {
  // A recording needs its start and its rest to be played again.
  if (ReplayGetCount() < 2) return;
  // Kept because a skip overwrites the duration; it is put back at the end, so the same flight can
  // be replayed in full.
  const uint32_t duration = ReplayGetDuration();
  if (gShotBannerSeams.restoreBallCart) gShotBannerSeams.restoreBallCart();
  // The shot is seen again from where it was played: the main view, drawn
  // afresh when the last shot's film holds the picture.
  ReturnToMainView(true);
  // Set before the camera and the swing start, and cleared below on the error path as well.
  gReplayRunning = 1;
  // Bit 0x100 of the tick count changes every 256 ms and serves as a coin toss: tick 300 gives the
  // reverse camera, tick 100 the ball camera. A replay from the menu passes 0 and leaves it to
  // `choice`.
  const int32_t kind = automatic ? ((PLAT_GetTickCount() & 0x100) ? kFullReverseBallCam : kFullBallCam) : 0;
  StartReplayCamera(choice, kind);
  int16_t error = 0;
  if (gShotBannerSeams.startReplaySwing && gCurrentPlayer) error = gShotBannerSeams.startReplaySwing(gCurrentPlayer);
  // A swing that fails to start skips the frames but not the clean-up after them.
  if (error == 0) {
    const ShotServices &s = gShotServices;
    // Remembered now, since the mover may end during the replay: it is finished below only if it
    // was active here and still is.
    const bool filmed = s.activeMover && s.activeMover() != 0;
    // The replay's camera takes over the picture as the shot's did.
    if (filmed && s.beginMover) s.beginMover();
    if (s.restartAnimationClocks) s.restartAnimationClocks();
    bool skipped = false;
    // Each frame presents the picture; the loop ends with the animations,
    // or at once on a quit (the frame service looks).
    while (s.runAnimationFrame && s.runAnimationFrame()) {
      // `skipped` makes this happen once, though the key may stay down for many frames. In a
      // replay from the menu the key is not looked at here.
      if (automatic && !skipped && gShotBannerSeams.inputDown && gShotBannerSeams.inputDown()) {
        // A key ends the automatic replay: the flight jumps to its end.
        ReplaySetDuration(kSkipDurationMs);
        if (gShotBannerSeams.skipToEnd) gShotBannerSeams.skipToEnd(1);
        skipped = true;
      }
      if (s.serviceSounds) s.serviceSounds();
    }
    if (s.finishShotView) s.finishShotView();
    if (filmed && s.activeMover && s.activeMover() != 0 && s.finishMover) s.finishMover();
    // The menu comes back, unless the program is ending.
    if (!automatic && !PLAT_QuitPending()) OnShotFinished();
  }
  gReplayRunning = 0;
  // Cleared once the replay has run, so the same hit does not earn another automatic one.
  if (gShotBannerSeams.clearBallCartHit) gShotBannerSeams.clearBallCartHit();
  ReplaySetDuration(duration);
  if (gShotBannerSeams.skipToEnd) gShotBannerSeams.skipToEnd(0);
  // Reported last, when the flag, the duration and the skip state are back in order.
  if (error != 0) JW_ReportError(error, false);
}

// ---- banner texts -----------------------------------------------------------------------------------

const char *ScoreBannerText(int32_t d, int32_t d2, int32_t par) {
  // `d` picks the name and is the net score against par, `d2` the gross. They are equal when no
  // handicap stroke was given, which tells a real hole in one from a net score: one stroke on a
  // par 3 gives -2 and -2, but two strokes with a handicap stroke give -2 and -1, an eagle. Scores
  // outside -4 to 3 have no name and show no banner.
  switch (d) {
    case 0: return Text(gParStr);
    case 1: return Text(gBogieStr);
    case 2: return Text(gDoubleBogieStr);
    case 3: return Text(gTripleBogieStr);
    case -1: return Text(gBirdieStr);
    case -2: return par == 3 && d == d2 ? Text(gHoleInOneStr) : Text(gEagleStr);
    case -3: return par == 4 && d == d2 ? Text(gHoleInOneStr) : Text(gDoubleEagleStr);
    case -4: return Text(gHoleInOneStr);
    default: return nullptr;
  }
}

void FormatSkinsBanner(char *out, size_t size, bool language4, const char *name, int32_t skins) {
  // In this language the verb comes before the name. The endings leave room for a sum of money to
  // be appended, and the colon is where SplitBanner breaks the line.
  if (language4) {
    if (skins == 1)
      Bounded(out, size, "%s %s: ", Text(gWinsSkinStr), name);
    else
      Bounded(out, size, "%s %s %d %s ", Text(gWinsSkinStr), name, skins, Text(gSkinsWorthStr));
  } else if (skins == 1) {
    Bounded(out, size, "%s %s ", name, Text(gWinsSkinStr));
  } else {
    Bounded(out, size, "%s %s %d %s ", name, Text(gWinsSkinStr), skins, Text(gSkinsWorthStr));
  }
}

// Language 4 has its own text and puts it first, language 2 joins text and length with "de", and
// any other puts the length first.
void FormatShotLength(char *out, size_t size, int32_t language, const char *length) {
  if (language == 4)
    Bounded(out, size, "%s %s", Text(gShotStr_Sp), length);
  else if (language == 2)
    Bounded(out, size, "%s de %s", Text(gShotStr), length);
  else
    Bounded(out, size, "%s %s", length, Text(gShotStr));
}

BannerLines SplitBanner(const char *text, int32_t (*width)(const char *, int32_t), int32_t screenWidth) {
  BannerLines lines;
  const size_t n = std::strlen(text);
  size_t cut = n;
  if (const char *colon = std::strchr(text, ':')) {
    // The colon stays on the first line. Text with a colon is split there whatever its width.
    cut = static_cast<size_t>(colon - text) + 1;
  } else if (width && width(text, static_cast<int32_t>(n)) >= screenWidth) {
    // Takes the first space where the left part is wider than the right. With letters of equal
    // width "AAAA BB CCC" is cut after "AAAA BB": 7 against 4. Without such a space the text stays
    // on one line.
    for (size_t i = 0; i < n; ++i)
      if (text[i] == ' ' &&
          width(text, static_cast<int32_t>(i)) > width(text + i, static_cast<int32_t>(n - i))) {
        cut = i;
        break;
      }
  }
  Bounded(lines.first, sizeof lines.first, "%.*s", static_cast<int>(cut), text);
  // The spaces at the cut are dropped, as they would push the centred second line aside. If
  // nothing else follows, there is no second line.
  size_t rest = cut;
  while (rest < n && text[rest] == ' ') ++rest;
  if (cut < n && rest < n) {
    Bounded(lines.second, sizeof lines.second, "%s", text + rest);
    lines.two = true;
  }
  return lines;
}

// ---- the banners of a shot --------------------------------------------------------------------------

void WriteShotTextLines() {
  // Reset before the early return, so without a game or player no old banner counts.
  gShotBannerCount = 0;
  GameModeBase *game = gCurrentGame;
  GolfPlayer *p = gCurrentPlayer;
  if (!game || !p) return;
  const BallState &ball = p->record.ballAnim.ball;
  const uint8_t lie = static_cast<uint8_t>(ball.surfaceType << 4);
  const BallLie where = ClassifyLie(lie);
  const bool range = game->IsDrivingRange() != 0;
  const uint16_t mode = game->GetGameMode(0);
  const bool shootoutStage = mode == 4 && game->GetModeStatus() != 0;
  char text[kBannerTextSize];
  // Without the hook the distance is rounded to whole yards: 142.6 reads "143 yds".
  auto distance = [&](float yards) {
    char d[32];
    if (gShotBannerSeams.formatDistance)
      gShotBannerSeams.formatDistance(yards, d, sizeof d);
    else
      Bounded(d, sizeof d, "%d yds", static_cast<int>(std::lround(yards)));
    return std::string_view(d).size() ? std::string(d) : std::string();
  };
  auto add = [&](const char *t) {
    if (!t || !*t) return;
    // A full list only stops the storing; the banner is still shown.
    if (gShotBannerCount < kMaxShotBanners)
      Bounded(gShotBanners[gShotBannerCount++], kBannerTextSize, "%s", t);
    Show(t);
  };

  // 1: the lie, the length or what is left.
  if (!range && where.inWater) {
    add(Text(gWaterHazardStr));
  } else if (!range && where.outOfBounds) {
    add(Text(gOutOfBoundsStr));
  } else {
    // The fringe counts as green here, so a ball resting there reports what is left to the pin,
    // not the length of the shot.
    const bool onGreen = lie == kSurfGreen || lie == kSurfFringe;
    // True when the ball rests off the green in ordinary play. The shootout stage and two of the
    // range games skip the length and go by the distance left.
    const bool notPutt = !shootoutStage && !game->IsRangeGame1() && !game->IsRangeGame2() && !onGreen;
    if (notPutt || game->IsRangeGame0()) {
      const int language = IsLanguage4() ? 4 : IsLanguageFrench() ? 2 : 1;
      FormatShotLength(text, sizeof text, language, distance(gShotDistance).c_str());
      add(text);
    } else if (ball.inCup == 0) {
      Vec3 pin;
      game->GetPinPosition(&pin);
      Bounded(text, sizeof text, "%s %s", distance(Distance3(ball.position, pin)).c_str(), Text(gDistToPinStr));
      add(text);
    } else if (shootoutStage || game->IsRangeGame1() || game->IsRangeGame2()) {
      // Other games say nothing at this point, as the score name below tells that the ball is in.
      add(Text(gInTheHoleStr));
    }
  }
  // The driving range has no hole to score, so neither the score nor the mode's outcome follows.
  if (range) return;

  // 3: the score name.
  const bool limit = p->HasReachedStrokeLimit() != 0;
  if (ball.inCup || limit) {
    // A ball holed on the last stroke allowed gets its score name, not the limit text.
    if (limit && !ball.inCup) {
      add(Text(gStrokeLimitStr));
    } else {
      uint32_t strokes = 0;
      p->GetHoleStrokes(&strokes, nullptr);
      const int32_t par = HolePar();
      const int32_t gross = static_cast<int32_t>(strokes) - par;
      // Four strokes on a par 4 with a handicap stroke: gross 0, net -1, shown as a birdie.
      const int32_t net = gross - (p->GetsHandicapStroke(game->GetCurrentHole()) ? 1 : 0);
      add(ScoreBannerText(net, gross, par));
    }
  }

  // 4: the mode's outcome for the hole.
  uint16_t winner = 0;
  uint32_t halved = 0;
  if (!game->highlightPlayback && game->IsHoleComplete(&winner, &halved, 0)) {
    const char *name = PlayerName(winner);
    text[0] = 0;
    if (mode == 3) {
      if (halved) {
        add(Text(gSkinCarriesOverStr));
      } else {
        const int32_t skins = gShotBannerSeams.skinsOnHole ? gShotBannerSeams.skinsOnHole() : 1;
        FormatSkinsBanner(text, sizeof text, IsLanguage4() != 0, name, skins);
        if (gShotBannerSeams.formatMoney) {
          char money[32] = {};
          gShotBannerSeams.formatMoney(money, sizeof money);
          // The sum goes on right behind the text, within the room that is left. `money` starts
          // out empty, so a hook that writes nothing adds nothing.
          const size_t used = std::strlen(text);
          Bounded(text + used, sizeof text - used, "%s", money);
        }
        add(text);
      }
    } else if (mode == 4) {
      const int32_t out = gShotBannerSeams.eliminatedPlayer ? gShotBannerSeams.eliminatedPlayer() : -1;
      if (out >= 0) {
        Bounded(text, sizeof text, "%s %s", PlayerName(out), Text(gIsEliminatedStr));
        add(text);
      }
    } else if (mode == 8 || mode == 9 || mode == 10) {
      // Mode 8 does not ask for a partner, so its winner is always named alone.
      const int32_t partner =
          mode != 8 && gShotBannerSeams.partnerOf ? gShotBannerSeams.partnerOf(winner) : -1;
      if (halved) {
        add(Text(gPushStr));
      } else if (partner < 0) {
        Bounded(text, sizeof text, "%s %s ", name, Text(gSingleWinsPointStr));
        add(text);
      } else {
        char pair[kBannerTextSize];
        Bounded(pair, sizeof pair, "%s %s %s", name, Text(gAndStr), PlayerName(partner));
        // The font is set before measuring, because the width depends on the one in use. No page
        // is given, as nothing is drawn here.
        FnpSetFont(gFnpFontSet[2], nullptr, kFnpCentre, 0, 0, 0, 0, 0);
        const bool wide = gFnpFontSet[2] && FnpTextWidth(pair, static_cast<int32_t>(std::strlen(pair))) > gScreenWidth;
        if (wide) {
          // Two names too wide for the screen shrink to one: the current player's when that player
          // is on the winning side, else the winner's.
          const int32_t seat = game->GetCurrentPlayerIndex();
          const char *who = seat == winner || seat == partner ? PlayerName(seat) : name;
          Bounded(text, sizeof text, "%s %s ", Text(gSingleWinsPointStr), who);
        } else {
          Bounded(text, sizeof text, "%s %s ", pair, Text(gTeamWinsPointStr));
        }
        add(text);
      }
    }
  }

  // 5: the star golfer's charge.
  if (!game->highlightPlayback && gShotBannerSeams.starCharged && gShotBannerSeams.starCharged())
    add(Text(gDarvoChargeStr2));
}

// ---- drawing ----------------------------------------------------------------------------------------

void ShowShotBanner(const char *text) { DrawShotBanner(text, gScreenWidth / 2, gScreenHeight / 2 - 30, true); }
void ShowReplayBanner(bool animated) {
  DrawShotBanner(Text(gGameUIStrings[33]), gScreenWidth / 2, gScreenHeight / 2 - 30, animated);
}

namespace {

int32_t BannerLineHeight() {
  if (gDisplayModeIndex == 3) return 146;
  if (gDisplayModeIndex >= 4) return 182;
  // This asks the font in use, so a font has to be set before the line height is taken.
  return FnpLineHeight();
}

int32_t Width(const char *text, int32_t n) { return FnpTextWidth(text, n); }

constexpr uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

}  // namespace

namespace {

// The strip a banner fades in over, as the page showed it before the
// banner: the hole map, the panels and the scene it crosses. Every frame
// starts again from it, so the fade does not pile up and nothing under the
// strip is wiped; and once a frame is on the display the page gets it
// back, so the words live on the display alone. The page never holds a
// banner: a later one (the hole's result after the shot's length), or a
// frame the game view keeps, starts from the page without its words.
struct BannerStrip {
  // Where `clean` was read from. An empty `clean` means the page could not be read.
  JW_Rect rect{};
  std::vector<uint16_t> clean;
};
BannerStrip gBannerStrip;

// The page's 16-bit pixels of a rectangle inside it, row after row, or
// those pixels written back; false for a page without pixels.
bool ReadStrip(const JW_GraphicsWorld *page, const JW_Rect &r, std::vector<uint16_t> &out) {
  const WINDOW *w = page->window;
  // The rectangle has to lie wholly inside the page, as the rows are copied without further tests.
  // On failure `out` is left as it was.
  if (!w || !w->pixels || w->storagedepth != 16 || r.left < 0 || r.top < 0 || r.right > w->width ||
      r.bottom > w->height)
    return false;
  const int32_t rw = r.right - r.left;
  out.resize(static_cast<size_t>(rw) * (r.bottom - r.top));
  for (int32_t row = r.top; row < r.bottom; ++row)
    std::memcpy(&out[static_cast<size_t>(row - r.top) * rw], w->pixels + static_cast<ptrdiff_t>(row) * w->pitch + 2 * r.left,
                static_cast<size_t>(rw) * sizeof(uint16_t));
  return true;
}

void WriteStrip(JW_GraphicsWorld *page, const JW_Rect &r, const std::vector<uint16_t> &in) {
  WINDOW *w = page->window;
  const int32_t rw = r.right - r.left;
  // The size test also turns the call into nothing after a failed read, when the kept pixels are
  // empty.
  if (!w || !w->pixels || w->storagedepth != 16 || r.left < 0 || r.top < 0 || r.right > w->width ||
      r.bottom > w->height || in.size() != static_cast<size_t>(rw) * (r.bottom - r.top))
    return;
  for (int32_t row = r.top; row < r.bottom; ++row)
    std::memcpy(w->pixels + static_cast<ptrdiff_t>(row) * w->pitch + 2 * r.left, &in[static_cast<size_t>(row - r.top) * rw],
                static_cast<size_t>(rw) * sizeof(uint16_t));
}

}  // namespace

// Draws step `i` of the fade. The caller has set the banner font already, since the line height is
// taken before this function sets its own.
void DrawShotBannerFrame(const BannerLines &lines, int32_t x, int32_t y, int32_t i) {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  const int32_t h = BannerLineHeight();
  // Lines overlap a little: at a height of 50 the second starts 40 below the first and the strip
  // is 80 high.
  JW_Rect strip{0, y, gScreenWidth, y + (lines.two ? static_cast<int32_t>(1.6 * h) : h)};
  JW_IntersectRect(&strip, &gScreenRect, &strip);
  if (strip.right <= strip.left || strip.bottom <= strip.top) return;
  BannerStrip &kept = gBannerStrip;
  const bool sameStrip = kept.rect.left == strip.left && kept.rect.top == strip.top &&
                         kept.rect.right == strip.right && kept.rect.bottom == strip.bottom;
  // Step 0 reads the page again even for the same strip, because the picture may have changed
  // since the last banner.
  if (i == 0 || !sameStrip) {
    if (!ReadStrip(page, strip, kept.clean)) kept.clean.clear();
    kept.rect = strip;
  }
  // The clean pixels go in before the words, so each step blends with the bare picture and not
  // with the step before.
  WriteStrip(page, strip, kept.clean);
  JW_AddDirtyRect(&strip);
  FnpSetFont(gFnpFontSet[2], page, kFnpCentre, Rgb(170, 0, 0), 0, 0, 0, 0);
  FnpSetAlpha(BannerAlpha(i));
  FnpDrawText(x, y, lines.first);
  if (lines.two) FnpDrawText(x, y + static_cast<int32_t>(0.8 * h), lines.second);
  JW_UpdateScreen();
  // The frame is on the display: the page has its strip back, unmarked.
  WriteStrip(page, strip, kept.clean);
}

void DrawShotBanner(const char *text, int32_t x, int32_t y, bool animated) {
  if (!text || !*text || !gFnpFontSet[2] || !gPageWorlds[gWorkPage].window) return;
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  // Set ahead of the split and the line height, which both measure with the current font.
  FnpSetFont(gFnpFontSet[2], page, kFnpCentre, Rgb(240, 0, 0), 0, 0, 0, 0);
  const BannerLines lines = SplitBanner(text, Width, gScreenWidth);
  const int32_t h = BannerLineHeight();
  const int32_t gap = static_cast<int32_t>(0.8 * h);
  const int32_t stripHeight = lines.two ? static_cast<int32_t>(1.6 * h) : h;
  auto drawLines = [&] {
    FnpDrawText(x, y, lines.first);
    if (lines.two) FnpDrawText(x, y + gap, lines.second);
  };
  // The still banner is drawn once with a shadow and returns without a wait. Its words stay on the
  // page, as no strip is put back.
  if (!animated) {
    static constexpr int32_t kShadow[5] = {1, 1, 2, 2, 3};
    // A display mode outside 0 to 4 takes the first entry, a shadow of 1.
    const int32_t shadow = kShadow[gDisplayModeIndex < 5 && gDisplayModeIndex >= 0 ? gDisplayModeIndex : 0];
    FnpSetFont(gFnpFontSet[2], page, kFnpCentre, Rgb(240, 0, 0), 0, 0, shadow, Rgb(158, 158, 158));
    drawLines();
    const JW_Rect strip{0, y, gScreenWidth, y + stripHeight};
    JW_AddDirtyRect(&strip);
    JW_UpdateScreen();
    return;
  }
  // Brings the display up to date before the fade begins.
  JW_UpdateScreen();
  // 21 steps with 10 ms after each, so the fade takes at least 210 ms.
  for (int32_t i = 0; i <= 20; ++i) {
    DrawShotBannerFrame(lines, x, y, i);
    PLAT_Sleep(10);
  }
  // Back to full strength, so text drawn later does not inherit the fade's alpha.
  FnpSetAlpha(255);
  // The words stay on the display during this hold although the page is already clean. With the
  // fade and the pause in Show, a banner of a shot takes at least 210 + 1000 + 700 = 1910 ms, or
  // 1410 in fast play.
  PLAT_Sleep(gCurrentGame && gCurrentGame->IsFastPlay() ? 500 : 1000);
}
