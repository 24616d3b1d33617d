#include "platform/SharedWork.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace orvanel::detail {

namespace {

// The parts of one job, taken by either thread in turn.
struct Parts {
  const PartJob& job;
  std::atomic<int> next{0};

  void TakeAll() {
    for (int k = next.fetch_add(1, std::memory_order_relaxed); k < job.parts;
         k = next.fetch_add(1, std::memory_order_relaxed))
      job.run(job.context, k);
  }
};

class Helper {
 public:
  Helper() {
    if (std::thread::hardware_concurrency() < 2) return;
    try {
      thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread to be had: every job runs on its caller.
    }
  }
  ~Helper() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  void Share(const PartJob& job) {
    Parts parts{job};
    bool offered = false;
    if (thread_.joinable()) {
      const std::lock_guard<std::mutex> lock(mutex_);
      // One job at a time: a second caller's parts all run on that caller.
      if (offer_ == nullptr && !inside_) {
        offer_ = &parts;
        offered = true;
      }
    }
    if (offered) wake_.notify_one();
    parts.TakeAll();
    if (!offered) return;
    // Every part is taken; the helper either never took the offer (it is withdrawn) or is
    // finishing its last part, which is waited for.
    std::unique_lock<std::mutex> lock(mutex_);
    offer_ = nullptr;
    left_.wait(lock, [this] { return !inside_; });
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || offer_ != nullptr; });
      if (stop_) return;
      Parts* parts = offer_;
      offer_ = nullptr;
      inside_ = true;
      lock.unlock();
      parts->TakeAll();
      lock.lock();
      inside_ = false;
      left_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable left_;
  Parts* offer_ = nullptr;  // a job the helper has not taken yet
  bool inside_ = false;     // the helper is taking a job's parts
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

void SharePartsOf(const PartJob& job) {
  if (job.parts <= 0) return;
  if (job.parts == 1) {
    job.run(job.context, 0);
    return;
  }
  static Helper helper;
  helper.Share(job);
}

}  // namespace orvanel::detail
