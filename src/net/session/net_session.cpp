#include "net/session/net_session.h"

#include <cstring>

#include "sys/pending.h"

namespace {

uint32_t Word(const SessionRecord &r, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, r.bytes + at, 4);
  return v;
}

}  // namespace

NetSessionBase *gNetSession = nullptr;
NetSessionMaker gMakeNetSession = CreateNetSession;

NetSessionBase::NetSessionBase() = default;
NetSessionBase::~NetSessionBase() = default;

void NetSessionBase::AddRecord(const SessionRecord &record) {
  if (count_ >= kMaxSessionRecords) return;
  records_[count_++] = record;
}

int NetSessionBase::RemoveRecord(uint32_t first, uint32_t second) {
  for (uint32_t i = 0; i < count_; ++i) {
    if (Word(records_[i], 0) == first && Word(records_[i], 4) == second) {
      records_[i] = records_[--count_];
      return 1;
    }
  }
  return 0;
}

void NetSessionBase::GetRecord(uint32_t index, SessionRecord &out) const { out = records_[index]; }

int NetSessionBase::FindByFirst(uint32_t value, SessionRecord &out) const {
  for (uint32_t i = 0; i < count_; ++i)
    if (Word(records_[i], 0) == value) return out = records_[i], 1;
  return 0;
}

int NetSessionBase::FindBySecondFirstZero(uint32_t value, SessionRecord &out) const {
  for (uint32_t i = 0; i < count_; ++i)
    if (Word(records_[i], 0) == 0 && Word(records_[i], 4) == value) return out = records_[i], 1;
  return 0;
}

int NetSessionBase::FindBySecondFirstSet(uint32_t value, SessionRecord &out) const {
  for (uint32_t i = 0; i < count_; ++i)
    if (Word(records_[i], 0) != 0 && Word(records_[i], 4) == value) return out = records_[i], 1;
  return 0;
}

// The session kinds are not built yet: no kind can be created.
NetSessionBase *CreateNetSession(int) {
  NotBuiltYet("CreateNetSession");
  return nullptr;
}
