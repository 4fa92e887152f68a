// A session double for tests that need a session but no network.
#pragma once

#include "net/session/net_session.h"

// A session with nothing to find: every operation succeeds and does nothing.
class IdleSession : public NetSessionBase {
 public:
  int Init() override { return 1; }
  void Shutdown() override {}
  void EnterLobby(const LobbyBlock &) override {}
  void RefreshLobby(const LobbyBlock &) override {}
  void HostGame(const SessionRecord &) override {}
  void StopHosting() override {}
  void AddGamePlayer(const PlayerInfo &) override {}
  void RemoveGamePlayer(const PlayerInfo &) override {}
  void SendLobbyChat(const char *) override {}
  void LeaveLobby() override {}
  void Login(const SessionRecord &, const char *, const char *, const char *) override {}
};
