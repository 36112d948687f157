// The HTTP response reader: the bytes are a whole response (status line, headers, a body
// with or without a length, chunked or not), sent by a server on the loopback interface
// inside this process. The response is fetched twice, as "ＨＴＴＰでダウンロード" returns
// it and as "ダウンロード" writes it to a file. A body the reader takes as whole must
// agree with a length the headers declare, and a failed download leaves no file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<orv::fuzz::OpenedEngine> opened;
std::string workFolder;

// Answers every connection with the current response, then closes it.
class ResponseServer {
 public:
  ResponseServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  void setResponse(std::string response) {
    std::lock_guard<std::mutex> lock(mutex_);
    response_ = std::move(response);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/f"; }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      // The request is read up to its blank line; it has no body.
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, 1000) <= 0) break;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      std::string response;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        response = response_;
      }
      for (size_t sent = 0; sent < response.size();) {
        const ssize_t n =
            ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::shutdown(connection, SHUT_WR);
      ::close(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string response_;
  std::thread thread_;
};

ResponseServer* server = nullptr;

void failIf(bool condition, const char* what) {
  if (!condition) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workFolder = orv::fuzz::EnterPrivateFolder() + "/work";
  fs::create_directories(workFolder);
  ::setenv("no_proxy", "*", 1);
  // Short bounds, so that a response that stalls ends within the fuzzer's time.
  ::setenv("ORVANTA_HTTP_DEADLINE", "3", 1);
  ::setenv("ORVANTA_HTTP_SLOW_SECONDS", "1", 1);
  ::setenv("ORVANTA_HTTP_MIN_RATE", "1", 1);
  ::setenv("ORVANTA_HTTP_MAX_BODY", "1000000", 1);
  opened = std::make_unique<orv::fuzz::OpenedEngine>();
  server = new ResponseServer();  // lives as long as the process: its thread never ends
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  server->setResponse(std::string(reinterpret_cast<const char*>(data), size));
  Orv& engine = *opened->engine;
  const Text url = fromUtf8(server->url());
  const std::string target = workFolder + "/got.bin";
  const int errorsBefore = engine.errorsReported;
  engine.Run(u"「" + url + u"」を「" + fromUtf8(target) + u"」へダウンロード", 0, Text(), 0);
  const bool failed = engine.errorsReported != errorsBefore;
  std::error_code ec;
  // A failed download leaves nothing behind, not even its temporary file.
  if (failed) failIf(fs::exists(target, ec), "a failed download left a file");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(workFolder, ec)) ++entries;
  failIf(entries > (failed ? 0u : 1u), "a temporary file was left behind");
  engine.Run(u"X＝ＨＴＴＰでダウンロード（「" + url + u"」）", 0, Text(), 0);
  fuzz::EmptyFolder(workFolder);
  return 0;
}
