// Locked lists.
#include <gtest/gtest.h>

#include <vector>

#include "sys/cora/cora_list.h"

namespace {

// With the link first, an item and its link share one address: the calls take and return items,
// while head and tail point at links.
struct Item {
  LISTLINK link;
  uint32_t key;
  int id;
};

// Gives the list the key it orders and searches by; the second argument is not needed here.
uint32_t KeyOf(void *item, void *) { return static_cast<Item *>(item)->key; }

// Reads the ids from head to tail by position, so one comparison checks the whole order.
std::vector<int> Ids(LIST *list) {
  std::vector<int> ids;
  for (uint32_t i = 0; i < LIST_count(list); ++i) ids.push_back(static_cast<Item *>(LIST_at(list, i))->id);
  return ids;
}

TEST(List, OrderedInsertPutsEqualKeysFirst) {
  LIST list;
  LIST_init(&list, KeyOf, nullptr);
  EXPECT_EQ(LIST_headkey(&list), LIST_NOKEY);
  // Keys 3, 1, 2, 2 arrive in turn: ids go 1, then 2 1, then 2 3 1. The second key 2 lands before
  // the first, giving 2 4 3 1.
  Item a{{}, 3, 1}, b{{}, 1, 2}, c{{}, 2, 3}, d{{}, 2, 4};
  for (Item *it : {&a, &b, &c, &d}) LIST_insert(&list, it);
  EXPECT_EQ(Ids(&list), (std::vector<int>{2, 4, 3, 1}));
  EXPECT_EQ(LIST_headkey(&list), 1u);
  EXPECT_EQ(LIST_findkey(&list, 2), &d);
  EXPECT_EQ(LIST_findkey(&list, 0), nullptr);
  // Of two equal keys the one nearer the head goes, so item c with key 2 stays.
  EXPECT_EQ(LIST_removekey(&list, 2), &d);
  EXPECT_EQ(d.link.next, nullptr);
  EXPECT_EQ(Ids(&list), (std::vector<int>{2, 3, 1}));
  // Inserting null leaves the list as it was.
  LIST_insert(&list, nullptr);
  EXPECT_EQ(LIST_count(&list), 3u);
  LIST_destroy(&list);
}

TEST(List, PushAppendPopAndRemove) {
  LIST list, shared;
  LIST_init(&list, nullptr, nullptr);
  LIST_initshared(&shared, nullptr, nullptr, &list);
  EXPECT_EQ(shared.lock, list.lock);
  // Cleared first, so that the check below can only see the flag set by the pop.
  list.flags &= ~LIST_CHANGED;
  EXPECT_EQ(LIST_pop(&list), nullptr);
  EXPECT_TRUE(list.flags & LIST_CHANGED);  // even an empty pop
  Item a{{}, 0, 1}, b{{}, 0, 2}, c{{}, 0, 3}, e{{}, 0, 9};
  LIST_append(&list, &b);
  LIST_push(&list, &a);
  LIST_append(&list, &c);
  EXPECT_EQ(Ids(&list), (std::vector<int>{1, 2, 3}));
  // An item that is not in the list gives 0 and removes nothing.
  EXPECT_EQ(LIST_remove(&list, &e), 0);
  EXPECT_EQ(LIST_count(&list), 3u);
  EXPECT_EQ(LIST_poptail(&list), &c);
  EXPECT_EQ(list.tail, &b.link);
  EXPECT_EQ(LIST_pop(&list), &a);
  EXPECT_EQ(LIST_remove(&list, &b), 1);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  // The list that borrows the lock is destroyed before the one it was taken from.
  LIST_destroy(&shared);
  LIST_destroy(&list);
}

int32_t IsId(void *item, void *arg) { return static_cast<Item *>(item)->id == *static_cast<int *>(arg); }

TEST(List, PositionalAndSearchingRemovals) {
  LIST list;
  LIST_init(&list, nullptr, nullptr);
  Item items[5];
  for (int i = 0; i < 5; ++i) {
    items[i] = Item{{}, 0, i};
    LIST_append(&list, &items[i]);
  }
  int three = 3;
  EXPECT_EQ(LIST_find(&list, IsId, &three), &items[3]);
  // Without a test function the first item matches.
  EXPECT_EQ(LIST_find(&list, nullptr, nullptr), &items[0]);
  EXPECT_EQ(LIST_at(&list, 9), nullptr);
  // Counts two places on from item 1, which is item 3; 0, 1, 2, 4 remain.
  EXPECT_EQ(LIST_removeafter(&list, &items[1], 2), &items[3]);
  EXPECT_EQ(LIST_removeat(&list, 0), &items[0]);
  EXPECT_EQ(LIST_findremove(&list, IsId, &three), nullptr);
  // By now the list is 1, 2, 4, so position 2 is the last item and the tail must move back to item
  // 2.
  EXPECT_EQ(LIST_removeat(&list, 2), &items[4]);
  EXPECT_EQ(list.tail, &items[2].link);
  EXPECT_EQ(Ids(&list), (std::vector<int>{1, 2}));
  LIST_destroy(&list);
}

int32_t StopOnSecond(void *item, void *arg) {
  ++*static_cast<int *>(arg);
  return static_cast<Item *>(item)->id == 2 ? 0 : 1;
}
int32_t Visit(void *, void *arg) {
  ++*static_cast<int *>(arg);
  return 1;
}

TEST(List, ForeachStopsOnZeroOrAChange) {
  LIST list;
  LIST_init(&list, nullptr, nullptr);
  Item items[4] = {{{}, 0, 1}, {{}, 0, 2}, {{}, 0, 3}, {{}, 0, 4}};
  for (Item &it : items) LIST_append(&list, &it);
  int calls = 0;
  // A walk cut short returns how many items it visited; one that reaches the end returns -1, as
  // below.
  EXPECT_EQ(LIST_foreach(&list, StopOnSecond, &calls), 2);
  EXPECT_EQ(calls, 2);
  calls = 0;
  list.flags &= ~LIST_CHANGED;
  EXPECT_EQ(LIST_foreachlocked(&list, Visit, &calls), -1);
  EXPECT_EQ(calls, 4);
  // A callback that changes the list ends the walk before the next item.
  static LIST *walked;
  // The callback is a plain function pointer and cannot capture, so it reaches the list through a
  // static.
  walked = &list;
  calls = 0;
  EXPECT_EQ(LIST_foreach(
                &list,
                [](void *item, void *arg) -> int32_t {
                  ++*static_cast<int *>(arg);
                  LIST_remove(walked, item);
                  // Asks to go on, so it is the removal alone that ends the walk after one item.
                  return 1;
                },
                &calls),
            1);
  EXPECT_EQ(LIST_count(&list), 3u);
  LIST_destroy(&list);
}

int32_t ByKey(void *a, void *b) {
  // The difference fits for keys up to 0x7FFFFFFF; negative means a comes first.
  return static_cast<int32_t>(static_cast<Item *>(a)->key) - static_cast<int32_t>(static_cast<Item *>(b)->key);
}

TEST(List, SortIsAscendingAndStable) {
  LIST list;
  LIST_init(&list, nullptr, nullptr);
  Item items[6] = {{{}, 5, 1}, {{}, 2, 2}, {{}, 5, 3}, {{}, 1, 4}, {{}, 2, 5}, {{}, 0, 6}};
  for (Item &it : items) LIST_append(&list, &it);
  LIST_sort(&list, ByKey);
  // Ids 2 and 5 share key 2, and ids 1 and 3 share key 5; each pair keeps the order it was
  // appended in.
  EXPECT_EQ(Ids(&list), (std::vector<int>{6, 4, 2, 5, 1, 3}));
  // The sort must also renew the tail and end the chain there, since the old last item is now
  // first.
  EXPECT_EQ(list.tail, &items[2].link);
  EXPECT_EQ(list.tail->next, nullptr);
  LIST_destroy(&list);
}

}  // namespace
