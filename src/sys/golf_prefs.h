// The player's preferences record and its file "qrl3d.dat" in the program
// folder. The 44-byte record is also stored byte for byte inside saved
// games, so its layout is fixed: flags, the settings at byte offsets 4 to 32,
// and the two default camera ids at 36 and 40, all little-endian.
// (The 17 registry preferences live in sys/reg_prefs.h.)
#pragma once

#include <cstddef>
#include <cstdint>

class GolfPrefs {
 public:
  static constexpr size_t kRecordSize = 44;
  static constexpr size_t kFileSize = 46;     // 16-bit header + the record
  static constexpr uint16_t kFileHeader = 0x1236;
  static constexpr const char *kFileName = "qrl3d.dat";

  // Flag bits.
  enum : uint32_t {
    kGameSounds = 1u << 0,
    kMenuSounds = 1u << 1,
    kCommentary = 1u << 2,
    kFlagBit3 = 1u << 3,
    kFlagBit4 = 1u << 4,
    kCdMusic = 1u << 5,
    kMp3Music = 1u << 6,
    kSaveLogin = 1u << 7,
    kFlagBit8 = 1u << 8,
    kFlagBit9 = 1u << 9,
    kFlagBit10 = 1u << 10,
    kFlagBit11 = 1u << 11,
    kFlagBit12 = 1u << 12,
  };

  GolfPrefs();
  ~GolfPrefs();

  // gGolfPrefs is saved once more when the process ends through the run-time
  // exit, once it has been loaded (a process that ends before loading the
  // preferences must not write its defaults over the player's file).

  void SetDefaults();      // flag bits 0-8, settings 4-20
  void SetGameDefaults();  // flag bits 9-12, settings 24-40
  void Load();
  // Writes a fresh 46-byte file; the first failure is shown as a non-fatal
  // error naming its cause, later ones are not shown again.
  void Save();

  // The record in its stored form (saved games carry it too).
  void ToBytes(uint8_t out[kRecordSize]) const;
  void FromBytes(const uint8_t in[kRecordSize]);

  int GetGameSounds() const { return Bit(kGameSounds); }
  void SetGameSounds(int on) { SetBit(kGameSounds, on); }
  int GetMenuSounds() const { return Bit(kMenuSounds); }
  void SetMenuSounds(int on) { SetBit(kMenuSounds, on); }
  int GetCommentary() const { return Bit(kCommentary); }
  void SetCommentary(int on) { SetBit(kCommentary, on); }
  void SetFlagBit3(int on) { SetBit(kFlagBit3, on); }
  void SetFlagBit4(int on) { SetBit(kFlagBit4, on); }
  int GetCdMusic() const { return Bit(kCdMusic); }
  void SetCdMusic(int on) { SetBit(kCdMusic, on); }
  int GetMp3Music() const { return Bit(kMp3Music); }
  void SetMp3Music(int on) { SetBit(kMp3Music, on); }
  void SetMusicSources(int cd, int mp3) {
    SetBit(kCdMusic, cd);
    SetBit(kMp3Music, mp3);
  }
  int GetSaveLogin() const { return Bit(kSaveLogin); }
  void SetSaveLogin(int on) { SetBit(kSaveLogin, on); }
  void SetFlagBit8(int on) { SetBit(kFlagBit8, on); }
  int GetFlagBit9() const { return Bit(kFlagBit9); }
  void SetFlagBit9(int on) { SetBit(kFlagBit9, on); }
  int GetFlagBit10() const { return Bit(kFlagBit10); }
  void SetFlagBit10(int on) { SetBit(kFlagBit10, on); }
  int GetFlagBit11() const { return Bit(kFlagBit11); }
  void SetFlagBit11(int on) { SetBit(kFlagBit11, on); }
  // Reads as 0 while the hardware renderer is not in use.
  int GetFlagBit12() const;
  void SetFlagBit12(int on) { SetBit(kFlagBit12, on); }
  // The game options' view settings: the overhead hole map (bit 10), the
  // terrain grid off the putting surfaces (bit 11), the green grid's style
  // (0 none, 1-5) and the aim marker's style (0 none, 1, 2).
  int GetHoleMap() const { return Bit(kFlagBit10); }
  void SetHoleMap(int on) { SetBit(kFlagBit10, on); }
  int GetTerrainGrid() const { return Bit(kFlagBit11); }
  void SetTerrainGrid(int on) { SetBit(kFlagBit11, on); }
  int32_t GetGreenGridStyle() const { return field24; }
  void SetGreenGridStyle(int32_t v) { field24 = v; }
  int32_t GetAimMarkerStyle() const { return field28; }
  void SetAimMarkerStyle(int32_t v) { field28 = v; }
  int32_t GetField24() const { return field24; }
  void SetField24(int32_t v) { field24 = v; }
  int32_t GetField28() const { return field28; }
  void SetField28(int32_t v) { field28 = v; }
  int32_t GetField32() const { return field32; }
  int32_t GetPipCamera() const { return pipCamera; }
  void SetPipCamera(int32_t v) { pipCamera = v; }
  int32_t GetFullCamera() const { return fullCamera; }
  void SetFullCamera(int32_t v) { fullCamera = v; }

  // Whether the hardware renderer is in use; the renderer set-up hands this
  // over. Until it does, the software renderer is assumed.
  using RendererQuery = bool (*)();
  static void SetHardwareRendererQuery(RendererQuery query);
  static bool HardwareRendererQueryIsStandIn();

  uint32_t flags = 0;
  int32_t field4 = 0;
  int16_t field8 = 0;
  int16_t field10 = 0;
  int32_t field12 = 0;
  int32_t field16 = 0;
  int32_t field20 = 0;
  int32_t field24 = 0;
  int32_t field28 = 0;
  int32_t field32 = 0;
  int32_t pipCamera = 0;
  int32_t fullCamera = 0;

 private:
  int Bit(uint32_t bit) const { return (flags & bit) ? 1 : 0; }
  void SetBit(uint32_t bit, int on) { flags = on ? (flags | bit) : (flags & ~bit); }
  void ReadFile();

  bool mLoaded = false;
  bool mSaveFailureShown = false;
};

extern GolfPrefs gGolfPrefs;
