// GolferRecord: everything the game keeps about one golfer (identity, look,
// play aids, club bag and tuning, mulligans, winnings, the statistics block,
// the stroke table, the golfer's ball and the swing animation of each view),
// with the operations on it: lifecycle, levels, mulligans, the club bag,
// club and shot-type choice, scoring on the stroke table, and the swing
// images. Every player embeds one; profile files, saved games and the
// network carry it in the tagged form.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "game/records/golfer_anims.h"
#include "gfx/shapes/shape_file.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

// ---- flag bits of GolferRecord::flags ------------------------------------------

enum : uint32_t {
  kGolferInUse = 0x1,
  kGolferRoster = 0x10,        // built-in golfer; never written to a profile
  kGolferSelected = 0x20,      // chosen by a person: club distances from clubTuning
  kGolferOutOfPlay = 0x40,
  kGolferLeftGame = 0x80,      // left a network game
  kGolferNetwork = 0x100,      // ".net" profile
  kGolferNoProfile = 0x200,    // kept out of profile files
  kGolferTeamUS = 0x400,
  kGolferTeamIntl = 0x800,
  kGolferTapIns = 0x1000,
  kGolferPuttingCaddie = 0x4000,
  kGolferPuttingArrow = 0x8000,
  kGolferRiskMeter = 0x10000,
  kGolferLevelBits = 0x1F000,  // the aids SetLevel sets
  kGolferTagged = 0x100000,    // stored in the tagged form
  kGolferTour = 0x10000000,    // ".qrl" profile
};

inline constexpr uint32_t kSwingThreeClick = 0x20000000;
inline constexpr uint32_t kSwingProTouch = 0x30000000;
inline constexpr uint32_t kNoSwingAnim = 48;
inline constexpr int kGolferClubs = 21;   // 0 (longest) to 19, and 20 the putter
inline constexpr int kGolferPutter = 20;
inline constexpr uint8_t kNoBagClub = 255;  // no club 0-19 in the bag

// Shot types.
enum : uint32_t { kShotFull = 1, kShotThreeQuarter = 4, kShotHalf = 5, kShotChip = 6, kShotPutt = 7 };

// Mulligan modes (low nibble of `mulligans`) and the marks of the two nines.
enum : uint8_t {
  kMulligansNone = 0,
  kMulligansUnlimited = 1,
  kMulligansPerNine = 2,
  kMulliganFrontNine = 0x10,
  kMulliganBackNine = 0x20,
};

// The stroke table: 5 rounds x 18 holes of strokes, then the same of putts.
inline constexpr int kScoreRounds = 5;
inline constexpr int kScoreHoles = 18;
inline constexpr int kStrokeWords = 2 * kScoreRounds * kScoreHoles;  // 180
inline constexpr uint32_t kStrokeTableBytes = kStrokeWords * 4;      // 720
inline constexpr uint32_t kPickedUp = 0x10000000;                    // bit 28: picked up
inline constexpr uint32_t kStatsBlockBytes = 108;

// The ranges every record the game writes keeps (a built-in golfer is
// 0-34, kRosterGolfers): what a file or a peer gives beyond them is damage.
inline constexpr uint8_t kMostLevel = 4;
inline constexpr uint8_t kMostTee = 3;
inline constexpr uint8_t kMostShaft = 2;
inline constexpr uint32_t kMostHandicap = 18;
// A club's distance as the club screen writes it: 100 % down to its lowest
// step, which it writes as 9; or 0, which reads as 100 %.
inline constexpr uint32_t kLeastClubPercent = 9, kMostClubPercent = 100;
// The two view values as the camera choice leaves them: both the random
// camera's mark, or a side and a back offset inside the arrows' reach (a
// random start can end one step past an arrow's last stop). Anything else,
// a value no camera has or not a number, would throw the eye off the course.
inline constexpr float kLeastTurnSide = -3.0f, kMostTurnSide = 1.5f;
inline constexpr float kLeastTurnBack = -8.0f, kMostTurnBack = 2.5f;
bool TurnViewsInRange(float side, float back);
// No hole is played in a thousand strokes: a count beyond this, with or
// without the picked-up mark, is a damaged word.
inline constexpr uint32_t kMostHoleStrokes = 999;

// Codes of the scoring operations (the porting layer's).
enum : int16_t {
  kScoreOk = 0,
  kScoreOutOfRange = 1,  // a round above 4, a hole above 17
  kScoreNoMemory = 2,
  kScoreLockFailed = 4,
};

// What the club-for-lie search needs of the lie: the surface byte and lie
// variant handed to the lie effect, or a power-factor function in its place.
struct LieInputs {
  uint8_t surface = 0;
  uint8_t variant = 0;
  float (*powerFactor)(int club, const LieInputs &lie) = nullptr;  // null: the lie effect's
};

struct ViewProjection;

