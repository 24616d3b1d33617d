#pragma once
// Work shared with one helper thread, kept waiting between jobs so that a job does not pay for
// starting a thread. The work is cut into parts that either thread takes in turn: the calling
// thread never waits for the helper to start, and when the helper is busy with another caller's
// job, or the processor has one core, or no thread could be made, every part runs on the caller.

#include <type_traits>

namespace orvanel {

namespace detail {
struct PartJob {
  void (*run)(const void* context, int part);
  const void* context;
  int parts;
};
void SharePartsOf(const PartJob& job);
}  // namespace detail

// Calls part(k) once for each k = 0..parts - 1, on this thread and the helper, and returns when
// every call has returned. Two calls may run at the same time: each must touch its own memory
// (and nothing kept per thread that the caller set up).
template <typename Part>
void ShareParts(int parts, const Part& part) {
  static_assert(std::is_invocable_v<const Part&, int>);
  detail::SharePartsOf(
      {[](const void* context, int k) { (*static_cast<const Part*>(context))(k); }, &part, parts});
}

}  // namespace orvanel
