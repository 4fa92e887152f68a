// Streams: the ring, the wrap, taps and filters, requests and their end
// chunks, cancellation and refused chunks.
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "filesys_fixture.h"
#include "sys/cora/cora_misc.h"
#include "sys/filesys/stream.h"

namespace filesys_test {
namespace {

// Builds chunk streams in memory or on disk, feeds them to a STREAM and checks what its taps hand
// out. A chunk is an eight-byte header, the id and then the whole size in little-endian order,
// followed by the payload. Streams::Make lays a stream out in buffer_, a test queues requests on
// it, and Drain takes and releases chunks until the end of the stream, which makes room for more.
// Loading goes on in the background, so tests wait with Until for a state before they compare
// counts. Each stream is destroyed before the next Make reuses buffer_.
std::string Chunk(uint32_t id, const std::string &payload) {
  std::string s(8, 0);
  putlittleendian(s.data(), id, 4);
  putlittleendian(s.data() + 4, static_cast<uint32_t>(8 + payload.size()), 4);
  return s + payload;
}

// A payload that names its chunk, so a misplaced or torn chunk shows.
std::string Payload(uint32_t id, size_t n) {
  std::string s(n, 0);
  // Byte i of chunk 1 starts the pattern at 31 and of chunk 2 at 62. The period of 253 shares no
  // factor with a power of two, so data shifted by 256 bytes, for example, differs by 3 instead of
  // matching.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((id * 31 + i) % 253);
  return s;
}

// Id and Size read the two header words back. Size counts the header too, so the payload is Size -
// 8 bytes.
uint32_t Id(const uint8_t *chunk) { return getlittleendian(chunk, 4); }
uint32_t Size(const uint8_t *chunk) { return getlittleendian(chunk + 4, 4); }

class Streams : public FileSysTest {
 protected:
  // A buffer of the least size a stream of two requests, the filters and
  // taps given takes, plus extra bytes.
  STREAM Make(int32_t filters = 1, int32_t taps = 1, int32_t extra = 0, int32_t requests = 4) {
    // The vector holds 64-bit words, which aligns the stream, and the + 1 covers a size that is no
    // multiple of 8. The stream lives in this memory, so a second Make must wait until the first
    // stream is destroyed.
    size_ = STREAM_memsize(requests, filters, taps) + STREAM_MINRING + extra;
    buffer_.assign(static_cast<size_t>(size_) / 8 + 1, 0);
    return STREAM_create(requests, filters, taps, buffer_.data(), size_);
  }
  // The ring is the tail of the buffer, so its start is found by counting back from the end. This
  // relies on size_ being the exact size of the latest Make, not the rounded size of the vector.
  const uint8_t *RingStart(STREAM s) {
    return reinterpret_cast<const uint8_t *>(buffer_.data()) + size_ - STREAM_buffersize(s);
  }
  // Waits (at most 10 s) until done holds.
  static bool Until(const std::function<bool()> &done) {
    // The condition is tested before the clock, so one that already holds returns without
    // sleeping. It may be called many times, and Drain uses that to do its work inside it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Takes every chunk of the tap until the stream ends, releasing each.
  std::vector<std::pair<uint32_t, std::string>> Drain(STREAM tap, const uint8_t *ringstart = nullptr,
                                                      int *atstart = nullptr) {
    std::vector<std::pair<uint32_t, std::string>> got;
    // EXPECT is used because ASSERT needs a function returning void. After a timeout the test
    // fails here and the caller still gets the chunks taken so far.
    EXPECT_TRUE(Until([&] {
      while (uint8_t *c = STREAM_get(tap)) {
        if (atstart && c == ringstart) ++*atstart;
        // Copied before the release, since the stream may fill the space with new data afterwards.
        got.emplace_back(Id(c), std::string(reinterpret_cast<char *>(c) + 8, Size(c) - 8));
        STREAM_release(tap, c);
      }
      // A null from STREAM_get may only mean that nothing has arrived yet, so the end needs its
      // own check. It stays 0 while the tap has chunks left, so one that arrives just after the
      // inner loop is picked up next time round.
      return STREAM_isendofstream(tap) != 0;
    }));
    return got;
  }

  // Must stay allocated and unmoved for as long as a stream made in it exists.
  std::vector<uint64_t> buffer_;
  int32_t size_ = 0;
};

TEST_F(Streams, CreationChecksTheBufferAndCounts) {
  const int32_t need = STREAM_memsize(2, 1, 1);
  // 400 + 592 + 12 + 16 gives 1020 bytes for two requests, one filter and one tap, without the
  // ring.
  EXPECT_EQ(need, 400 + 296 * 2 + 12 + 16);
  std::vector<uint64_t> buffer(16000);
  // One byte below the least size is refused, and the next line shows that exactly the least size
  // is enough.
  EXPECT_EQ(STREAM_create(2, 1, 1, buffer.data(), need + STREAM_MINRING - 1), nullptr);
  STREAM s = STREAM_create(2, 1, 1, buffer.data(), need + STREAM_MINRING);
  ASSERT_NE(s, nullptr);
  // The ring may come out up to 32 bytes smaller than STREAM_MINRING even when the full amount was
  // supplied.
  EXPECT_GE(STREAM_buffersize(s), STREAM_MINRING - 32);
  EXPECT_EQ(STREAM_tapnum(s), 1);
  STREAM_destroy(s);
  const struct {
    int32_t requests, filters, taps;
    const char *report;
  } bad[] = {
      {1, 1, 1, "STREAM_create - a minimum of two requests is required\n"},
      {257, 1, 1, "STREAM_create - too many requests (257)\n"},
      {2, 0, 1, "STREAM_create - invalid number of filters (0)\n"},
      {2, 17, 1, "STREAM_create - invalid number of filters (17)\n"},
      {2, 2, 3, "STREAM_create - invalid number of taps (3)\n"},
      {2, 2, 0, "STREAM_create - invalid number of taps (0)\n"},
  };
  for (const auto &b : bad) {
    // 128000 is the whole vector, 16000 words of 8 bytes. Each row breaks one count: requests run
    // from 2 to 256, and 0 or 17 filters, no tap, or 3 taps with 2 filters are refused.
    EXPECT_EQ(STREAM_create(b.requests, b.filters, b.taps, buffer.data(), 128000), nullptr);
    EXPECT_EQ(Reports().back(), b.report);
  }
  EXPECT_EQ(Reports().front(), "STREAM_create - stream buffer too small\n");
  // The vector still owns the memory, so the dead handle can be examined and is reported as
  // invalid.
  EXPECT_EQ(STREAM_get(s), nullptr) << "destroyed";
  EXPECT_EQ(Reports().back(), "STREAM_get - invalid stream handle\n");
}

// Chunks of uneven sizes, so the reads of 8192 bytes end inside chunks and
// chunks straddle the ring's end.
std::string ChunkFile(int count, uint32_t endid, std::vector<std::string> *payloads = nullptr) {
  std::string file;
  for (int i = 1; i <= count; ++i) {
    // The last chunk takes endid in place of its number. endid must differ from the numbers before
    // it, or the request would end early; 0xE0D is 3597, well above the largest count used here.
    const uint32_t id = i == count ? endid : static_cast<uint32_t>(i);
    // Payloads range from 1000 to 3999 bytes: i = 1 gives 1397, and i = 8 gives 3176 % 3000 = 176,
    // so 1176.
    const std::string p = Payload(id, 1000 + static_cast<size_t>(i * 397 % 3000));
    if (payloads) payloads->push_back(p);
    file += Chunk(id, p);
  }
  return file;
}

TEST_F(Streams, ChunksStraddlingTheRingEndArriveWholeFromFileAndMemory) {
  std::vector<std::string> payloads;
  const std::string data = ChunkFile(60, 0xE0D, &payloads);
  const std::string path = Write("movie.chk", data);
  for (bool fromfile : {true, false}) {
    SCOPED_TRACE(fromfile ? "file" : "memory");
    STREAM s = Make();
    ASSERT_NE(s, nullptr);
    const uint32_t id = fromfile ? STREAM_queuefile(s, path.c_str(), 0, 0xE0D)
                                 : STREAM_queuemem(s, data.data(), static_cast<int32_t>(data.size()), 0xE0D);
    ASSERT_NE(id, 0u);
    // Counts the chunks handed out at the very first byte of the ring, which repeats only when the
    // ring wraps.
    int atstart = 0;
    const auto got = Drain(s, RingStart(s), &atstart);
    ASSERT_EQ(got.size(), payloads.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, i + 1 == got.size() ? 0xE0Du : i + 1);
      EXPECT_EQ(got[i].second, payloads[i]) << i;
    }
    EXPECT_GE(atstart, 3) << "the ring wrapped several times";
    EXPECT_EQ(STREAM_bufferusage(s), 0);
    // A finished request can still be asked for, because no later one has started and retired it.
    EXPECT_EQ(STREAM_requeststate(s, id), STREAMREQ_READ);
    STREAM_destroy(s);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Streams, TapsTakeTheirOwnChunksInOrder) {
  STREAM s = Make(2, 2);
  STREAM tap2 = STREAM_taphandle(s, 2);
  ASSERT_NE(tap2, nullptr);
  EXPECT_EQ(STREAM_tapnum(tap2), 2);
  // The mask compares the top byte only: 0x02000001 becomes 0x02000000 and goes to tap 2, while
  // 0x01000001 becomes 0x01000000 and falls through to the last filter, which leads to tap 1.
  EXPECT_EQ(STREAM_setfilter(s, 1, 0xFF000000u, 0x02000000u, 2), 1);
  const std::string data = Chunk(0x01000001, "a1") + Chunk(0x02000001, "b1") +
                           Chunk(0x01000002, "a2") + Chunk(0x02000002, "b2") +
                           Chunk(0x02000003, "b3") + Chunk(0x01000003, "end");
  const uint32_t id = STREAM_queuemem(s, data.data(), 0, 0x01000003);
  // Idle means the whole request is in the ring, so the byte counts below no longer change.
  ASSERT_TRUE(Until([&] { return STREAM_state(s) == STREAM_IDLE; }));
  // Counts bytes with headers: two chunks of 8 + 2 and one of 8 + 3 make 31 here, and three of 10
  // make 30 on tap 2.
  EXPECT_EQ(STREAM_gettable(s), 10 + 10 + 11);
  EXPECT_EQ(STREAM_gettable(tap2), 30);
  EXPECT_EQ(STREAM_taprequestid(tap2), id);
  std::vector<const uint8_t *> taken;
  for (const char *want : {"b1", "b2", "b3"}) {
    const uint8_t *c = STREAM_get(tap2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(c) + 8, 2), want);
    EXPECT_EQ(Size(c), 10u) << "the tap mark is gone from the size word";
    taken.push_back(c);
  }
  EXPECT_EQ(STREAM_get(tap2), nullptr);
  EXPECT_EQ(STREAM_isendofstream(tap2), 1);
  EXPECT_EQ(STREAM_isendofstream(s), 0) << "tap 1 still has chunks";
  for (const char *want : {"a1", "a2", "end"}) {
    const uint8_t *c = STREAM_get(s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(c) + 8, Size(c) - 8), want);
    taken.push_back(c);
  }
  // Taking a chunk does not free it: all 31 + 30 bytes stay in use until they are released.
  EXPECT_EQ(STREAM_bufferusage(s), 61);
  // The tap 2 chunks go first although a1 precedes them in the ring, and they are released through
  // the handle of tap 1. Neither the order nor the tap matters.
  for (const uint8_t *c : taken) STREAM_release(s, c);
  EXPECT_EQ(STREAM_bufferusage(s), 0);
  EXPECT_TRUE(Reports().empty());
  STREAM_release(s, taken[0]);
  const uint8_t outside[8] = {};
  STREAM_release(s, outside);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "STREAM_release - chunk has already been released\n",
                           "STREAM_release - chunk does not belong to specified stream\n"}));
  const struct {
    int32_t filter;
    uint32_t mask, value;
    int32_t tap;
    const char *report;
  } bad[] = {{0, 0, 0, 1, "STREAM_setfilter - invalid filter number\n"},
             {3, 0, 0, 1, "STREAM_setfilter - invalid filter number\n"},
             {2, 1, 0, 1, "STREAM_setfilter - last filter must be null\n"},
             {1, 1, 1, 3, "STREAM_setfilter - invalid tap number\n"},
             {1, 1, 1, -3, "STREAM_setfilter - invalid tap number\n"}};
  for (const auto &b : bad) {
    EXPECT_EQ(STREAM_setfilter(s, b.filter, b.mask, b.value, b.tap), 0);
    EXPECT_EQ(Reports().back(), b.report);
  }
  STREAM_destroy(s);
}

