/*
 * Chooses and drives the music: none, MP3 files from a folder, or CD tracks through MCI command
 * strings. A source is opened late, by the first Update that finds openPending set. Update must
 * then be called regularly, since it is what starts the next MP3 and notices that the CD has
 * stopped. The preferences and the round query decide whether music should sound, while available,
 * ready and trackCount gate the play calls, which do nothing until an open has succeeded.
 */
#include "audio/music/music_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "audio/sound_object.h"
#include "platform/mci.h"
#include "platform/platform.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "sys/util/util.h"

MusicSource gPlainMusicSource;
Mp3MusicSource gMp3MusicSource;
CdAudioPlayer gCdAudioPlayer;
MusicSource *gMusicSource = &gPlainMusicSource;

namespace {

bool (*gRoundInPlay)() = nullptr;
bool RoundInPlay() { return gRoundInPlay && gRoundInPlay(); }

// The program folder's "mp3" on the host.
std::filesystem::path Mp3Folder() { return std::filesystem::path(PLAT_ProgramFolder()) / "mp3"; }

bool IsMp3(const std::filesystem::path &p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".mp3";
}

int Mci(const char *command, char *ret = nullptr, size_t size = 0) { return MCI_sendstring(command, ret, size); }

}  // namespace

void SetMusicRoundQuery(bool (*roundInPlay)()) { gRoundInPlay = roundInPlay; }
bool MusicRoundQueryIsStandIn() { return gRoundInPlay == nullptr; }

int32_t MusicSource::Update() {
  if (openPending) {
    Open();
    openPending = 0;
  }
  return 1;
}

// ---- MP3 ----------------------------------------------------------------------------------

void Mp3MusicSource::Open() {
  openPending = 0;
  available = DirectShowPlayer::CanCreate();
  if (!available) return;
  ready = 0;
  trackCount = 0;
  tracks.clear();
  const std::filesystem::path folder = Mp3Folder();
  std::error_code error;
  // Without the folder available stays 1; it is ready at 0 that keeps the source quiet.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file(error) && IsMp3(entry.path())) tracks.push_back(entry.path());
  // The folder's order is the file system's: sorted, a run is the same on
  // every machine.
  std::sort(tracks.begin(), tracks.end());
  trackCount = int32_t(tracks.size());
  ready = trackCount > 0 ? 1 : 0;
}

int32_t Mp3MusicSource::Update() {
  if (openPending) Open();
  if (!available || !ready) return 1;
  if (!gGolfPrefs.GetMp3Music()) {
    if (playing) Stop();
    return 1;
  }
  // IsPlaying turns 0 at the end of a track, so this also moves on to the next one. Outside a
  // round the current track plays out and nothing follows it.
  if (RoundInPlay() && !player.IsPlaying()) PlayRandomTrack();
  return 1;
}

void Mp3MusicSource::PlayRandomTrack() {
  if (!available || !ready || trackCount == 0) return;
  int32_t r = SoundRand15() % trackCount;
  // With 3 tracks and track 1 current, a draw of 7 gives 1 and is redrawn, while 8 gives 2 and is
  // taken. A single track must skip the loop, which would never end.
  if (trackCount > 1)
    while (r == currentTrack) r = SoundRand15() % trackCount;
  PlayTrack(int16_t(r));
}

void Mp3MusicSource::PlayTrack(int16_t index) {
  // The index is checked against the list itself: Close empties it but leaves trackCount and ready
  // as they were.
  if (!available || !ready || trackCount == 0 || index < 0 || index >= int32_t(tracks.size())) return;
  // Set before the open is tried, so that with several tracks a file that fails to open is not the
  // next random pick.
  currentTrack = index;
  Stop();
  playing = 0;
  if (player.OpenFile(tracks[size_t(index)].string().c_str())) {
    player.Play();
    playing = player.IsPlaying();
  }
}

void Mp3MusicSource::Stop() {
  player.Close();
  playing = player.IsPlaying();
}

void Mp3MusicSource::SetPaused(int32_t paused) { player.SetPaused(paused); }

void Mp3MusicSource::ApplyPrefs() {
  if (playing) Stop();
}

void Mp3MusicSource::Close() {
  Stop();
  tracks.clear();
}

int32_t Mp3MusicSource::IsAvailable() { return DirectShowPlayer::CanCreate(); }

// ---- CD audio -----------------------------------------------------------------------------

void CdAudioPlayer::Open() {
  if (Mci("open cdaudio") != 0) {
    available = 0;
    return;
  }
  available = 1;
  // Positions now read track:minute:second:frame, the form the play commands below use.
  Mci("set cdaudio time format tmsf");
}

int32_t CdAudioPlayer::CheckDisc(int32_t refresh) {
  if (refresh) {
    discOk = 0;
    if (GetDiscRootSpec()) {
      JW_FileSpec root = gDiscRootSpec;
      char path[4096];
      std::error_code error;
      if (JW_GetFilePath(&root, "MRVK.exe", path, sizeof path) == 0 && std::filesystem::exists(path, error))
        discOk = 1;
    }
  }
  return discOk;
}

