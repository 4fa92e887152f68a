// Network games from the lobby: the create-game dialog and hosting, the
// weather word every game record carries, joining a listed game or adding
// one to a group, the lobby's wait boxes, the resumed Internet match, and
// the Internet login with the game passwords.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/online/net_records.h"
#include "net/comm/comm_manager.h"
#include "ui/controls/message_box.h"
#include "ui/dialog.h"

struct WINDOW;
class NetLobbyScreen;
class CommManager;

// ---- net modes ----
struct NetModeRow {
  uint16_t internetMode;  // the game mode of CreateGameForMode
  uint16_t lanMode;
  uint16_t holes;
  uint16_t firstHole;
};
inline constexpr uint32_t kNetModes = 18;
inline constexpr uint32_t kNetModeShootOut = 7;
inline constexpr uint16_t kShootOutHoles = 3;
extern const NetModeRow kNetModeTable[kNetModes];
// The row for a mode index and connection; out-of-range indices take mode 3.
NetModeRow NetModeFor(uint32_t netMode, bool internet);
// A shoot-out's first hole, drawn as the launch draws it (its 3 holes fit
// in the 18).
uint16_t DrawShootOutFirstHole();
// Shot-clock index (0 none, i: 5·i + 5 s) to the record's word (bit 31 set).
uint32_t ShotClockWord(uint32_t index);
// The record's word back to an index (0 for none or out of range).
uint32_t ShotClockIndexOf(uint32_t word);
// The name typed in the dialog without its leading characters outside
// '0'..'z', at most 31 characters.
void TrimGameName(const char *typed, char out[32]);

// ---- weather ----
struct WeatherPreset {
  uint8_t sky, greens, fairways, wind, gusts, fog;
};
inline constexpr uint32_t kWeatherPresets = 6;
inline constexpr uint32_t kWeatherRandom = 6;
inline constexpr uint32_t kMaxFogDensity = 3;
extern const WeatherPreset gWeatherPresets[kWeatherPresets];
uint32_t EncodeWeather(uint32_t choice);
uint32_t SanitizeWeather(uint32_t word);
// Onto the current game; the fog into the scene's density.
void ApplyWeather(uint32_t word);

// ---- game passwords ----
// A record's password field is a salted key derived from the password
// (PBKDF2-HMAC-SHA-256, kPasswordRounds rounds), never the password: 15
// printable characters. Host and joiner derive a second key from the
// password and the field (MakeJoinKey); the joiner proves the password with
// it over a nonce of the host's (CommManager::SetJoinKey).
inline constexpr uint32_t kPasswordFieldChars = 15;
inline constexpr uint32_t kPasswordRounds = 100000;
void MakePasswordField(const char *password, char out[kPasswordFieldChars + 1]);
// Whether the typed password is the one behind the record's field (exact
// case); true for a record without one.
bool CheckRecordPassword(const SessionRecord &record, const char *typed);
void MakeJoinKey(const SessionRecord &record, const char *typed, uint8_t out[kJoinKeyBytes]);
// The password of the game this machine hosts or joins, as typed: the host
// checks joins against it, the joiner sends its proof. In memory only;
// the typed copy is wiped once the join or the hosting has used it.
extern char gHostedGamePassword[16];
extern char gTypedGamePassword[16];
// Tests: a joiner that skips the password dialog (proves nothing).
extern bool gSkipGamePasswordDialog;

// ---- the create-game dialog and hosting ----
class CreateNetGameDialog : public ZelDialog {
 public:
  CreateNetGameDialog();
  ~CreateNetGameDialog() override;
  void Show(int32_t present) override;
  void InitFields();
  // The mode rule over the rounds and password choices.
  void ApplyModeRule(bool resetRounds017);
  int32_t OnControl(GenericControl *control);

  GenericControl *controls_[10] = {};
  DialogEditBox *name_ = nullptr;
  WINDOW *saveUnder_ = nullptr;
};
extern CreateNetGameDialog *gCreateGameDialog;

void CreateNetGame();
int32_t RunCreateGameDialog();
void HostNetGame(NetLobbyScreen *lobby);
void HostInternetTournament(NetLobbyScreen *lobby);
void StartNetGame(NetLobbyScreen *lobby);
void SetupLocalNetPlayer(uint32_t level);
// The new game's record from the lobby's settings (the host's address
// left for the comm manager).
void BuildHostRecord(const NetLobbyScreen &lobby, SessionRecord &out);