class GolferRecord {
 public:
  GolferRecord();
  ~GolferRecord();
  GolferRecord(const GolferRecord &) = delete;
  GolferRecord &operator=(const GolferRecord &) = delete;

  // ---- lifecycle ----
  void Reset();
  static void ResetRecord(GolferRecord *record) {
    if (record) record->Reset();
  }
  void CopyFrom(const GolferRecord &source);
  static void Release(GolferRecord *record);
  static void FreeScoreHandles(GolferRecord *record);
  static void FreeStrokeTable(GolferRecord *record);
  // The statistics block, made zero-filled when missing, locked; null for a
  // null record or when the handle cannot be made. The caller unlocks it.
  static uint8_t *GetStatsBlock(GolferRecord *record);

  // ---- settings ----
  void SetLevel(uint8_t newLevel);
  void SetShaft(uint8_t value) { shaft = value; }
  uint8_t GetMulliganMode() const { return mulligans & 15; }
  void SetMulliganMode(uint8_t mode);
  void RefillMulligans();
  void UseMulligan(int hole);
  int CanTakeMulligan(int hole) const;

  // ---- ranges ----
  // True when the golfer, level, handicap, tee, shaft, mulligan mode and
  // marks, club and view values are inside the ranges above.
  bool SettingsInRange() const;
  // Brings each of those back into its range: a number to its nearest
  // bound, a choice outside its list to a fresh record's; the golfer to
  // `golfer` (0 when that is out of range too). True when anything changed.
  bool ClampSettings(uint32_t golfer);
  // True when every stroke and putt word of the table is a count of at
  // most kMostHoleStrokes, with or without the picked-up mark (no table:
  // true).
  bool ScoresInRange();

  // ---- clubs (a null record is the current player's) ----
  static int NextClubInBag(int club, const GolferRecord *record);
  static int PrevClubInBag(int club, const GolferRecord *record);
  static int ShorterClubForLie(int club, const GolferRecord *record, const LieInputs &lie);
  static int LongerClubForLie(int club, const GolferRecord *record, const LieInputs &lie);
  // The bag's club (0-19) of greatest reach from the lie, the first of
  // equals; the putter when the bag holds none.
  static int LongestClubForLie(const GolferRecord *record, const LieInputs &lie);
  // A club's reach from the lie: the lie's power factor f for a full shot,
  // f x f x the club's maximum distance for the shaft and shot type.
  static float ClubReachForLie(int club, const GolferRecord &record, const LieInputs &lie, int shotType);
  void SetClub(int newClub);
  void SetShotType(uint32_t type);
  void SetClubDistance(int c, uint32_t percent);
  uint32_t GetClubDistance(int c) const;
  void SetClubShape(int c, int shape);
  int GetClubShape(int c) const;

  // ---- the stroke table (codes above) ----
  int16_t GetHoleStrokes(int round, int hole, uint32_t *strokes, uint32_t *putts);
  int16_t SetHoleStrokes(int round, int hole, uint32_t strokes, uint32_t putts);
  int16_t AddHoleStrokes(int round, int hole, int16_t n, int alsoPutt);
  int16_t PickUpHole(int round, int hole, int16_t n, int alsoPutt);
  int IsHolePickedUp(int round, int hole);
  int GetsHandicapStroke(int hole) const;
  int16_t GetHoleScoreToPar(int round, int hole, int32_t *out, int useHandicap);
  // Holes [from, to).
  int16_t GetScoreToPar(int round, int from, int to, int32_t *out);
  // strokes and putts hold 18 entries, indexed by hole; putts may be null.
  int16_t GetNetHoleScores(int round, int from, int to, uint32_t *strokes, uint32_t *putts);
  int16_t GetStrokeTotal(int round, int from, int to, uint32_t *out);
  int16_t GetTotalStrokes(int round, int hole, uint32_t *out);

  // ---- swing images ----
  // Finds and opens the image file of swing animation `id` for a view and
  // starts the view's animation on it. 0 or a file-layer code (7 when the
  // file is nowhere to be found).
  int16_t LoadSwingImage(int view, uint32_t id, WINDOW *window, uint16_t depth, int pip, int single);
  // The view's two scales for the golfer standing at `point`, and the
  // animation placed there. 0, or 1 when the table or the projection gives
  // nothing to scale by (the scales are then kept).
  int16_t SetViewScale(const ViewProjection *projection, int view, uint32_t id, const Vec3 &point);

