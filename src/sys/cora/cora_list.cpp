/*
 * Keeps caller-owned records chained through their first word, with a head, a tail and a count
 * that are updated together. Public calls mostly take the list's critical section through a scoped
 * guard, then change links by way of a few shared helpers. Changes to the chain also raise
 * LIST_CHANGED, which is how an unlocked walk learns that its position may no longer be valid.
 * Ordered insertion and key lookup depend on ascending keys, which pushing, appending or sorting
 * by another rule can break.
 */
#include "sys/cora/cora_list.h"

#include "sys/cora/cora_thread.h"

namespace {

LISTLINK *Link(void *item) { return static_cast<LISTLINK *>(item); }

uint32_t KeyOf(const LIST *list, LISTLINK *item) {
  if (list->key) return list->key(item, list->context);
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item));
}

// Holds the section until the scope ends, so early returns also release it and a result is read
// before the release.
struct Locked {
  LIST *list;
  explicit Locked(LIST *l) : list(l) { CRIT_enter(list->lock); }
  ~Locked() { CRIT_leave(list->lock); }
};

// Unlinks item, whose predecessor is prev (null at the head).
void UnlinkAfter(LIST *list, LISTLINK *prev, LISTLINK *item) {
  if (prev)
    prev->next = item->next;
  else
    list->head = item->next;
  // When the last item goes, the tail falls back to its predecessor, or to null if the list is now
  // empty.
  if (list->tail == item) list->tail = prev;
  item->next = nullptr;
  --list->count;
  list->flags |= LIST_CHANGED;
}

void AppendLocked(LIST *list, LISTLINK *item) {
  item->next = nullptr;
  if (list->tail)
    list->tail->next = item;
  else
    list->head = item;
  list->tail = item;
  ++list->count;
  list->flags |= LIST_CHANGED;
}

template <typename Match>
void *RemoveFirst(LIST *list, Match match) {
  Locked lock(list);
  LISTLINK *prev = nullptr;
  for (LISTLINK *it = list->head; it; prev = it, it = it->next) {
    if (match(it)) {
      UnlinkAfter(list, prev, it);
      return it;
    }
  }
  return nullptr;
}

// Borrows LIST_CHANGED as a stop signal: the old value is saved and cleared, and any change made
// meanwhile, even by the callback, raises it again. An empty list gives -1.
int32_t Walk(LIST *list, LIST_callback callback, void *argument) {
  LISTLINK *item;
  uint32_t remembered;
  {
    Locked lock(list);
    remembered = list->flags & LIST_CHANGED;
    list->flags &= ~LIST_CHANGED;
    item = list->head;
  }
  int32_t visited = 0;
  while (item) {
    {
      Locked lock(list);
      if (list->flags & LIST_CHANGED) break;
    }
    const int32_t keepGoing = callback(item, argument);
    ++visited;
    Locked lock(list);
    // Stopping on purpose uses the same flag, so a 0 from the last item still returns the visit
    // count rather than -1.
    if (keepGoing == 0) list->flags |= LIST_CHANGED;
    // After a change the item may be unlinked or gone, so its link is read only while the flag is
    // clear.
    item = (list->flags & LIST_CHANGED) ? nullptr : item->next;
  }
  Locked lock(list);
  const bool stopped = list->flags & LIST_CHANGED;
  // Puts back a change noted before the walk, which clearing the flag would otherwise lose.
  list->flags |= remembered;
  return stopped ? visited : -1;
}

}  // namespace

void LIST_init(LIST *list, LIST_keyfn key, void *context) {
  *list = LIST{0, LIST_OWNLOCK, nullptr, nullptr, key, context, CRIT_create()};
}

// Borrows the other list's section without LIST_OWNLOCK, so destroying this list leaves it alone.
// The owner must outlive the borrowers.
void LIST_initshared(LIST *list, LIST_keyfn key, void *context, LIST *other) {
  *list = LIST{0, 0, nullptr, nullptr, key, context, other->lock};
}

void LIST_destroy(LIST *list) {
  if (list->flags & LIST_OWNLOCK) CRIT_delete(list->lock);
  list->lock = nullptr;
  list->flags &= ~LIST_OWNLOCK;
}

// The item must not already be on a list, since its link is overwritten.
void LIST_push(LIST *list, void *item) {
  if (!item) return;
  Locked lock(list);
  LISTLINK *l = Link(item);
  l->next = list->head;
  list->head = l;
  if (!list->tail) list->tail = l;
  ++list->count;
  list->flags |= LIST_CHANGED;
}

void LIST_append(LIST *list, void *item) {
  if (!item) return;
  Locked lock(list);
  AppendLocked(list, Link(item));
}

