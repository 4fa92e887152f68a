// The module's drawing threads: a large triangle's rows are shared among
// them and the calling thread, and the call returns when every row is
// drawn, so drawing stays immediate for the program.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

#include "rd_internal.h"

namespace rd {
namespace {

// The processors this process may run on (a player may pin the game to
// some): more drawing threads than that only take turns on them.
unsigned Processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Work is handed out one index at a time from a counter that also holds the
// hand-out's number, so a thread that wakes late takes nothing from a newer
// hand-out with an older job. The caller returns once every index is done;
// threads that woke too late to help are not waited for.
class Workers {
 public:
  ~Workers() { Stop(); }

  void Run(int64_t count, void (*call)(void *, int64_t), void *context) {
    Wait();
    Start();
    if (threads_.empty() || count < 2) {
      for (int64_t i = 0; i < count; ++i) call(context, i);
      return;
    }
    // Handed out, then taken with the threads.
    Begin(count, call, context);
    Wait();
  }

  // Hands job(0) .. job(count - 1) to the drawing threads alone and returns
  // at once; false (nothing handed out) when there are none. Wait has the
  // caller take what is left and returns when every job has run.
  bool Begin(int64_t count, void (*call)(void *, int64_t), void *context) {
    Wait();
    Start();
    if (threads_.empty() || count < 1) return false;
    {
      std::lock_guard<std::mutex> held(mutex_);
      call_ = call;
      context_ = context;
      count_ = count;
      finished_ = 0;
      pending_ = ++round_;
      settled_.store(false, std::memory_order_relaxed);
      next_.store(pending_ << 32);
    }
    wake_.notify_all();
    return true;
  }

  // True while a hand-out of Begin has jobs not yet run. Read by the caller
  // alone; the jobs' writes are seen once it answers false.
  bool Busy() const { return pending_ != 0 && !settled_.load(std::memory_order_acquire); }

  void Wait() {
    if (pending_ == 0) return;
    const uint64_t round = pending_;
    pending_ = 0;
    if (settled_.load(std::memory_order_acquire)) return;
    Take(round, call_, context_, count_);
    std::unique_lock<std::mutex> held(mutex_);
    done_.wait(held, [&] { return finished_ == count_; });
  }

  void Stop() {
    Wait();
    {
      std::lock_guard<std::mutex> held(mutex_);
      stopping_ = true;
      ++round_;
    }
    wake_.notify_all();
    for (std::thread &t : threads_) t.join();
    threads_.clear();
    stopping_ = false;
    started_ = false;
  }

 private:
  void Start() {
    if (started_) return;
    started_ = true;
    // One thread a processor, the caller's included: the caller waits for
    // the page anyway.
    const unsigned n = Processors();
    for (unsigned i = 1; i < n; ++i) threads_.emplace_back([this] { Loop(); });
  }

  // Takes indices of hand-out `round` until none is left.
  void Take(uint64_t round, void (*call)(void *, int64_t), void *context, int64_t count) {
    int64_t did = 0;
    for (;;) {
      uint64_t v = next_.load();
      int64_t index;
      do {
        index = static_cast<int64_t>(v & 0xFFFFFFFFu);
        if ((v >> 32) != (round & 0xFFFFFFFFu) || index >= count) index = -1;
      } while (index >= 0 && !next_.compare_exchange_weak(v, v + 1));
      if (index < 0) break;
      call(context, index);
      ++did;
    }
    if (did == 0) return;
    std::lock_guard<std::mutex> held(mutex_);
    finished_ += did;
    if (finished_ == count_) {
      settled_.store(true, std::memory_order_release);
      done_.notify_one();
    }
  }

  void Loop() {
    uint64_t seen = 0;
    for (;;) {
      uint64_t round;
      void (*call)(void *, int64_t);
      void *context;
      int64_t count;
      {
        std::unique_lock<std::mutex> held(mutex_);
        wake_.wait(held, [&] { return round_ != seen; });
        seen = round = round_;
        if (stopping_) return;
        call = call_;
        context = context_;
        count = count_;
      }
      Take(round, call, context, count);
    }
  }

  std::vector<std::thread> threads_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  uint64_t round_ = 0;
  bool stopping_ = false;
  int64_t finished_ = 0;
  void (*call_)(void *, int64_t) = nullptr;
  void *context_ = nullptr;
  int64_t count_ = 0;
  std::atomic<uint64_t> next_{0};
  uint64_t pending_ = 0;  // the round of Begin's hand-out until Wait (the caller's alone)
  std::atomic<bool> settled_{true};
};

Workers &TheWorkers() {
  static Workers workers;
  return workers;
}

}  // namespace

void ShareWorkCall(int64_t count, void (*call)(void *, int64_t), void *context) {
  TheWorkers().Run(count, call, context);
}

bool ShareWorkLaterCall(int64_t count, void (*call)(void *, int64_t), void *context) {
  return TheWorkers().Begin(count, call, context);
}

bool SharedWorkBusy() { return TheWorkers().Busy(); }

void WaitForSharedWork() { TheWorkers().Wait(); }

void StopWorkers() { TheWorkers().Stop(); }

}  // namespace rd
