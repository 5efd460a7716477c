// Mutex, MutexLock and CondVar: the back end's one lock type, its scoped guard and the
// condition variable that waits on it, annotated for clang's thread-safety analysis
// (-Wthread-safety), which then checks that every member marked SK_GUARDED_BY is touched only
// with its lock held. Under other compilers the annotations expand to nothing. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define SK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define SK_THREAD_ANNOTATION(x)
#endif

#define SK_CAPABILITY(x) SK_THREAD_ANNOTATION(capability(x))
#define SK_SCOPED_CAPABILITY SK_THREAD_ANNOTATION(scoped_lockable)
#define SK_GUARDED_BY(x) SK_THREAD_ANNOTATION(guarded_by(x))
#define SK_PT_GUARDED_BY(x) SK_THREAD_ANNOTATION(pt_guarded_by(x))
#define SK_ACQUIRE(...) SK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define SK_RELEASE(...) SK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define SK_REQUIRES(...) SK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define SK_TRY_ACQUIRE(...) SK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define SK_EXCLUDES(...) SK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define SK_NO_THREAD_SAFETY_ANALYSIS SK_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace sk {

class CondVar;

// A plain, non-re-entrant mutex. Take it through MutexLock; lock() and unlock() exist for the
// rare hand-written hold. Neither copyable nor movable.
class SK_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() SK_ACQUIRE() { mutex_.lock(); }
  void unlock() SK_RELEASE() { mutex_.unlock(); }
  // True when the lock was free and is now held. Never call it on a lock this thread holds.
  bool try_lock() SK_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds `mutex` from construction to destruction. unlock() and lock() let a holder step out
// around slow work in the middle of its scope; the destructor releases only what is held.
class SK_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) SK_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() SK_RELEASE() {
    if (held_) mutex_.unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void unlock() SK_RELEASE() {
    mutex_.unlock();
    held_ = false;
  }
  void lock() SK_ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }

 private:
  Mutex& mutex_;  // outlives this guard
  bool held_ = true;
};

// A condition variable for Mutex. Each wait needs the mutex held and holds it again when it
// returns; it may also return without a notify, so callers wait in a loop on their condition.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void wait(Mutex& mutex) SK_REQUIRES(mutex) {
    std::unique_lock<std::mutex> hold(mutex.mutex_, std::adopt_lock);
    cv_.wait(hold);
    hold.release();
  }
  // False when `deadline` has passed.
  bool wait_until(Mutex& mutex, std::chrono::steady_clock::time_point deadline) SK_REQUIRES(mutex) {
    std::unique_lock<std::mutex> hold(mutex.mutex_, std::adopt_lock);
    const bool woken = cv_.wait_until(hold, deadline) == std::cv_status::no_timeout;
    hold.release();
    return woken;
  }
  // False when `bound` has passed.
  template <class Rep, class Period>
  bool wait_for(Mutex& mutex, std::chrono::duration<Rep, Period> bound) SK_REQUIRES(mutex) {
    return wait_until(mutex, std::chrono::steady_clock::now() +
                                 std::chrono::duration_cast<std::chrono::nanoseconds>(bound));
  }
  void notify_one() { cv_.notify_one(); }
  void notify_all() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace sk
