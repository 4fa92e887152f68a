// Locked lists: a small intrusive singly linked list guarded by a critical
// section. Items are the caller's records whose first word is the link; the
// list never allocates. An optional key function orders items for ordered
// insertion and search.
#pragma once

#include <cstdint>

struct CRITSECT;

// The first member of every record that goes into a list.
struct LISTLINK {
  LISTLINK *next;
};

using LIST_keyfn = uint32_t (*)(void *item, void *context);
using LIST_predicate = int32_t (*)(void *item, void *argument);
// Returns 0 to stop the walk.
using LIST_callback = int32_t (*)(void *item, void *argument);
// Negative when a sorts before b.
using LIST_compare = int32_t (*)(void *a, void *b);

enum : uint32_t {
  LIST_CHANGED = 1,  // set by every insertion and removal
  LIST_OWNLOCK = 2,  // the list made its own critical section
};

struct LIST {
  uint32_t count;
  uint32_t flags;
  LISTLINK *head;
  LISTLINK *tail;
  LIST_keyfn key;  // null: the item's address (its low 32 bits)
  void *context;
  CRITSECT *lock;
};

inline constexpr uint32_t LIST_NOKEY = 0xFFFFFFFFu;

void LIST_init(LIST *list, LIST_keyfn key, void *context);
void LIST_initshared(LIST *list, LIST_keyfn key, void *context, LIST *other);
void LIST_destroy(LIST *list);

void LIST_push(LIST *list, void *item);
void LIST_append(LIST *list, void *item);
// Before the first item whose key is not smaller (so before equal keys).
void LIST_insert(LIST *list, void *item);
void *LIST_pop(LIST *list);
void *LIST_poptail(LIST *list);
// 1 when found and unlinked, else 0.
int32_t LIST_remove(LIST *list, void *item);
// The same without taking the lock (for callers that hold it).
int32_t LIST_removeunlocked(LIST *list, void *item);
uint32_t LIST_count(const LIST *list);
uint32_t LIST_headkey(LIST *list);

void *LIST_find(LIST *list, LIST_predicate predicate, void *argument);
void *LIST_at(LIST *list, uint32_t n);
void *LIST_findkey(LIST *list, uint32_t key);
void *LIST_findremove(LIST *list, LIST_predicate predicate, void *argument);
void *LIST_removeat(LIST *list, uint32_t n);
// Unlinks the item n links after the given one (n 0: the item itself).
void *LIST_removeafter(LIST *list, void *item, uint32_t n);
void *LIST_removekey(LIST *list, uint32_t key);

// Calls callback for each item without holding the lock across the calls;
// stops when the list changes or a callback returns 0. Returns -1 when the
// walk reached the end, else the number of items visited.
int32_t LIST_foreach(LIST *list, LIST_callback callback, void *argument);
// The same with the lock held around the whole walk.
int32_t LIST_foreachlocked(LIST *list, LIST_callback callback, void *argument);

void LIST_lock(LIST *list);
void LIST_unlock(LIST *list);
// Ascending by compare; equal items keep their order.
void LIST_sort(LIST *list, LIST_compare compare);