TEST_F(Streams, DroppedChunksNeverReachATap) {
  STREAM s = Make(3, 1);
  STREAM_setfilter(s, 1, 0xFF, 0x01, STREAM_DROPTAP);
  // Chunk 2 is withheld like chunk 1 but also reported. Chunks 3 and 0x10 match neither value and
  // reach tap 1 by the last filter.
  STREAM_setfilter(s, 2, 0xFF, 0x02, STREAM_ABORTTAP);
  const std::string data = Chunk(0x01, "x") + Chunk(0x02, "y") + Chunk(0x03, "z") + Chunk(0x10, "e");
  STREAM_queuemem(s, data.data(), 0, 0x10);
  const auto got = Drain(s);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].second, "z");
  EXPECT_EQ(Reports(), (std::vector<std::string>{"STREAM - chunk received at abort tap\n"}));
  STREAM_destroy(s);
}

TEST_F(Streams, EndChunkMidReadEndsTheRequestAndTheNextStartsAfterIt) {
  // One file: A B C D E; the first request ends at B, the second starts at D
  // on the same open file. C sits in the same 8192-byte read as B.
  const std::string ab = Chunk('A', "aa") + Chunk('B', "bb");
  const std::string data = ab + Chunk('C', "cc") + Chunk('D', "dd") + Chunk('E', "ee");
  const std::string path = Write("five.chk", data);
  // A and B take 20 bytes and C another 10, so D starts at offset 30.
  const int32_t atd = static_cast<int32_t>(ab.size() + 10);
  for (bool fromfile : {true, false}) {
    SCOPED_TRACE(fromfile ? "file" : "memory");
    STREAM s = Make();
    if (fromfile) {
      STREAM_queuefile(s, path.c_str(), 0, 'B');
      STREAM_queuefile(s, path.c_str(), atd, 'E');
    } else {
      STREAM_queuemem(s, data.data(), static_cast<int32_t>(data.size()), 'B');
      STREAM_queuemem(s, data.data() + atd, static_cast<int32_t>(data.size()) - atd, 'E');
    }
    std::string ids;
    for (const auto &c : Drain(s)) ids += static_cast<char>(c.first);
    // C is missing because it lies between the two requests, although it was read along with B.
    EXPECT_EQ(ids, "ABDE");
    STREAM_destroy(s);
  }
  // A memory request of length 0 runs to its end chunk, which is delivered.
  STREAM s = Make();
  const std::string tail = data + "\xff\xff";  // bytes past the end chunk are not read
  STREAM_queuemem(s, tail.data(), 0, 'C');
  std::string ids;
  for (const auto &c : Drain(s)) ids += static_cast<char>(c.first);
  EXPECT_EQ(ids, "ABC");
  STREAM_destroy(s);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Streams, CancelFreesAQueuedRequestAndWithdrawsTheActiveOnesChunks) {
  STREAM s = Make();
  // More than the ring holds: the stream blocks with chunks waiting.
  const std::string big = ChunkFile(40, 0xE0D);
  const std::string small = Chunk(7, "seven") + Chunk(8, "end");
  const uint32_t first = STREAM_queuemem(s, big.data(), static_cast<int32_t>(big.size()), 0xE0D);
  const uint32_t second = STREAM_queuemem(s, small.data(), 0, 8);
  ASSERT_TRUE(Until([&] { return STREAM_state(s) == STREAM_BLOCKED; }));
  // While the stream is blocked it adds nothing, so this count can be compared again after the
  // queued request is cancelled.
  const int32_t waiting = STREAM_gettable(s);
  EXPECT_GT(waiting, 0);
  EXPECT_EQ(STREAM_requeststate(s, first), STREAMREQ_ACTIVE);
  EXPECT_EQ(STREAM_requeststate(s, second), STREAMREQ_QUEUED);
  EXPECT_EQ(STREAM_taprequestid(s), first);

  STREAM_cancelrequest(s, second);
  EXPECT_EQ(STREAM_requeststate(s, second), 0);
  EXPECT_EQ(STREAM_gettable(s), waiting) << "a queued request owns nothing in the ring";
  // One chunk is held by the consumer when the active request goes.
  uint8_t *held = STREAM_get(s);
  ASSERT_NE(held, nullptr);
  STREAM_cancelrequest(s, first);
  // The active request keeps a record in the cancelled state, whereas the queued one above was
  // forgotten at once.
  EXPECT_EQ(STREAM_requeststate(s, first), STREAMREQ_CANCELLED);
  EXPECT_EQ(STREAM_gettable(s), 0);
  EXPECT_EQ(STREAM_get(s), nullptr);
  // The chunk in the consumer's hands outlives the cancel: its header is still readable and its
  // bytes count as used until it is released.
  EXPECT_EQ(STREAM_bufferusage(s), static_cast<int32_t>(Size(held)));
  ASSERT_TRUE(Until([&] { return STREAM_state(s) == STREAM_IDLE; }));
  STREAM_release(s, held);
  EXPECT_EQ(STREAM_bufferusage(s), 0);

  // The stream goes on with new work.
  const uint32_t third = STREAM_queuemem(s, small.data(), 0, 8);
  const auto got = Drain(s);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].second, "seven");
  EXPECT_EQ(STREAM_requeststate(s, third), STREAMREQ_READ);
  EXPECT_EQ(STREAM_requeststate(s, first), 0) << "retired once its successor started";
  EXPECT_TRUE(Reports().empty());
  STREAM_destroy(s);
}

