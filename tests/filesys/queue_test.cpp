// The asynchronous file system: queue order, the atomic hold, waits, polls,
// callbacks, cancellation, the operation pool and archives.
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "filesys_fixture.h"
#include "sys/cora/cora_page.h"

namespace filesys_test {
namespace {

// Checks the asynchronous file system by queuing marker, read and close operations on numbered
// devices and comparing the order, status and reports that result. FILESYS_atomic holds a device
// from inside a callback, so a test can queue, cancel or reprioritise work before the device gets
// to it. RecordOrder, registered on operations, appends to gOrder and gStates under gOrderLock,
// and the tests read these back afterwards. A finished operation keeps its record until
// FILESYS_completeop collects it, so waiting comes first and collecting last. The archive tests
// open members through the same DEVFILE calls that open plain files.
std::mutex gOrderLock;
// Filled together with gStates, so entry i of both vectors comes from the same callback.
std::vector<intptr_t> gOrder;
std::vector<int32_t> gStates;

// Callbacks can run inside a cancel or a registration as well as when the device finishes the
// work, hence the lock. std::mutex is not recursive, so a test must not hold gOrderLock across a
// FILESYS call that may end up here.
void RecordOrder(int32_t, int32_t state, intptr_t value) {
  std::lock_guard<std::mutex> lock(gOrderLock);
  gOrder.push_back(value);
  gStates.push_back(state);
}

// The vectors are globals and outlive a test, so a test that compares them has to clear them
// before it queues anything.
void ClearOrder() {
  std::lock_guard<std::mutex> lock(gOrderLock);
  gOrder.clear();
  gStates.clear();
}

// Returns a copy made under the lock, so the caller can compare it while further callbacks append.
std::vector<intptr_t> Order() {
  std::lock_guard<std::mutex> lock(gOrderLock);
  return gOrder;
}

// Queues markers on device 0 while an atomic call at priority 0 holds it, so
// nothing starts until they are all queued.
struct Marker {
  int32_t priority;
  intptr_t value;
};

std::vector<int32_t> QueueHeld(const std::vector<Marker> &markers) {
  // The callback is a plain function with one pointer argument, so the lambda cannot capture. Args
  // carries the markers in and the ids out, and may live on this stack because FILESYS_atomic
  // returns only after the callback has.
  struct Args {
    const std::vector<Marker> *markers;
    std::vector<int32_t> ids;
  } args{&markers, {}};
  FILESYS_atomic(
      [](int32_t, void *p) -> intptr_t {
        auto *a = static_cast<Args *>(p);
        for (const Marker &m : *a->markers) {
          const int32_t id = FILE_queuemarker(0, m.priority, m.value);
          // Registered while the device is still held, so the callback is in place before the
          // marker can finish and the recorded order is the order of service.
          FILESYS_callbackop(id, RecordOrder);
          a->ids.push_back(id);
        }
        return 0;
      },
      0, 0, &args);
  return args.ids;
}

// Waits before collecting, since FILESYS_completeop reports an operation it does not find in the
// completed list. Collecting in the order of ids does not affect the recorded order, which the
// callbacks set.
void Collect(const std::vector<int32_t> &ids) {
  for (int32_t id : ids) {
    EXPECT_EQ(FILESYS_waitop(id), 1);
    FILESYS_completeop(id);
  }
}

using FileQueue = FileSysTest;

TEST_F(FileQueue, RunsByPriorityThenInQueueOrder) {
  ClearOrder();
  // A lower number is more urgent: 6 at priority 0 leads, then 2 and 5 at 50, 1 and 3 at 100, and
  // 4 at 150. Equal priorities keep their queue order.
  const auto ids = QueueHeld({{100, 1}, {50, 2}, {100, 3}, {150, 4}, {50, 5}, {0, 6}});
  Collect(ids);
  EXPECT_EQ(Order(), (std::vector<intptr_t>{6, 2, 5, 1, 3, 4}));
}

TEST_F(FileQueue, AtomicCallHoldsLessUrgentWorkAndNestsOnlyMoreUrgent) {
  struct Seen {
    // 99 is none of the values expected below, so a field the callback failed to set shows up as a
    // mismatch.
    int32_t at99 = 99, at120 = 99, nested120 = 99, nested90 = 99;
    int32_t id120 = 0;
  } seen;
  const intptr_t result = FILESYS_atomic(
      [](int32_t priority, void *p) -> intptr_t {
        auto *s = static_cast<Seen *>(p);
        const int32_t id99 = FILE_queuemarker(0, 99, 0);
        s->id120 = FILE_queuemarker(0, 120, 0);
        // Waiting here works only because 99 is more urgent than the 100 held. The marker at 120
        // is polled instead, as it cannot start before this callback returns.
        s->at99 = FILESYS_waitop(id99);
        FILESYS_completeop(id99);
        s->at120 = FILESYS_opstatus(s->id120);
        // The callback would return 7, so the 0 expected below shows that the call was refused and
        // the callback did not run.
        s->nested120 = static_cast<int32_t>(FILESYS_atomic(
            [](int32_t, void *) -> intptr_t { return 7; }, 0, 120, nullptr));
        // 90 is more urgent than the 100 held, so this nested call runs and hands back the
        // priority it was given.
        s->nested90 = static_cast<int32_t>(
            FILESYS_atomic([](int32_t p, void *) -> intptr_t { return p; }, 0, 90, nullptr));
        return priority + 1;
      },
      0, 100, &seen);
  EXPECT_EQ(result, 101);
  EXPECT_EQ(seen.at99, 1);
  EXPECT_EQ(seen.at120, 0) << "held while the atomic call ran";
  EXPECT_EQ(seen.nested120, 0);
  EXPECT_EQ(seen.nested90, 90);
  EXPECT_EQ(FILESYS_waitop(seen.id120), 1) << "runs once the atomic call returned";
  FILESYS_completeop(seen.id120);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "FILESYS_atomic - CALLED AT PRIORITY (120) LOWER THAN CURRENT DEVICE "
                           "PRIORITY (100).\n"}));
  // An operation id keeps the device in its low five bits, which hold 0 to 31, so 32 is the first
  // number out of range.
  FILESYS_atomic([](int32_t, void *) -> intptr_t { return 0; }, 32, 100, nullptr);
  EXPECT_EQ(Reports().back(), "FILESYS_atomic - CALLED WITH ILLEGAL FILE DEVICE (32).\n");
}