// ---- joining and the waits ----
inline constexpr uint32_t kStoredRoundScores = 4;
void JoinNetGame(uint32_t gameId);
void AddGameToGroup(uint32_t groupId);
void ClearStoredRoundScores();
void ApplyStoredRoundScores();

class NetWaitBox : public ZelDialog {
 public:
  NetWaitBox(const char *text, int32_t x, int32_t y, int32_t width, int32_t height);
  ~NetWaitBox() override;
  int32_t Update() override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;
  int32_t DoModal() override;

  const char *text_ = nullptr;  // not owned
  WINDOW *saveUnder_ = nullptr;
};

class LobbyWaitPopup : public NetWaitBox {
 public:
  LobbyWaitPopup(const char *text, int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t Update() override;
  DialogButton *cancel_ = nullptr;
  uint32_t waiting_ = 0;
};
extern LobbyWaitPopup *gLobbyWaitPopup;
void OpenLobbyWaitPopup(const char *text, int32_t waiting);
void CloseLobbyWaitPopup();
void WaitForResumedPlayers();
void WaitForResumedPlayersChecked();
// In the lobby: until the saved match's group (and, for the guest, a game
// in it) is listed, behind the pop-up; then add a game or join it. Cancel
// ends the wait and network play.
void WaitAndAddResumedGame();
void WaitAndJoinResumedGame();

// ---- the Internet login and the password dialog ----
class LoginEdit : public DialogEditBox {
 public:
  using DialogEditBox::DialogEditBox;
  int32_t OnKeyDown(uint32_t key) override;
  void SetFocus(int32_t on) override;
  void SetEditing(int32_t on);
  uint32_t editing_ = 0;
};

class LoginDialog : public ZelDialog {
 public:
  // passwordForm: the game password's form (set or check mode).
  explicit LoginDialog(bool passwordForm = false, bool setMode = false);
  ~LoginDialog() override;
  void Show(int32_t present) override;
  void ClearFields();
  virtual const char *GetFirstLabel();
  virtual const char *GetSecondLabel();
  int32_t OnButton(GenericControl *control);

  LoginEdit *user_ = nullptr;
  LoginEdit *password_ = nullptr;
  DialogButton *ok_ = nullptr;
  DialogButton *cancel_ = nullptr;
  WINDOW *saveUnder_ = nullptr;
  uint32_t setMode_ = 0;
  bool passwordForm_ = false;
};

class GamePasswordDialog : public LoginDialog {
 public:
  explicit GamePasswordDialog(bool setMode) : LoginDialog(true, setMode) {}
  const char *GetFirstLabel() override;
  const char *GetSecondLabel() override;
};

// The server's answer to a login: its status word and text.
struct LoginReply {
  uint32_t status = 0;
  char text[256] = {};
};
class LoginWaitBox : public NetWaitBox {
 public:
  using NetWaitBox::NetWaitBox;
  int32_t Update() override;
  LoginReply reply_;
};
// One reply block of the validate (31) or tournament (33) messages as the
// wait box takes it: size is the block's real length. 0 success, 1 refused.
int32_t TakeLoginReply(LoginReply &reply, uint32_t code, const uint8_t *block, uint32_t size);

int32_t InternetLogin(SessionRecord &record);
int32_t RunGamePasswordDialog(SessionRecord &record, int32_t setMode);
// What a refusal's status word leads to: 0 logged in, 1 ends, 2 asks again.
int32_t LoginRefusalOutcome(uint32_t status);

// Installs the lobby's services, the checkpoint's resume wait and the
// game's option word.
void InstallNetGameLinks();

// Where hosting, joining and the resume waits lead: the clubhouse, built
// beside this; the stand-ins name themselves in the not-built log.
struct NetGameServices {
  void (*openHostClubhouse)(int32_t flag) = nullptr;
  void (*openGuestClubhouse)(int32_t flag) = nullptr;
};
const NetGameServices &NetGames();
// Null entries take their stand-ins; null puts every stand-in back.
void SetNetGameServices(const NetGameServices *services);