TEST_F(Streams, KillDropsEverythingAndDestroyStopsAFileStream) {
  std::vector<std::string> payloads;
  const std::string path = Write("long.chk", ChunkFile(200, 0xE0D, &payloads));
  STREAM s = Make();
  STREAM_queuefile(s, path.c_str(), 0, 0xE0D);
  STREAM_queuefile(s, path.c_str(), 0, 0xE0D);
  ASSERT_TRUE(Until([&] { return STREAM_state(s) == STREAM_BLOCKED; }));
  uint8_t *c = STREAM_get(s);
  ASSERT_NE(c, nullptr);
  STREAM_kill(s);
  EXPECT_EQ(STREAM_state(s), STREAM_IDLE);
  EXPECT_EQ(STREAM_gettable(s), 0);
  // Unlike a cancel, a kill also takes back the chunk the consumer holds, which is why releasing
  // it afterwards is reported.
  EXPECT_EQ(STREAM_bufferusage(s), 0);
  STREAM_release(s, c);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"STREAM_release - chunk has already been released\n"}));
  // Destroy while a read is under way.
  STREAM_queuefile(s, path.c_str(), 0, 0xE0D);
  STREAM_destroy(s);
  EXPECT_EQ(STREAM_state(s), 0);
  EXPECT_EQ(Reports().back(), "STREAM_state - invalid stream handle\n");
}

