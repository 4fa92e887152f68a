// The stored forms of a player: the golfer record in its stored form, and
// in memory the player's network id behind it.
#include "game/flow/golf_player.h"

#include "sys/jw/jw_error.h"

int16_t GolfPlayer::SaveToFile(JW_FileHandle file) { return record.WriteToFile(file); }

int16_t GolfPlayer::LoadFromFile(JW_FileHandle file) {
  int16_t error = record.ReadCurrentForm(file);
  if (!error && (!record.SettingsInRange() || !record.ScoresInRange())) error = JW_ERR_READ;
  NormalizeCameraPrefs();
  return error;
}

int16_t GolfPlayer::SaveToMemory(JW_MemCursor *cursor) {
  if (int16_t error = record.SaveToMemory(cursor)) return error;
  uint8_t id[4] = {static_cast<uint8_t>(netPlayerId), static_cast<uint8_t>(netPlayerId >> 8),
                   static_cast<uint8_t>(netPlayerId >> 16), static_cast<uint8_t>(netPlayerId >> 24)};
  return JW_FileStreamOp(JW_STREAM_MEM_WRITE, cursor, id, sizeof id) ? 0 : JW_ERR_WRITE;
}

int16_t GolfPlayer::LoadFromMemory(JW_MemCursor *cursor) {
  if (int16_t error = record.LoadFromMemory(cursor)) return error;
  uint8_t id[4];
  if (!JW_FileStreamOp(JW_STREAM_MEM_READ, cursor, id, sizeof id)) return JW_ERR_READ;
  netPlayerId = id[0] | id[1] << 8 | id[2] << 16 | static_cast<uint32_t>(id[3]) << 24;
  return 0;
}

int16_t GolfPlayer::RewriteRecordTail(JW_FileHandle file) {
  // The record in the file is tagged: so must be what is written over it.
  record.flags |= kGolferTagged;
  return record.SkipAndWrite(file);
}
