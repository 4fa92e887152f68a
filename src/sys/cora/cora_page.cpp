#include "sys/cora/cora_page.h"

#include <mutex>
#include <unordered_map>

#include "platform/platform.h"

namespace {

// The system frees a region by address alone; ours needs the length, so the
// rounded size of every live block is kept here.
std::mutex &SizesLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<void *, size_t> &Sizes() {
  static auto *sizes = new std::unordered_map<void *, size_t>;
  return *sizes;
}

}  // namespace

size_t PAGE_size() {
  static const size_t size = PLAT_PageSize();
  return size;
}

void *PAGE_alloc(size_t &size) {
  const size_t page = PAGE_size();
  if (size > SIZE_MAX - page) return nullptr;
  size_t rounded = (size + page - 1) / page * page;
  if (rounded == 0) return nullptr;  // the system hands out no empty region
  void *p = PLAT_PageAlloc(rounded);
  if (!p) return nullptr;
  size = rounded;
  std::lock_guard<std::mutex> lock(SizesLock());
  Sizes()[p] = rounded;
  return p;
}

void PAGE_free(void *address) {
  if (!address) return;
  size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(SizesLock());
    auto it = Sizes().find(address);
    if (it == Sizes().end()) return;
    bytes = it->second;
    Sizes().erase(it);
  }
  PLAT_PageFree(address, bytes);
}