TEST_F(FileQueue, CollectedOperationIsUnknownAndCollectingTwiceIsReported) {
  const int32_t id = FILE_queuemarker(0, 100, 42);
  EXPECT_EQ(FILESYS_opdevice(id), 0);
  EXPECT_EQ(FILESYS_opuserdata(id), 42);
  EXPECT_EQ(FILESYS_waitop(id), 1);
  // A marker's own result is 0, the same value the second collection below returns. Only the
  // report tells the two calls apart.
  EXPECT_EQ(FILESYS_completeop(id), 0);
  EXPECT_EQ(FILESYS_opstatus(id), -3);
  // 0 is what a refused queue call returns, as the last line of this test shows, and waiting on it
  // gives the unknown status -3 at once.
  EXPECT_EQ(FILESYS_waitop(0), -3);
  EXPECT_EQ(FILESYS_completeop(id), 0);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "FILESYS_completeop - OPERATION NOT FOUND IN COMPLETED LIST.\n"}));
  EXPECT_EQ(FILE_queuemarker(32, 100, 0), 0);
}

TEST_F(FileQueue, CancelMovesAQueuedReadToCompletedButLeavesACloseAlone) {
  const std::string path = Write("data.bin", Pattern(100));
  int32_t handle = 0;
  ASSERT_TRUE(DEVFILE_open(path.c_str(), FILE_READONLY, 100, &handle));
  ClearOrder();
  char buffer[100];
  struct Args {
    int32_t handle;
    char *buffer;
    int32_t read = 0, close = 0, readcancel = 0, closecancel = 0, readstatus = 0,
            closestatus = 0;
    size_t calledatonce = 0;
  } a{handle, buffer};
  // Holding the device at 10 keeps the read and the close, both at 100, queued until the callback
  // returns, so the cancels cannot race with their start.
  FILESYS_atomic(
      [](int32_t, void *p) -> intptr_t {
        auto *a = static_cast<Args *>(p);
        a->read = FILE_queueread(a->handle, 0, a->buffer, 100, 100, 1);
        a->close = FILE_queueclose(a->handle, 100, 2);
        FILESYS_callbackop(a->read, RecordOrder);
        FILESYS_callbackop(a->close, RecordOrder);
        a->readcancel = FILESYS_cancelop(a->read);
        // Counted before the close is cancelled, so the 1 can only come from the read's callback.
        a->calledatonce = Order().size();
        a->closecancel = FILESYS_cancelop(a->close);
        a->readstatus = FILESYS_opstatus(a->read);
        a->closestatus = FILESYS_opstatus(a->close);
        return 0;
      },
      0, 10, &a);
  EXPECT_EQ(a.readcancel, 1);
  EXPECT_EQ(a.calledatonce, 1u) << "the callback ran inside the cancel";
  EXPECT_EQ(a.closecancel, 0);
  EXPECT_EQ(a.readstatus, -1);
  EXPECT_EQ(a.closestatus, 0);
  EXPECT_EQ(FILESYS_waitop(a.close), 1);
  EXPECT_EQ(FILESYS_completeop(a.close), 1);
  FILESYS_completeop(a.read);
  {
    // The inner braces release the lock before ClearOrder below, which locks the same mutex on
    // this thread and would deadlock otherwise.
    std::lock_guard<std::mutex> lock(gOrderLock);
    EXPECT_EQ(gStates, (std::vector<int32_t>{-1, 1}));
  }
  // A callback registered after completion runs at once; a null one is refused.
  const int32_t id = FILE_queuemarker(0, 100, 9);
  FILESYS_waitop(id);
  ClearOrder();
  FILESYS_callbackop(id, RecordOrder);
  EXPECT_EQ(Order(), (std::vector<intptr_t>{9}));
  FILESYS_callbackop(id, nullptr);
  FILESYS_completeop(id);
  // The operation was collected on the line before, so its id is no longer known and the callback
  // is reported instead of run.
  FILESYS_callbackop(id, RecordOrder);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "FILESYS_callbackop - can not specify a NULL callback.\n",
                           "FILESYS_callbackop - UNKNOWN FILEOP.\n"}));
}