TEST_F(Streams, AStreamBelowItsGreedyLevelReadsAtTheGreedyPriority) {
  const std::string path = Write("greedy.chk", ChunkFile(5, 0xE0D));
  for (bool greedy : {false, true}) {
    SCOPED_TRACE(greedy);
    STREAM s = Make();
    if (greedy) STREAM_setgreedylevel(s, 100000);  // nothing held: below the level
    struct Args {
      STREAM s;
      const char *path;
      bool greedy;
    } args{s, path.c_str(), greedy};
    // The device only serves work at 60 or more urgent while this runs: the
    // stream's file work at 150 waits, at its greedy priority 50 it runs.
    FILESYS_atomic(
        [](int32_t, void *p) -> intptr_t {
          auto *a = static_cast<Args *>(p);
          STREAM_queuefile(a->s, a->path, 0, 0xE0D);
          // 55 lies between the held 60 and the greedy 50, so the device serves this marker. When
          // the wait returns, the device has had its chance to work, and an empty tap means the
          // stream's requests at 150 were really held back.
          const int32_t marker = FILE_queuemarker(0, 55, 0);
          FILESYS_waitop(marker);
          FILESYS_completeop(marker);
          if (a->greedy) {
            // The marker alone does not prove that the data has arrived, so the greedy case waits
            // for it.
            EXPECT_TRUE(Until([&] { return STREAM_gettable(a->s) > 0; }));
          } else {
            EXPECT_EQ(STREAM_gettable(a->s), 0);
          }
          return 0;
        },
        0, 60, &args);
    // With the device free again, work at 150 is served too, so both cases deliver the whole file.
    EXPECT_EQ(Drain(s).size(), 5u);
    STREAM_destroy(s);
  }
  EXPECT_TRUE(Reports().empty());
}

