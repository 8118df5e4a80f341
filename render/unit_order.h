// The order of units of work in flight: workers claim units by number and finish them
// in any order, while the calling thread passes them on in order. A unit is claimed
// only when its slot (its number modulo the slots) is free again, so at most `slots`
// units are held at a time and each unit passed on wakes at most one waiting worker.
// The holder keeps what the slots hold; this keeps only the order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace render {

class UnitOrder {
 public:
  UnitOrder(int slots, std::int64_t units)
      : m_slots(slots), m_units(units), m_unit_in_slot(static_cast<std::size_t>(slots), -1) {}

  int slots() const { return m_slots; }
  std::int64_t units() const { return m_units; }
  std::size_t slot_of(std::int64_t unit) const { return static_cast<std::size_t>(unit % m_slots); }

  // Worker: the next unit to compute, once its slot is free; -1 when there is none
  // left or the work has ended.
  std::int64_t claim() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      if (m_ended || m_next >= m_units) return -1;
      if (m_next < m_passed_on + m_slots) return m_next++;
      m_room.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  void finished(std::int64_t unit) {
    bool awaited = false;
    {
      std::lock_guard lock(m_mutex);
      m_unit_in_slot[slot_of(unit)] = unit;
      awaited = unit == m_passed_on;
    }
    if (awaited) m_done.notify_one();
  }
  // Calling thread: waits until `unit` is finished, looking at `stop` every 100 ms.
  bool wait_for_unit(std::int64_t unit, const std::atomic<bool>& stop) {
    std::unique_lock lock(m_mutex);
    while (m_unit_in_slot[slot_of(unit)] != unit) {
      if (m_ended || stop.load()) return false;
      m_done.wait_for(lock, std::chrono::milliseconds(100));
    }
    return true;
  }
  void passed_on(std::int64_t unit) {
    {
      std::lock_guard lock(m_mutex);
      m_passed_on = unit + 1;
    }
    m_room.notify_one();
  }
  void end(const std::string& error = {}) {
    {
      std::lock_guard lock(m_mutex);
      m_ended = true;
      if (m_error.empty()) m_error = error;
    }
    m_room.notify_all();
    m_done.notify_all();
  }
  std::string error() {
    std::lock_guard lock(m_mutex);
    return m_error;
  }

 private:
  const int m_slots;
  const std::int64_t m_units;
  std::vector<std::int64_t> m_unit_in_slot;
  std::mutex m_mutex;
  std::condition_variable m_room;
  std::condition_variable m_done;
  std::int64_t m_next = 0;
  std::int64_t m_passed_on = 0;
  bool m_ended = false;
  std::string m_error;
};

}  // namespace render