TEST_F(FileQueue, ChangedPriorityMovesAQueuedOperation) {
  ClearOrder();
  struct Args {
    int32_t a = 0, b = 0;
  } args;
  FILESYS_atomic(
      [](int32_t, void *p) -> intptr_t {
        auto *a = static_cast<Args *>(p);
        a->a = FILE_queuemarker(0, 100, 1);
        a->b = FILE_queuemarker(0, 150, 2);
        FILESYS_callbackop(a->a, RecordOrder);
        FILESYS_callbackop(a->b, RecordOrder);
        // Moves marker 2 from 150 to 50, ahead of marker 1 at 100. Without the change the order
        // would be 1, 2.
        FILESYS_setoppriority(a->b, 50);
        return 0;
      },
      0, 0, &args);
  Collect({args.a, args.b});
  EXPECT_EQ(Order(), (std::vector<intptr_t>{2, 1}));
}

TEST_F(FileQueue, SequenceWrapsToOne) {
  FILESYS_setsequence(5, 0xFFFFFF);
  const int32_t last = FILE_queuemarker(5, 100, 0);
  const int32_t next = FILE_queuemarker(5, 100, 0);
  // An id is the sequence number shifted left by five bits, with the device below it: here
  // 16777215 * 32 + 5 = 536870885, and after the wrap 1 * 32 + 5 = 37. Sequence 0 is skipped; on
  // device 0 it would give id 0, the value of a refused queue call.
  EXPECT_EQ(last, (0xFFFFFF << 5) | 5);
  EXPECT_EQ(next, (1 << 5) | 5);
  Collect({last, next});
}

TEST_F(FileQueue, PoolHoldsEveryWholeRecordOfThePageRoundedBlock) {
  // FILESYS_init(10, 10, 10): 480 bytes round up to one page.
  const size_t page = PAGE_size();
  // The division drops a partial record at the end: 4096 / 48 leaves 85 records and 16 spare
  // bytes. The count holds only while no operation is outstanding.
  EXPECT_EQ(FILESYS_freeops(), static_cast<int32_t>(page / FILEOP_RECORDSIZE));
  if (page == 4096) {
    EXPECT_EQ(FILESYS_freeops(), 85);
  }
}

TEST_F(FileQueue, WorkOnOneDeviceDoesNotWaitForAnother) {
  // Device 3 is held by this thread; device 0 still serves.
  FILESYS_atomic(
      [](int32_t, void *) -> intptr_t {
        const int32_t held = FILE_queuemarker(3, 100, 0);
        const int32_t free = FILE_queuemarker(0, 100, 0);
        EXPECT_EQ(FILESYS_waitop(free), 1);
        FILESYS_completeop(free);
        EXPECT_EQ(FILESYS_opstatus(held), 0);
        // The nested call at 5 is allowed because it is more urgent than the 10 already held on
        // device 3. The callback only reads the id, so casting away const changes nothing.
        FILESYS_atomic(
            [](int32_t, void *p) -> intptr_t {
              return FILESYS_cancelop(*static_cast<int32_t *>(p));
            },
            3, 5, const_cast<int32_t *>(&held));
        EXPECT_EQ(FILESYS_opstatus(held), -1);
        // A cancelled operation still keeps its record and has to be collected like a finished
        // one.
        FILESYS_completeop(held);
        return 0;
      },
      3, 10, nullptr);
}

