// The module's drawing threads: a large triangle's rows are shared among
// them and the calling thread, and the call returns when every row is
// drawn, so drawing stays immediate for the program.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "rd_internal.h"

namespace rd {
namespace {

class Workers {
 public:
  ~Workers() { Stop(); }

  void Run(int64_t count, void (*call)(void *, int64_t), void *context) {
    Start();
    if (threads_.empty() || count < 2) {
      for (int64_t i = 0; i < count; ++i) call(context, i);
      return;
    }
    {
      std::lock_guard<std::mutex> held(mutex_);
      call_ = call;
      context_ = context;
      count_ = count;
      next_.store(0);
      busy_ = static_cast<int>(threads_.size());
      ++generation_;
    }
    wake_.notify_all();
    Take();
    std::unique_lock<std::mutex> held(mutex_);
    done_.wait(held, [&] { return busy_ == 0; });
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> held(mutex_);
      stopping_ = true;
      ++generation_;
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
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < n; ++i) threads_.emplace_back([this] { Loop(); });
  }

  void Take() {
    for (int64_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) call_(context_, i);
  }

  void Loop() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> held(mutex_);
        wake_.wait(held, [&] { return generation_ != seen; });
        seen = generation_;
        if (stopping_) return;
      }
      Take();
      std::lock_guard<std::mutex> held(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  int busy_ = 0;
  void (*call_)(void *, int64_t) = nullptr;
  void *context_ = nullptr;
  int64_t count_ = 0;
  std::atomic<int64_t> next_{0};
};

Workers &TheWorkers() {
  static Workers workers;
  return workers;
}

}  // namespace

void ShareWorkCall(int64_t count, void (*call)(void *, int64_t), void *context) {
  TheWorkers().Run(count, call, context);
}

void StopWorkers() { TheWorkers().Stop(); }

}  // namespace rd