  // ---- the stored form (golfer_record_stream.cpp) ----
  // A record moves through a file or a memory cursor with the stream modes
  // of JW_FileStreamOp (0 read file, 1 write file, 2 to a memory cursor, 3
  // from a memory cursor, 4 skip in a file). The first mode serves the flag
  // word and tags 0-13, the second the rest. A record with kGolferTagged
  // in its flags moves in the tagged form (u16 tag, u16 length, data, end
  // tag 999), any other in the old untagged layout.
  // Results are porting-layer codes: 0; JW_ERR_READ when a read ends inside
  // a field (an end between two tags is a normal end); JW_ERR_WRITE when a
  // write fails or a memory cursor has no room; JW_ERR_SEEK when a skip
  // fails. The fields moved before a failure keep what was moved.
  // Reading, `currentForm` (when given) tells whether the record was in the
  // form the writers make: tagged, tags 0-39 in order at their own lengths,
  // then the end tag.
  int16_t Transfer(int mode1, int mode2, void *stream, bool *currentForm = nullptr);
  // Moves one field with its length word (the length is written first by
  // the writing modes 1, 2 and 4). Reading, `storedLength` is the length the
  // stream gave: a shorter field fills the start of the field, a longer one
  // has its extra bytes passed over; -1 means the field's own size.
  // 1 for tags 0-39, 0 for any other tag (nothing moved), or a negated code.
  int TransferField(int tag, int mode, void *stream, int32_t storedLength = -1);
  int16_t TransferOldForm(int mode1, int mode2, void *stream);
  // Sets kGolferTagged, then writes the record.
  int16_t WriteToFile(JW_FileHandle file);
  // Resets, then reads a record in either form.
  int16_t ReadFromFile(JW_FileHandle file);
  // Resets, then reads a record that must be in the current form (see
  // Transfer): JW_ERR_READ for any other, whatever was read of it kept.
  int16_t ReadCurrentForm(JW_FileHandle file);
  // The memory forms are byte for byte the file forms; the caller sizes the
  // block (StoredSize) and owns the cursor, which is left past the record.
  int16_t SaveToMemory(JW_MemCursor *cursor);
  int16_t LoadFromMemory(JW_MemCursor *cursor);
  // Passes over the flag word and tags 0-13 of the record already at the
  // file position and rewrites the rest from this record.
  int16_t SkipAndWrite(JW_FileHandle file);
  // Bytes the record takes in its stored form: the tagged form when the
  // flags carry kGolferTagged, else the old layout.
  static constexpr uint32_t kTaggedFormBytes = 1319;
  static constexpr uint32_t kOldFormBytes = 930;
  uint32_t StoredSize() const { return (flags & kGolferTagged) ? kTaggedFormBytes : kOldFormBytes; }

  // ---- fields, in this order ----
  uint32_t flags;
  uint32_t golferIndex;  // built-in golfer 0-34
  char name[16];
  char pictureFile[20];
  char netName[16];
  uint32_t handicap;         // 0-18
  uint32_t swingAnim[2];     // 0-47, 48 none
  uint32_t viewScale[2];     // 16.16
  uint32_t imageScale[2];    // 16.16; never saved, never reset
  StreamShapeFile swingImages[2];
  Vec3 position;
  GolferAnim *golferAnim[2];
  BallAnim ballAnim;
  JW_Handle statsHandle;
  JW_Handle strokeTable;
  uint32_t clubBag;  // bit n: club n (0-20)
  uint32_t skinsMoney;
  uint16_t skinsWon;
  uint8_t caddie;
  uint8_t targetingArc;
  uint8_t powerGuide;
  uint8_t mulligans;
  uint8_t tee;
  uint8_t club;
  uint8_t level;
  uint8_t windSetting;
  uint8_t gustSetting;
  uint8_t fairwaySetting;
  uint8_t greenSetting;
  uint8_t lieSetting;
  uint8_t shaft;  // 0 stiff, 1 regular, 2 flex
  uint32_t rangeFlags;
  float turnViewA;
  float turnViewB;
  struct ClubTuning {
    uint32_t percent;  // 0 reads as 100
    uint32_t shape;    // code 0-4
  } clubTuning[kGolferClubs];
  uint32_t clubCaddie;
  uint32_t courseManagement;
  uint32_t holeMapOption;
  uint32_t greenReader;
  uint32_t swingType;
  uint32_t streakWord;
  uint32_t shotType;
};

// ---- what the record asks of the rest of the game -----------------------------------

// The current player's record (a null record argument of the club calls);
// the players install it. Null when there is no current player.
extern GolferRecord *(*gCurrentPlayerRecord)();
// The swing meter, when one exists, clamps its spins to the new club
// (captions 0) or also refreshes its spin selectors' captions (captions 1).
extern void (*gSwingMeterClubChanged)(int captions);
// The online tournament's rounds already played: their number, the course's
// par total, and the game's current round. False when there is no
// shot-exchange object (every offline game).
struct PriorRounds {
  int32_t count = 0;
  int32_t parTotal = 0;
  int32_t currentRound = 0;
};
extern bool (*gPriorRoundsLink)(PriorRounds &out);

// The par of a hole (0-17) from the loaded scorecard; 0 when there is none.
int32_t ScorecardPar(int hole);
