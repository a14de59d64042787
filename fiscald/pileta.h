// The HTTP server's pool of threads and its bounds, the same for fiscald
// and fiscalcentral.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fiscald {

// cpp-httplib serves each connection whole on one thread of its task
// queue: a keep-alive connection holds its thread while idle, a long poll
// (?esperar) while it waits. So that /salud, a new sale and the page are
// answered however many clients wait:
// - at most kMaxEsperas long polls wait at once, and the pool has room for
//   them and kHilos - kMaxEsperas threads more; a wait beyond that is
//   answered at once with the job's state (202) and Retry-After, as when
//   the wait runs out;
// - threads start as connections need them, up to kHilos, and stay;
// - an idle keep-alive connection gives its thread back after a second;
// - connections accepted while every thread is busy wait in a queue of at
//   most kEnCola; past that the listening thread stops accepting, and new
//   connections wait in the kernel's listen backlog instead of in memory.
constexpr int kMaxEsperas = 256;
constexpr size_t kHilos = kMaxEsperas + 64;
constexpr size_t kEnCola = 256;
constexpr time_t kKeepAliveSegundos = 1;
constexpr int kMaxEspera = 60;  // seconds of ?esperar

// The task queue of the HTTP server: a bounded pool, a bounded queue.
class Pileta : public httplib::TaskQueue {
 public:
  Pileta(size_t hilos, size_t cola) : hilos_max_(hilos), cola_max_(cola) {}
  // Called by the listening thread alone: blocks it while the queue is full.
  void enqueue(std::function<void()> tarea) override {
    std::unique_lock l(mutex_);
    lugar_.wait(l, [&] { return cola_.size() < cola_max_ || fin_; });
    cola_.push_back(std::move(tarea));
    if (libres_ < cola_.size() && hilos_.size() < hilos_max_)
      hilos_.emplace_back([this] { Trabajar(); });
    else
      hay_.notify_one();
  }
  // Serves what was accepted, then ends the threads.
  void shutdown() override {
    {
      std::lock_guard l(mutex_);
      fin_ = true;
    }
    hay_.notify_all();
    lugar_.notify_all();
    for (auto& h : hilos_) h.join();
  }

 private:
  void Trabajar() {
    std::unique_lock l(mutex_);
    for (;;) {
      ++libres_;
      hay_.wait(l, [&] { return !cola_.empty() || fin_; });
      --libres_;
      if (cola_.empty()) return;
      std::function<void()> tarea = std::move(cola_.front());
      cola_.pop_front();
      l.unlock();
      lugar_.notify_one();
      tarea();
      l.lock();
    }
  }

  const size_t hilos_max_, cola_max_;
  std::mutex mutex_;
  std::condition_variable hay_, lugar_;
  std::deque<std::function<void()>> cola_;
  size_t libres_ = 0;  // threads waiting for a connection
  bool fin_ = false;
  std::vector<std::thread> hilos_;
};

// One of at most `maximo` long polls at once, while it lives.
class Espera {
 public:
  Espera(std::atomic<int>& en_curso, int maximo) : en_curso_(en_curso) {
    tomada_ = en_curso_.fetch_add(1) < maximo;
    if (!tomada_) en_curso_.fetch_sub(1);
  }
  ~Espera() {
    if (tomada_) en_curso_.fetch_sub(1);
  }
  Espera(const Espera&) = delete;
  Espera& operator=(const Espera&) = delete;
  bool Tomada() const { return tomada_; }

 private:
  std::atomic<int>& en_curso_;
  bool tomada_;
};

}  // namespace fiscald