void LIST_insert(LIST *list, void *item) {
  if (!item) return;
  Locked lock(list);
  LISTLINK *l = Link(item);
  const uint32_t key = KeyOf(list, l);
  LISTLINK *prev = nullptr;
  LISTLINK *it = list->head;
  while (it && KeyOf(list, it) < key) {
    prev = it;
    it = it->next;
  }
  l->next = it;
  if (prev)
    prev->next = l;
  else
    list->head = l;
  if (!it) list->tail = l;
  ++list->count;
  list->flags |= LIST_CHANGED;
}

void *LIST_pop(LIST *list) {
  Locked lock(list);
  // Raised even when the list is empty, so a pop that finds nothing still stops a running walk.
  list->flags |= LIST_CHANGED;
  LISTLINK *item = list->head;
  if (item) UnlinkAfter(list, nullptr, item);
  return item;
}

void *LIST_poptail(LIST *list) {
  Locked lock(list);
  list->flags |= LIST_CHANGED;
  LISTLINK *item = list->tail;
  if (!item) return nullptr;
  LISTLINK *prev = nullptr;
  // Links run forward only, so finding the tail's predecessor takes a pass over the whole list.
  for (LISTLINK *it = list->head; it != item; it = it->next) prev = it;
  UnlinkAfter(list, prev, item);
  return item;
}

int32_t LIST_removeunlocked(LIST *list, void *item) {
  LISTLINK *prev = nullptr;
  for (LISTLINK *it = list->head; it; prev = it, it = it->next) {
    if (it == item) {
      UnlinkAfter(list, prev, it);
      return 1;
    }
  }
  return 0;
}

int32_t LIST_remove(LIST *list, void *item) {
  Locked lock(list);
  return LIST_removeunlocked(list, item);
}

// Reads without the lock, so other threads may change the count at once.
uint32_t LIST_count(const LIST *list) { return list->count; }

uint32_t LIST_headkey(LIST *list) {
  Locked lock(list);
  return list->head ? KeyOf(list, list->head) : LIST_NOKEY;
}

void *LIST_find(LIST *list, LIST_predicate predicate, void *argument) {
  Locked lock(list);
  for (LISTLINK *it = list->head; it; it = it->next)
    if (!predicate || predicate(it, argument)) return it;
  return nullptr;
}

void *LIST_at(LIST *list, uint32_t n) {
  Locked lock(list);
  LISTLINK *it = list->head;
  while (it && n--) it = it->next;
  return it;
}

// Stops at the first key not below the wanted one, so the list must be ascending: with keys 2, 5,
// 9, looking for 4 ends at 5 and returns null.
void *LIST_findkey(LIST *list, uint32_t key) {
  Locked lock(list);
  for (LISTLINK *it = list->head; it; it = it->next) {
    const uint32_t k = KeyOf(list, it);
    if (k >= key) return k == key ? it : nullptr;
  }
  return nullptr;
}

void *LIST_findremove(LIST *list, LIST_predicate predicate, void *argument) {
  return RemoveFirst(list, [&](LISTLINK *it) { return !predicate || predicate(it, argument); });
}

void *LIST_removeat(LIST *list, uint32_t n) {
  // The captured n counts down once per item: n 2 tests 2, 1, 0 and removes the third. Past the
  // end the result is null.
  return RemoveFirst(list, [&](LISTLINK *) { return n-- == 0; });
}

void *LIST_removeafter(LIST *list, void *item, uint32_t n) {
  Locked lock(list);
  LISTLINK *target = Link(item);
  while (target && n--) target = target->next;
  if (!target || !LIST_removeunlocked(list, target)) return nullptr;
  return target;
}

void *LIST_removekey(LIST *list, uint32_t key) {
  return RemoveFirst(list, [&](LISTLINK *it) { return KeyOf(list, it) == key; });
}

int32_t LIST_foreach(LIST *list, LIST_callback callback, void *argument) {
  return Walk(list, callback, argument);
}

// Walk enters the section again on this thread, so it must allow nested entry.
int32_t LIST_foreachlocked(LIST *list, LIST_callback callback, void *argument) {
  Locked lock(list);
  return Walk(list, callback, argument);
}

void LIST_lock(LIST *list) { CRIT_enter(list->lock); }
void LIST_unlock(LIST *list) { CRIT_leave(list->lock); }

void LIST_sort(LIST *list, LIST_compare compare) {
  Locked lock(list);
  // Each round moves the smallest of the first k items to the tail (the first
  // of equals), so after count rounds the list is ascending and stable.
  for (uint32_t k = list->count; k >= 1; --k) {
    // For 3, 1, 2 the rounds give 3, 2, 1, then 3, 1, 2, then 1, 2, 3.
    LISTLINK *best = list->head, *bestPrev = nullptr;
    LISTLINK *prev = list->head;
    LISTLINK *it = list->head->next;
    for (uint32_t i = 1; i < k; ++i, prev = it, it = it->next) {
      if (compare(it, best) < 0) {
        best = it;
        bestPrev = prev;
      }
    }
    UnlinkAfter(list, bestPrev, best);
    AppendLocked(list, best);
  }
}
