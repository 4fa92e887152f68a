/*
 * Keeps the messages in a doubly linked list guarded by one mutex. Both post calls build a node
 * through NewNode and link it at the tail or the head; Pop unlinks at the head. Messages posted to
 * the back therefore come out in posting order, while one posted to the front overtakes them.
 */
#include "sys/message_queue.h"

#include <cstdio>
#include <new>

MessageQueue::~MessageQueue() { Clear(); }

// Frees the nodes only: a block handed over in a parameter is not released here, and the dropped
// count stays as it is.
void MessageQueue::Clear() {
  std::lock_guard<std::mutex> lock(mMutex);
  for (Node *n = mHead; n;) {
    Node *next = n->next;
    delete n;
    n = next;
  }
  mHead = mTail = nullptr;
}

// The caller must hold mMutex, because a failed allocation changes mDropped.
MessageQueue::Node *MessageQueue::NewNode(uint32_t id, uintptr_t param1, uintptr_t param2) {
  Node *n = new (std::nothrow) Node;
  if (!n) {
    // Posting threads are not the main thread: no box here, the message is
    // dropped and counted.
    ++mDropped;
    std::fprintf(stderr, "qrl3d: message %u dropped: memory was full\n", id);
    return nullptr;
  }
  n->id = id;
  n->param1 = param1;
  n->param2 = param2;
  return n;
}

bool MessageQueue::PostBack(uint32_t id, uintptr_t param1, uintptr_t param2) {
  std::lock_guard<std::mutex> lock(mMutex);
  Node *n = NewNode(id, param1, param2);
  if (!n) return false;
  n->previous = mTail;
  if (mTail)
    mTail->next = n;
  else
    mHead = n;
  mTail = n;
  return true;
}

bool MessageQueue::PostFront(uint32_t id, uintptr_t param1, uintptr_t param2) {
  std::lock_guard<std::mutex> lock(mMutex);
  Node *n = NewNode(id, param1, param2);
  if (!n) return false;
  n->next = mHead;
  if (mHead)
    mHead->previous = n;
  else
    mTail = n;
  mHead = n;
  return true;
}

bool MessageQueue::HasMessages() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mHead != nullptr;
}

uint32_t MessageQueue::Count() {
  std::lock_guard<std::mutex> lock(mMutex);
  uint32_t n = 0;
  for (Node *node = mHead; node; node = node->next) ++n;
  return n;
}

int MessageQueue::Pop(uintptr_t record[4]) {
  Node *n;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    n = mHead;
    if (!n) return 0;
    mHead = n->next;
    if (mHead)
      mHead->previous = nullptr;
    else
      mTail = nullptr;
  }
  // The node is already unlinked, so no other thread can reach it; it is copied and freed after
  // the lock is gone.
  record[1] = n->param2;
  record[2] = n->id;
  record[3] = n->param1;
  delete n;
  return 1;
}

uint32_t MessageQueue::DroppedCount() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mDropped;
}
