#pragma once
// A slow link to a private sound server, on this machine only: a unix socket that relays every
// connection to the server's socket, each byte held back `eachWay` in each direction, as a
// network server or a container's bridge would. Closed and removed with the object.
//
//   e2e::SlowLink link(server.pulseAddress(), 20ms);
//   options.environment["PULSE_SERVER"] = link.address();
//
// answerLaterConnectionsAfter() makes it a server that has turned slow to take a client: each
// connection made after the call is relayed only once it has waited that long.
// holdLaterConnectionsEachWay() makes it a link that has turned slow: each connection made after
// the call holds every byte that long each way (those made before keep their own hold).

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class SlowLink {
 public:
  // `upstream`: "unix:<path>" of the server.
  SlowLink(const std::string& upstream, std::chrono::milliseconds eachWay);
  ~SlowLink();
  SlowLink(const SlowLink&) = delete;
  SlowLink& operator=(const SlowLink&) = delete;
  // "unix:<path>", for PULSE_SERVER.
  std::string address() const { return "unix:" + path_; }
  // Every connection accepted from now on waits `delay` before anything of it is relayed.
  void answerLaterConnectionsAfter(std::chrono::milliseconds delay) { answerAfter_ = delay; }
  // Every connection accepted from now on holds each byte `eachWay` in each direction.
  void holdLaterConnectionsEachWay(std::chrono::milliseconds eachWay) { eachWay_ = eachWay; }

 private:
  std::string upstreamPath_;
  std::atomic<std::chrono::milliseconds> eachWay_;
  std::atomic<std::chrono::milliseconds> answerAfter_{std::chrono::milliseconds(0)};
  std::string folder_;
  std::string path_;
  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};  // written to end every thread's wait
  std::atomic<bool> stopping_{false};
  std::mutex lock_;                 // guards pumps_ and fds_
  std::vector<std::thread> pumps_;  // one a direction of each connection
  std::vector<int> fds_;            // every connection's two ends
  std::thread acceptor_;

  void acceptUntilStopped();
  void pump(int from, int to, std::chrono::milliseconds startAfter,
            std::chrono::milliseconds eachWay);
};

}  // namespace e2e
