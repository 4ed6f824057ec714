#pragma once
// A sound server that hangs: a unix socket that listens, lets clients
// connect (the kernel completes the connection from its backlog) and never
// answers a word. Closed and removed with the object.

#include <string>

namespace e2e {

class SilentSocket {
 public:
  SilentSocket();
  ~SilentSocket();
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;
  // "unix:<path>", for PULSE_SERVER.
  std::string address() const { return "unix:" + path_; }

 private:
  std::string folder_;  // holds the socket
  std::string path_;
  int fd_ = -1;  // the listening socket, never accepted on
};

}  // namespace e2e