void CdAudioPlayer::PollStatus() {
  if (!available) return;
  // Cleared first, so that a drive that fails to answer counts as empty and silent. The track
  // numbers keep their last values.
  ready = 0;
  playing = 0;
  char answer[256];
  if (Mci("status cdaudio media present", answer, sizeof answer) != 0 || std::strcmp(answer, "true") != 0) return;
  ready = 1;
  if (Mci("status cdaudio mode", answer, sizeof answer) == 0) playing = std::strcmp(answer, "playing") == 0;
  if (Mci("status cdaudio number of tracks", answer, sizeof answer) == 0) trackCount = std::atoi(answer);
  if (Mci("status cdaudio current track", answer, sizeof answer) == 0) currentTrack = std::atoi(answer);
  // Stored only while playing: after a stop it keeps the last polled place, from which
  // SetPaused(0) resumes.
  if (playing) {
    if (Mci("status cdaudio position", answer, sizeof answer) == 0)
      StrCopyBounded(position, sizeof position, answer);  // "mm:ss:ff" and the like
    else
      position[0] = '\0';
  }
}

int32_t CdAudioPlayer::Update() {
  if (openPending) {
    Open();
    CheckDisc(1);
    openPending = 0;
  }
  if (!available) return 1;
  const int32_t was = playing;
  PollStatus();
  if (!available || !ready) return 1;
  // Stop clears playing itself, so a change seen here did not come from it; the disc may have run
  // out. The next start then goes back to track 1 instead of the old place.
  if (was && !playing && (gGolfPrefs.GetCdMusic() || (discOk && RoundInPlay())))
    std::snprintf(position, sizeof position, "1:0:0:0");
  // With the game disc in and no round on, the menu sounds preference decides; in a round, or
  // without that disc, the CD music preference does.
  const bool governing = (discOk && !RoundInPlay()) ? gGolfPrefs.GetMenuSounds() != 0 : gGolfPrefs.GetCdMusic() != 0;
  if (playing && !governing)
    Stop();
  else if (!playing && governing)
    SetPaused(0);
  return 1;
}

void CdAudioPlayer::PlayRandomTrack() {
  if (!available || trackCount <= 0 || !ready) return;
  Stop();
  // CD tracks count from 1: with 12 tracks the remainder 0 to 11 becomes 1 to 12.
  int32_t r = SoundRand15() % trackCount + 1;
  if (trackCount > 1)
    while (r == currentTrack) r = SoundRand15() % trackCount + 1;
  PlayTrack(int16_t(r));
}

void CdAudioPlayer::PlayTrack(int16_t track) {
  if (!available || trackCount <= 0 || !ready) return;
  Stop();
  std::snprintf(position, sizeof position, "%d:0:0:0", int(track));
  char command[64];
  // Track 5 gives "play cdaudio from 5:0:0:0". No end is named, so play runs on into the tracks
  // after it.
  std::snprintf(command, sizeof command, "play cdaudio from %s", position);
  playing = Mci(command) == 0;
  currentTrack = track;
}

void CdAudioPlayer::SetPaused(int32_t paused) {
  if (paused) {
    Stop();
    return;
  }
  if (playing || !available || trackCount <= 0 || !ready) return;
  char command[64];
  std::snprintf(command, sizeof command, "play cdaudio from %s", position);
  if (Mci(command) == 0) playing = 1;
}

void CdAudioPlayer::Stop() {
  if (!available || trackCount <= 0 || !ready) return;
  Mci("stop cdaudio");
  playing = 0;
}

void CdAudioPlayer::ApplyPrefs() {
  if (!gGolfPrefs.GetCdMusic() || !discOk) return;
  if (!playing && gGolfPrefs.GetMenuSounds())
    SetPaused(0);
  else if (playing && !gGolfPrefs.GetMenuSounds())
    Stop();
}

void CdAudioPlayer::CheckEnabled() {
  if (discOk && !gGolfPrefs.GetCdMusic()) Stop();
}

void CdAudioPlayer::Close() {
  if (!available) return;
  Mci("stop cdaudio");
  playing = 0;
  Mci("close cdaudio");
  available = 0;
}

int32_t CdAudioPlayer::IsAvailable() {
  // A device already open must not be probed: the close below would shut it.
  if (available) return 1;
  const bool opened = Mci("open cdaudio") == 0;
  Mci("close cdaudio");
  return opened ? 1 : 0;
}

// ---- the choice ---------------------------------------------------------------------------

void ChooseMusicSource(int32_t choice) {
  // The old source is stopped before the pointer moves on, and the preferences are set before
  // Update, which reads them to decide whether to play.
  if (gMusicSource) gMusicSource->Stop();
  gGolfPrefs.SetMusicSources(0, 0);
  if (choice == 1) gGolfPrefs.SetMp3Music(1);
  if (choice == 2) gGolfPrefs.SetCdMusic(1);
  gMusicSource = choice == 1 ? static_cast<MusicSource *>(&gMp3MusicSource)
                 : choice == 2 ? static_cast<MusicSource *>(&gCdAudioPlayer)
                               : &gPlainMusicSource;
  gMusicSource->Update();
}
