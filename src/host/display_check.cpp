// Trying the display's socket: a Wayland socket in the runtime folder, an X server's local
// socket (abstract or in /tmp/.X11-unix) or its TCP port. Only a connection is made; no
// protocol is spoken.
#include "host/display_check.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orv {
namespace {

// Connects to a local socket; `abstract` uses Linux's abstract namespace.
bool localSocketAccepts(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                  path.size() + (abstract ? 0 : 1));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  ::close(fd);
  return ok;
}

// Connects to a TCP port, giving up after a second.
bool tcpPortAccepts(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool ok = false;
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      ok = ::poll(&p, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
           error == 0;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return ok;
}

bool waylandReachable(const std::string& name) {
  if (name[0] == '/') return localSocketAccepts(name, false);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime && localSocketAccepts(std::string(runtime) + "/" + name, false);
}

// DISPLAY is [host]:number[.screen].
bool xReachable(const std::string& display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  const std::string rest = display.substr(colon + 1);
  const int number = std::atoi(rest.c_str());
  if (rest.empty() || rest[0] < '0' || rest[0] > '9') return false;
  if (host.size() > 5 && host.compare(0, 5, "unix/") == 0) host = host.substr(5);
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    return localSocketAccepts(socket, true) || localSocketAccepts(socket, false);
  }
  if (host[0] == '/') return localSocketAccepts(host, false);  // a socket given as a path
  return tcpPortAccepts(host, 6000 + number);
}

}  // namespace

bool DisplayReachable(std::string& named) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  named.clear();
  if (wayland && *wayland) {
    named = wayland;
    if (waylandReachable(wayland)) return true;
  }
  if (x && *x) {
    named = x;
    if (xReachable(x)) return true;
  }
  return false;
}

}  // namespace orv
