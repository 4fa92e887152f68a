// Shot replays and the big centred result banners.
//
// A replay plays the last recorded flight (at least two samples) again
// through the animation list; it starts by itself after a remarkable shot
// (StartAutoReplay) or from the after-shot menu with a chosen camera. The
// banners announce the lie, the shot's length or what is left to the pin,
// the score name of a holed ball, a mode's outcome for the hole and the
// star golfer's charge; each line is at most 80 characters.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kBannerTextSize = 80;

// 1 while a replay loop runs (defined with the golfer's swing, which keeps
// its variation then).
extern uint32_t gReplayRunning;

// Whether a shot deserves the automatic replay: a holed putt of 10 yards or
// more; any other shot that hit the ball cart or travelled at least 100
// times what it left to the pin.
bool AutoReplayDeserved(bool putter, bool holed, float shotLength, float leftToPin, bool cartHit);
bool StartAutoReplay();
// choice: 0 the shot's cameras, 1 ball, 2 reverse ball, 4 gallery, 6 auto.
void RunReplay(int32_t choice, bool automatic);
void PutBallAtReplayStart();
// The ball at the recording's start and the replay camera: an explicit
// full-screen kind (the automatic replay), else the choice's.
void StartReplayCamera(int32_t choice, int32_t kind);

// The score name for d = net strokes - par (d2 the gross), or null.
const char *ScoreBannerText(int32_t d, int32_t d2, int32_t par);
// The skins winner's banner, bounded to out's size: the name, the skin
// words, and the count when more than one (language 4 puts the words first).
void FormatSkinsBanner(char *out, size_t size, bool language4, const char *name, int32_t skins);
// The shot-length banner: language 4 "words length", French "words de
// length", otherwise "length words".
void FormatShotLength(char *out, size_t size, int32_t language, const char *length);

// A banner's two lines: split after the first colon, or, when the text is
// at least `screenWidth` wide, at the first blank before which it is wider
// than after (blanks starting the second line are skipped).
struct BannerLines {
  char first[kBannerTextSize] = {};
  char second[kBannerTextSize] = {};
  bool two = false;
};
BannerLines SplitBanner(const char *text, int32_t (*width)(const char *text, int32_t n), int32_t screenWidth);
// The fade-in's alpha in frame i of 0-20.
inline uint8_t BannerAlpha(int32_t i) { return static_cast<uint8_t>(static_cast<int32_t>(i * 0.05 * 255)); }

void WriteShotTextLines();
void ShowShotBanner(const char *text);
void ShowReplayBanner(bool animated);
void DrawShotBanner(const char *text, int32_t x, int32_t y, bool animated);
// One 10 ms step of a banner's fade-in onto the display: the strip under
// the lines as the page showed it before the banner (frame 0 takes it),
// then the lines at frame i's alpha, presented; the page keeps its strip
// without the lines.
void DrawShotBannerFrame(const BannerLines &lines, int32_t x, int32_t y, int32_t i);

// The banners a shot wrote last (for the after-shot's tests and tools).
inline constexpr int kMaxShotBanners = 6;
extern char gShotBanners[kMaxShotBanners][kBannerTextSize];
extern int gShotBannerCount;

struct ShotBannerSeams {
  // The shot's length or what is left, as the distance panel writes it.
  void (*formatDistance)(float yards, char *out, size_t size) = nullptr;
  // The hole's money as the score line writes it (appended to a skins win).
  void (*formatMoney)(char *out, size_t size) = nullptr;
  // The skins won on the hole; the shoot-out's eliminated player (-1 none).
  int32_t (*skinsOnHole)() = nullptr;
  int32_t (*eliminatedPlayer)() = nullptr;
  // The partner of a player in four-ball and foursomes (-1 none).
  int32_t (*partnerOf)(int32_t player) = nullptr;
  bool (*starCharged)() = nullptr;
  // The replay's camera start (null: StartShotCamera) and the ball cart.
  void (*startReplayCamera)(int32_t choice, int32_t kind) = nullptr;
  bool (*ballCartHit)() = nullptr;
  // Before a replay a cart that exploded is put back as the shot found it;
  // afterwards its hit is forgotten.
  void (*restoreBallCart)() = nullptr;
  void (*clearBallCartHit)() = nullptr;
  // The player's swing played again for the replay: it strikes the ball at
  // its strike frame and the recorded flight plays from its start. -> error
  // code (a failure skips the replay's frames).
  int16_t (*startReplaySwing)(class GolfPlayer *player) = nullptr;
  void (*skipToEnd)(int on) = nullptr;
  bool (*inputDown)() = nullptr;  // a key or a mouse button is down
};
extern ShotBannerSeams gShotBannerSeams;