// ---- archives -------------------------------------------------------------------------

using FileArchives = FileSysTest;

TEST_F(FileArchives, MembersOpenByArchiveNameOrByPlainName) {
  const std::string a = Archive("a.viv", {{"one.txt", {'A', '1'}}});
  const std::string b = Archive("b.viv", {{"two.txt", {'B', '2', '!'}}, {"one.txt", {'B', '1'}}},
                                ArchiveForm::kCompact);
  int32_t ida = 0, idb = 0;
  ASSERT_TRUE(DEVFILE_openarchive(a.c_str(), 0, 100, &ida));
  ASSERT_TRUE(DEVFILE_openarchive(b.c_str(), 0, 100, &idb));
  EXPECT_LT(ida, 0);
  EXPECT_EQ(idb, ida - 1) << "archive ids count down";

  // Runs from the scratch folder, where no plain member exists on disk.
  char cwd[512];
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  ASSERT_TRUE(getdirectory(cwd));
  ASSERT_TRUE(setdirectory(dir_.c_str()));
  struct Case {
    std::string name;
    int32_t mode;
    std::string expect;  // empty: the open fails
  } cases[] = {
      {a + "|one.txt", FILE_READONLY, "A1"},
      {b + "|one.txt", FILE_READONLY, "B1"},
      {a + "|two.txt", FILE_READONLY, ""},  // a lacks it: b is not asked
      {"two.txt", FILE_READONLY, "B2!"},    // plain names ask every archive
      {"one.txt", FILE_READONLY, "A1"},     // in the order they were opened
      {"two.txt", FILE_TRUNCATE, ""},       // only read-only opens look into archives
      {"nowhere|two.txt", FILE_READONLY, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t h = 0;
    const int32_t ok = DEVFILE_open(c.name.c_str(), c.mode, 100, &h);
    EXPECT_EQ(ok, c.expect.empty() ? 0 : 1);
    if (!ok) continue;
    EXPECT_EQ(FILE_devicefromname(c.name.c_str()), 0);
    // Eight bytes are asked of members of two or three, so the read returns the member's size, and
    // the zeros left behind it end the string.
    char buffer[8] = {};
    EXPECT_EQ(DEVFILE_size(h, 100), static_cast<int32_t>(c.expect.size()));
    EXPECT_EQ(DEVFILE_read(h, 0, buffer, 8, 100), static_cast<int32_t>(c.expect.size()));
    EXPECT_EQ(std::string(buffer), c.expect);
    EXPECT_EQ(DEVFILE_write(h, 0, "xx", 2, 100), 0) << "members are read-only";
    EXPECT_EQ(DEVFILE_close(h, 100), 1);
  }
  // Only the second archive has two.txt, so the name stops existing as soon as that archive is
  // closed.
  EXPECT_EQ(DEVFILE_exists("two.txt", 100), 1);
  EXPECT_EQ(DEVFILE_closearchive(idb, 100), 1);
  EXPECT_EQ(DEVFILE_exists("two.txt", 100), 0);
  EXPECT_EQ(DEVFILE_closearchive(idb, 100), 0) << "closed archives are gone";
  EXPECT_EQ(DEVFILE_closearchive(ida, 100), 1);
  ASSERT_TRUE(setdirectory(cwd));
  // Failed opens, the refused write and the second close show in return values alone, without a
  // report.
  EXPECT_TRUE(Reports().empty());
}

TEST_F(FileArchives, AFileThatIsNoArchiveOpensButFindsNothing) {
  const std::string junk = Write("junk.viv", std::string(64, 'x'));
  int32_t id = 0;
  // Opening does not judge the contents: 64 bytes of x still get an id that has to be closed, and
  // only the member lookup fails.
  ASSERT_TRUE(DEVFILE_openarchive(junk.c_str(), 0, 100, &id));
  int32_t h = 0;
  EXPECT_FALSE(DEVFILE_open((junk + "|x").c_str(), FILE_READONLY, 100, &h));
  EXPECT_EQ(DEVFILE_closearchive(id, 100), 1);
  EXPECT_FALSE(DEVFILE_openarchive((dir_ / "missing.viv").c_str(), 0, 100, &id));
  // A failed open writes 0 over the id left from the archive before.
  EXPECT_EQ(id, 0);
}

}  // namespace
}  // namespace filesys_test