// A damaged file ends its request at the chunk, without the fatal report:
// the data is at fault, not the program.
TEST_F(Streams, ImpossibleChunksAreRefusedAndTheStreamStops) {
  const std::string good = Chunk(1, "ok");
  // 0, 4 and 7 are smaller than the eight-byte header, and the other two reach far beyond the 34
  // bytes of data.
  for (uint32_t size : {0u, 4u, 7u, 0x1000000u, 0u + 200000u}) {
    SCOPED_TRACE(size);
    STREAM s = Make();
    std::string data = good + Chunk(2, "bad") + Chunk(3, "never");
    // Overwrites the size word of the second chunk, at offset 10 + 4. Chunk 3 carries the end id,
    // so its absence from the result shows that the stream did not find its way back.
    putlittleendian(data.data() + good.size() + 4, size, 4);
    STREAM_queuemem(s, data.data(), static_cast<int32_t>(data.size()), 3);
    const auto got = Drain(s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, "ok");
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(Reports().empty()) << Reports().front();
    STREAM_destroy(s);
  }
  // The same from a file: the device thread does not spin on the chunk.
  STREAM s = Make();
  std::string data = good + Chunk(2, "bad");
  putlittleendian(data.data() + good.size() + 4, 4, 4);
  STREAM_queuefile(s, Write("bad.chk", data).c_str(), 0, 3);
  // Drain also checks that the end of the stream is reached, although the file holds no chunk with
  // the end id 3.
  EXPECT_EQ(Drain(s).size(), 1u);
  EXPECT_TRUE(Reports().empty());
  STREAM_destroy(s);
}

}  // namespace
}  // namespace filesys_test
