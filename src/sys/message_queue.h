// A small thread-safe queue of three-word messages: the network threads post
// into it and the main thread takes messages out one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "sys/jw/jw_mem.h"

class MessageQueue : public JW_MemObject {
 public:
  MessageQueue() = default;
  ~MessageQueue();
  MessageQueue(const MessageQueue &) = delete;
  MessageQueue &operator=(const MessageQueue &) = delete;

  void Clear();
  // Append / insert before all others. When no memory is left for the
  // message it is dropped (and said so on standard error); the result tells.
  // The parameters are as wide as a pointer: the network threads hand
  // blocks over in them.
  bool PostBack(uint32_t id, uintptr_t param1, uintptr_t param2);
  bool PostFront(uint32_t id, uintptr_t param1, uintptr_t param2);
  bool HasMessages();
  uint32_t Count();
  // 1 and the first message, or 0 when empty. The record is laid out like a
  // window message: word 1 receives param2, word 2 the id, word 3 param1;
  // word 0 is not written.
  int Pop(uintptr_t record[4]);

  // Messages dropped because memory was short.
  uint32_t DroppedCount();

 private:
  struct Node : JW_MemObject {
    Node *next = nullptr;
    Node *previous = nullptr;
    uint32_t id = 0;
    uintptr_t param1 = 0, param2 = 0;
  };
  Node *NewNode(uint32_t id, uintptr_t param1, uintptr_t param2);

  std::mutex mMutex;
  Node *mHead = nullptr;
  Node *mTail = nullptr;
  uint32_t mDropped = 0;
};
