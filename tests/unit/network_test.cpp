// Network: HTTP fetches and posts against a server on the loopback interface that the
// tests run themselves, page decoding, downloads to files, restrictions and the hand-off
// of FTP requests.
#include "library/network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/restrictions.h"
#include "library/encodings.h"
#include "library/libraries.h"
#include "support/script_harness.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test_support::TempFolder;

using namespace std::string_literals;

// ---- a small HTTP server on 127.0.0.1 ----

struct Exchange {
  // The raw parts of one request. `headers` holds every line after the request line, and `body`
  // holds up to Content-Length bytes.
  std::string method, target, headers, body;
};

// Serves one connection at a time on a port of its own; each request gets the raw bytes
// its responder returns, after which the connection is closed.
class LoopbackServer {
 public:
  using Responder = std::function<std::string(const Exchange&)>;
  // Answers a request by writing to the connection itself, for as long as it likes; it
  // should return once `stop` is set or the client has gone.
  using Streamer = std::function<void(const Exchange&, int connection, std::atomic<bool>& stop)>;

  // Delegates to the responder constructor for the socket and thread, using a responder that
  // returns nothing.
  explicit LoopbackServer(Streamer streamer)
      : LoopbackServer([](const Exchange&) { return std::string(); }) {
    streamer_ = std::move(streamer);
  }
  explicit LoopbackServer(Responder responder) : responder_(std::move(responder)) {
    // Binding port 0 lets the system pick a free port, which getsockname reads back into `port_`.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    // Runs the accept loop on its own thread for the server's lifetime.
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // serve() sees `stop_` within one 20 ms poll, so the join returns promptly unless a streamer
  // ignores the flag.
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy taken under the lock, because the server thread appends as requests arrive.
  std::vector<Exchange> exchanges() {
    std::lock_guard<std::mutex> lock(mutex_);
    return exchanges_;
  }

 private:
  // Handles one connection at a time. The 20 ms poll timeout lets the loop notice `stop_` even
  // when no client connects.
  void serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      Exchange exchange = readRequest(connection);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        exchanges_.push_back(exchange);
      }
      // A streamer writes the answer itself and receives `stop_`, so a destructor running in the
      // middle of a stream can end it.
      if (streamer_) {
        streamer_(exchange, connection, stop_);
        ::close(connection);
        continue;
      }
      const std::string reply = responder_(exchange);
      // Sends until the whole reply is out or the client goes away. MSG_NOSIGNAL turns a closed
      // peer into an error rather than a SIGPIPE.
      for (size_t sent = 0; sent < reply.size();) {
        ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::shutdown(connection, SHUT_WR);
      ::close(connection);
    }
  }

  // Reads until the blank line that ends the headers, and returns an empty Exchange if the client
  // closes first.
  static Exchange readRequest(int connection) {
    std::string data;
    char buffer[4096];
    size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return {};
      data.append(buffer, static_cast<size_t>(n));
      // A TLS handshake: this server speaks plain HTTP only.
      if (data[0] == '\x16') return {"TLS", "", "", ""};
    }
    Exchange exchange;
    const std::string head = data.substr(0, headerEnd);
    // In "GET /page HTTP/1.1" the method ends at the first space, and the target lies between the
    // first and second spaces.
    const size_t firstSpace = head.find(' ');
    exchange.method = head.substr(0, firstSpace);
    exchange.target = head.substr(firstSpace + 1, head.find(' ', firstSpace + 1) - firstSpace - 1);
    // Everything after the request line's CRLF counts as headers.
    exchange.headers = head.substr(head.find("\r\n") + 2);
    size_t length = 0;
    std::string lowered = exchange.headers;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The headers are lowercased so any spelling of Content-Length is found. Fifteen is the length
    // of "content-length:", and stoul skips the blank after it.
    const size_t at = lowered.find("content-length:");
    if (at != std::string::npos) length = std::stoul(lowered.substr(at + 15));
    // Body bytes may already have arrived with the headers; the loop below reads the rest until
    // Content-Length is reached.
    exchange.body = data.substr(headerEnd + 4);
    while (exchange.body.size() < length) {
      ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      exchange.body.append(buffer, static_cast<size_t>(n));
    }
    return exchange;
  }

  Responder responder_;
  Streamer streamer_;
  int listener_ = -1;
  int port_ = 0;
  // Atomic, because the destructor writes it while the server thread and any streamer read it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Exchange> exchanges_;
};

// A response with a status, a body and extra header lines; with or without a length.
std::string response(const std::string& body, const std::string& headers = "",
                     const std::string& status = "200 OK", bool withLength = true) {
  // Connection: close makes the client read until the server closes. Without a length, that close
  // is the only end of the body.
  std::string reply = "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers;
  if (withLength) reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return reply + "\r\n" + body;
}

// Splits the body into 7-byte chunks, each preceded by its size in hex. A 15-byte body becomes
// chunks of 7, 7 and 1, then the terminating "0".
std::string chunked(const std::string& body) {
  std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t i = 0; i < body.size(); i += 7) {
    const std::string piece = body.substr(i, 7);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    reply += size + piece + "\r\n";
  }
  return reply + "0\r\n\r\n";
}

// A port on which nothing listens: bound for a moment, then released.
int refusedPort() {
  // Binds port 0 to learn a free port, then closes the socket, so a connection to that port is
  // expected to be refused.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Counts entries in a folder; the tests use it to show that no temporary file is left behind.
size_t entriesIn(const std::filesystem::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// The tests talk to 127.0.0.1 only; a proxy set in the environment must not take that.
class NetworkTest : public ::testing::Test {
 protected:
  // Both spellings are set to "*" so that any proxy variable is bypassed for every host.
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
  }
};

// ---- fetching and decoding pages ----

std::string metaPage(const char* charset, const char* text) {
  return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset="s + charset +
         "\"></head><body>" + text + "</body></html>";
}

struct PageCase {
  const char* label;
  std::string reply;  // the raw response
  const char* call;   // the function call, with "URL" standing for the page's address
  std::u16string expected;
};

TEST_F(NetworkTest, PagesAreReadWholeAndDecoded) {
  // One page in each of four encodings, each declaring its charset in a meta tag.
  const std::string sjisMeta = metaPage("Shift_JIS", "日本語のページ");
  const std::string eucMeta = metaPage("EUC-JP", "日本語のページ");
  const std::string jisMeta = metaPage("iso-2022-jp", "日本語のページ");
  const std::string utf8Meta = metaPage("UTF-8", "日本語のページ");
  const std::string shortMeta = "<meta charset=\"utf-8\"><p>日本語</p>";
  const std::string mentionsEuc = "euc-jp の説明";
  const std::string large(20000, 'x');
  // The `s` literal keeps the NUL byte; a plain literal would end the string at it.
  const std::string binary = "\x00\x01\xFF"s;

  // The binary kinds return the bytes as comma-separated decimals, so 00 01 FF becomes "0,1,255".
  // An explicit kind is used even when a meta tag names another charset.
  const PageCase cases[] = {
      {"code page with a length", response(toCp932(u"日本語")), "ＨＴＴＰでダウンロード（URL）",
       u"日本語"},
      {"no length, read to the end", response(large + toCp932(u"終"), "", "200 OK", false),
       "ＨＴＴＰでダウンロード（URL）", fromUtf8(large) + u"終"},
      {"chunked", chunked(toCp932(u"分割された本文")), "ＨＴＴＰでダウンロード（URL）",
       u"分割された本文"},
      {"Shift_JIS meta", response(toCp932(fromUtf8(sjisMeta))), "ＨＴＴＰでダウンロード（URL）",
       fromUtf8(sjisMeta)},
      {"EUC-JP meta", response(EncodeEucJp(fromUtf8(eucMeta))), "ＨＴＴＰでダウンロード（URL）",
       fromUtf8(eucMeta)},
      {"ISO-2022-JP meta", response(EncodeIso2022Jp(fromUtf8(jisMeta))),
       "ＨＴＴＰでダウンロード（URL）", fromUtf8(jisMeta)},
      {"UTF-8 meta", response(utf8Meta), "ＨＴＴＰでダウンロード（URL）", fromUtf8(utf8Meta)},
      {"short UTF-8 meta", response(shortMeta), "ＨＴＴＰでダウンロード（URL）",
       fromUtf8(shortMeta)},
      {"charset from the header",
       response(EncodeEucJp(u"見出しなし"), "Content-Type: text/html; charset=EUC-JP\r\n"),
       "ＨＴＴＰでダウンロード（URL）", u"見出しなし"},
      {"a page naming euc-jp in its text", response(EncodeEucJp(fromUtf8(mentionsEuc))),
       "ＨＴＴＰでダウンロード（URL）", fromUtf8(mentionsEuc)},
      {"LF becomes CR LF", response("a\nb\r\nc"), "ＨＴＴＰでダウンロード（URL）", u"a\r\nb\r\nc"},
      {"kind EUC", response(EncodeEucJp(u"指定")), "ＨＴＴＰでダウンロード（URLを「ＥＵＣ」で）",
       u"指定"},
      {"kind JIS", response(EncodeIso2022Jp(u"指定")), "ＨＴＴＰでダウンロード（URL、「jis」）",
       u"指定"},
      {"kind UTF8", response("\xEF\xBB\xBF" + toUtf8(u"指定")),
       "ＨＴＴＰでダウンロード（URLを「UTF8」で）", u"指定"},
      {"kind SJIS beats the meta tag", response(toCp932(u"<meta charset=\"utf-8\">ア")),
       "ＨＴＴＰでダウンロード（URLを「SJIS」で）", u"<meta charset=\"utf-8\">ア"},
      {"kind half-width binary", response(binary), "ＨＴＴＰでダウンロード（URLを「ﾊﾞｲﾅﾘ」で）",
       u"0,1,255"},
      {"kind full-width binary", response(binary), "ＨＴＴＰでダウンロード（URLを「バイナリ」で）",
       u"0,1,255"},
      {"kind BINARY", response("ab"), "ＨＴＴＰでダウンロード（URLを「binary」で）", u"97,98"},
  };
  for (const PageCase& c : cases) {
    // Each case gets a fresh server on a new port that always answers with that case's reply.
    LoopbackServer server([&](const Exchange&) { return c.reply; });
    ScriptHarness h;
    std::string call = c.call;
    // Puts the server's address, in 「」 brackets, where the call has "URL".
    call.replace(call.find("URL"), 3, "「" + server.url("/page") + "」");
    EXPECT_EQ(h.eval(call), c.expected) << c.label;
    EXPECT_TRUE(h.ui.errors.empty()) << c.label;
  }
}

TEST(PageEncoding, DetectionOrder) {
  // The meta tag's declaration wins over the header; a page that only claims UTF-8 but is
  // not UTF-8 falls back to the header, then to the code page.
  EXPECT_EQ(DetectPageEncoding(toCp932(fromUtf8(metaPage("shift_jis", "ア"))),
                               "text/html; charset=utf-8"),
            PageEncoding::Cp932);
  EXPECT_EQ(DetectPageEncoding(toCp932(u"<meta charset=\"utf-8\">ア"), "text/html; charset=EUC-JP"),
            PageEncoding::EucJp);
  EXPECT_EQ(DetectPageEncoding(toCp932(u"<meta charset=\"utf-8\">ア"), ""), PageEncoding::Cp932);
  // With no declaration and nothing to tell it apart, ASCII text falls to the code page.
  EXPECT_EQ(DetectPageEncoding("plain ascii", ""), PageEncoding::Cp932);
  // Bytes that are valid UTF-8 and not ASCII are taken as UTF-8 when nothing else is declared.
  EXPECT_EQ(DetectPageEncoding(toUtf8(u"見出しのない文"), ""), PageEncoding::Utf8);
}

// The relative Location is followed over HTTP. A redirect to a file: address is refused with one
// error and an empty result.
TEST_F(NetworkTest, RedirectsAreFollowedToHttpOnly) {
  LoopbackServer server([](const Exchange& e) {
    if (e.target == "/old") return response("", "Location: /new\r\n", "302 Found");
    if (e.target == "/local")
      return response("", "Location: file:///etc/hostname\r\n", "302 Found");
    return response("moved here");
  });
  ScriptHarness h;
  EXPECT_EQ(h.eval("ＨＴＴＰでダウンロード（「" + server.url("/old") + "」）"), u"moved here");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(h.eval("ＨＴＴＰでダウンロード（「" + server.url("/local") + "」）"), u"");
  EXPECT_EQ(h.errorNumbers().size(), 1u);
}

// ---- failures ----

TEST_F(NetworkTest, FailuresReportTheirErrorsAndGiveNothing) {
  // A 404 gives error 703, a body shorter than its length gives 999, and a refused connection, a
  // URL without a host or a scheme other than HTTP gives 204.
  LoopbackServer server([](const Exchange& e) {
    if (e.target == "/missing") return response("<h1>Not Found</h1>", "", "404 Not Found");
    if (e.target == "/broken")
      return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\nonly a part"s;
    return response("unexpected");
  });
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/x";
  const std::pair<std::string, int> cases[] = {
      {server.url("/missing"), 703}, {server.url("/broken"), 999}, {refused, 204}, {"http://", 204},
      {"gopher://127.0.0.1/", 204},
  };
  for (const auto& [url, error] : cases) {
    ScriptHarness h;
    EXPECT_EQ(h.eval("ＨＴＴＰでダウンロード（「" + url + "」）"), u"") << url;
    EXPECT_EQ(h.errorNumbers(), std::vector<int>{error}) << url;
  }
}

// Both the function and the statement connect to a server that speaks plain HTTP only. The
// recorded method "TLS" shows that a handshake was attempted, and the failed download leaves no
// file.
TEST_F(NetworkTest, HttpsGoesToTheHttpClientAndNeedsTls) {
  LoopbackServer server([](const Exchange&) { return ""s; });
  const std::string address = "https" + server.url("/x").substr(4);
  TempFolder folder;
  ScriptHarness h;
  EXPECT_EQ(h.eval("ＨＴＴＰでダウンロード（「" + address + "」）"), u"");
  h.run("「" + address + "」を「" + folder.file("x") + "」へダウンロード");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{204, 204}));
  ASSERT_EQ(server.exchanges().size(), 2u);
  EXPECT_EQ(server.exchanges()[1].method, "TLS");
  EXPECT_EQ(entriesIn(folder.path), 0u);
}

// Sends bytes on a connection; false once the client has gone.
bool sendAll(int connection, const std::string& bytes) {
  // Returns false at the first failed send, which the streamers take to mean the client has gone.
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Waits until the client closes the connection, or the server stops.
void waitForClose(int connection, std::atomic<bool>& stop) {
  char buffer[256];
  while (!stop) {
    pollfd waiting{connection, POLLIN, 0};
    if (::poll(&waiting, 1, 20) > 0 && ::recv(connection, buffer, sizeof buffer, 0) <= 0) return;
  }
}

// Sets environment variables for the time of a test and removes them afterwards.
class Settings {
 public:
  // Keeps only the name pointers, so the names must outlive the object. On destruction they are
  // removed, not restored to earlier values.
  explicit Settings(const std::vector<std::pair<const char*, const char*>>& values) {
    for (const auto& [name, value] : values) {
      ::setenv(name, value, 1);
      names_.push_back(name);
    }
  }
  ~Settings() {
    for (const char* name : names_) ::unsetenv(name);
  }

 private:
  std::vector<const char*> names_;
};

// Every kind of failure has a message of its own, which names the URL; nothing of the
// response counts as a result. Failures before any answer keep their number 204, those
// after the answer began 999.
TEST_F(NetworkTest, EachFailureHasItsOwnMessageWithTheUrl) {
  // Each target fails in a different way. An unknown target, such as "/closed", gets no bytes
  // before the connection is closed.
  LoopbackServer server([](const Exchange& e, int connection, std::atomic<bool>& stop) {
    if (e.target == "/loop") {
      sendAll(connection, response("", "Location: /loop\r\n", "302 Found"));
    } else if (e.target == "/not-http") {
      sendAll(connection, "SSH-2.0-OpenSSH_9.2\r\n\r\nhello\r\n");
    } else if (e.target == "/silent") {
      waitForClose(connection, stop);
    } else if (e.target == "/huge-length") {
      sendAll(connection,
              "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: "
              "99999999999999999999\r\n\r\nabcd");
    } else if (e.target == "/bad-length") {
      sendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 4x\r\n\r\nabcd");
    } else if (e.target == "/cut") {
      sendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 10\r\n\r\nabcd");
    } else if (e.target == "/cut-chunk") {
      sendAll(connection,
              "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n"
              "10\r\nabcd");
    }
    // "/closed": the connection is closed without a word.
  });
  // These rate settings stay in force for every case below, including "/silent", which never
  // answers.
  Settings settings({{"ORVANTA_HTTP_MIN_RATE", "1"}, {"ORVANTA_HTTP_SLOW_SECONDS", "2"}});
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/x";
  const struct {
    std::string url;
    int number;
    const char* message;
  } cases[] = {
      {"http://no-such-host.invalid/x", 204, "サーバの名前を解決できません。"},
      {refused, 204, "サーバに接続を拒否されました。"},
      {server.url("/silent"), 204, "サーバが時間内に応答しません。"},
      {server.url("/loop"), 204, "転送先の指定（リダイレクト）が多すぎるか、循環しています。"},
      {server.url("/not-http"), 204, "サーバの応答がHTTPではありません。"},
      {server.url("/closed"), 204, "サーバが何も答えずに接続を閉じました。"},
      {"https" + server.url("/tls").substr(4), 204, "安全な接続（TLS）を確立できません。"},
      {server.url("/huge-length"), 999, "サーバの示したデータの長さが正しくありません。"},
      {server.url("/bad-length"), 999, "サーバの示したデータの長さが正しくありません。"},
      {server.url("/cut"), 999, "受け取ったデータが途中で切れています。"},
      {server.url("/cut-chunk"), 999, "受け取ったデータが途中で切れています。"},
  };
  TempFolder folder;
  // Each case runs both the function and the download statement, so each error number appears
  // twice.
  for (const auto& c : cases) {
    ScriptHarness h;
    EXPECT_EQ(h.eval("ＨＴＴＰでダウンロード（「" + c.url + "」）"), u"") << c.url;
    h.run("「" + c.url + "」を「" + folder.file("got.bin") + "」へダウンロード");
    EXPECT_EQ(h.errorNumbers(), (std::vector<int>{c.number, c.number})) << c.url;
    ASSERT_EQ(h.ui.errors.size(), 2u) << c.url;
    for (const auto& error : h.ui.errors) {
      EXPECT_TRUE(startsWith(error.text, fromUtf8(c.message)))
          << c.url << ": " << toUtf8(error.text);
      // Each message must contain the URL it was about, and must not contain the text カッコ.
      EXPECT_NE(error.text.find(fromUtf8(c.url)), Text::npos) << toUtf8(error.text);
      EXPECT_EQ(error.text.find(u"カッコ"), Text::npos) << toUtf8(error.text);
    }
    // None of the failed downloads may leave a file or a temporary file in the folder.
    EXPECT_EQ(entriesIn(folder.path), 0u) << c.url;
  }
}

// A body that trickles in is given up after the slow seconds in a row, and any transfer
// at the total deadline; the file it was to replace stays as it was, and no temporary
// file is left.
TEST_F(NetworkTest, TricklingAndEndlessBodiesEndAtTheirBounds) {
  // Declares a one-billion-byte body, so the client can finish only through its own limits.
  LoopbackServer server([](const Exchange& e, int connection, std::atomic<bool>& stop) {
    if (!sendAll(connection,
                 "HTTP/1.1 200 OK\r\nConnection: close\r\n"
                 "Content-Length: 1000000000\r\n\r\n"))
      return;
    // A trickle of a byte every 300 ms, or an endless body of 64 KiB every 10 ms.
    const bool trickle = e.target == "/trickle";
    const std::string piece = trickle ? "x" : std::string(65536, 'x');
    // Stops when the server shuts down or when a send fails because the client has given up.
    while (!stop && sendAll(connection, piece))
      std::this_thread::sleep_for(std::chrono::milliseconds(trickle ? 300 : 10));
  });
  TempFolder folder;
  const std::string target = folder.file("got.bin");
  // The existing content must survive each failed download.
  writeFile(target, "old");
  const struct {
    const char* path;
    std::vector<std::pair<const char*, const char*>> settings;
    const char* message;
  } cases[] = {
      {"/trickle",
       {{"ORVANTA_HTTP_MIN_RATE", "100"}, {"ORVANTA_HTTP_SLOW_SECONDS", "2"}},
       "転送が遅すぎるため、止めました。"},
      {"/endless",
       {{"ORVANTA_HTTP_DEADLINE", "2"}, {"ORVANTA_HTTP_MIN_RATE", "0"}},
       "転送が制限時間を過ぎたため、止めました。"},
  };
  for (const auto& c : cases) {
    // The settings apply to this iteration only and are unset when it ends.
    Settings settings(c.settings);
    ScriptHarness h;
    const auto started = std::chrono::steady_clock::now();
    h.run("「" + server.url(c.path) + "」を「" + target + "」へダウンロード");
    // Twenty seconds is far above the configured 2-second bounds, so a run that ignores them fails
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.path;
    EXPECT_EQ(h.errorNumbers(), std::vector<int>{999}) << c.path;
    ASSERT_EQ(h.ui.errors.size(), 1u);
    EXPECT_TRUE(startsWith(h.ui.errors[0].text, fromUtf8(c.message)))
        << toUtf8(h.ui.errors[0].text);
    EXPECT_EQ(readFile(target), "old") << c.path;
    // Only the original target remains; any temporary file has been removed.
    EXPECT_EQ(entriesIn(folder.path), 1u) << c.path;
  }
}

// A download goes to a private temporary file beside the target as it comes, never into
// memory; the function, which must return the body, stops at its memory bound.
TEST_F(NetworkTest, DownloadsStreamToDiskAndTheFunctionHasAMemoryBound) {
  TempFolder folder;
  std::atomic<bool> sawTemporaryFile{false};
  // The header announces twice the 8 MiB body, so the client keeps waiting while the server looks
  // at the folder between the halves.
  const std::string body(8 << 20, 'b');
  LoopbackServer server([&](const Exchange&, int connection, std::atomic<bool>&) {
    sendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(body.size() * 2) + "\r\n\r\n" + body);
    // Half the body has been sent: it must be on disk already, in a private file.
    for (int i = 0; i < 400 && !sawTemporaryFile; ++i) {
      // Looks up to 400 times, 5 ms apart, for a non-empty file whose name starts with ".orvanta-"
      // and whose mode is exactly owner read and write.
      for (auto& e : std::filesystem::directory_iterator(folder.path)) {
        const std::string name = e.path().filename().string();
        const auto mode = std::filesystem::status(e.path()).permissions();
        if (name.rfind(".orvanta-", 0) == 0 && e.file_size() > 0 &&
            (mode & std::filesystem::perms::all) ==
                (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write))
          sawTemporaryFile = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sendAll(connection, body);
  });
  ScriptHarness h;
  h.run("「" + server.url("/big") + "」を「" + folder.file("big.bin") + "」へダウンロード");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_TRUE(sawTemporaryFile);
  // The full 16 MiB reach the target, and only that one entry remains.
  EXPECT_EQ(std::filesystem::file_size(folder.file("big.bin")), body.size() * 2);
  EXPECT_EQ(entriesIn(folder.path), 1u);

  // With a 1,000,000-byte bound, the function's 16 MiB body is refused with error 999 and an empty
  // result.
  Settings settings(std::vector<std::pair<const char*, const char*>>{{"ORVANTA_HTTP_MAX_BODY", "1000000"}});
  ScriptHarness f;
  EXPECT_EQ(f.eval("ＨＴＴＰでダウンロード（「" + server.url("/big") + "」）"), u"");
  EXPECT_EQ(f.errorNumbers(), std::vector<int>{999});
  ASSERT_EQ(f.ui.errors.size(), 1u);
  EXPECT_TRUE(startsWith(f.ui.errors[0].text, u"受け取るデータが大きすぎるため、止めました。"));
}

// ---- posting ----

TEST_F(NetworkTest, PostSendsTheFormToTheAddressAsWritten) {
  // Echoes the method, target and body, so the test can see exactly what was sent.
  LoopbackServer server(
      [](const Exchange& e) { return response(e.method + "|" + e.target + "|" + e.body); });
  ScriptHarness h;
  // The port is kept, and an address inside the query is not cut out.
  const std::string address = server.url("/echo?next=http://example.com/");
  // Commas in the form separate cells, which are joined with "&". The escapes %83%41 are sent as
  // written.
  EXPECT_EQ(h.eval("ＨＴＴＰでダウンロード（「" + address +
                   "」を「SJIS」で「name=" + "%83%41,b=x+y」として）"),
            u"POST|/echo?next=http://example.com/|name=%83%41&b=x+y");
  ASSERT_EQ(server.exchanges().size(), 1u);
  const std::string headers = server.exchanges()[0].headers;
  EXPECT_NE(headers.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_NE(headers.find("User-Agent: orvanta_unit_tests"), std::string::npos);
  EXPECT_TRUE(h.ui.errors.empty());

  // An address without a path is refused before anything is sent.
  const std::string noPath = server.url("");
  EXPECT_EQ(h.eval("ＨＴＴＰでダウンロード（「" + noPath + "」、、「a=1」）"), u"");
  ASSERT_EQ(h.errorFirstLines().size(), 1u);
  EXPECT_EQ(h.errorFirstLines()[0], u"アドレスの指定が正しくありません。");
  // The exchange count is unchanged, so the refused post never reached the server.
  EXPECT_EQ(server.exchanges().size(), 1u);
}

TEST(FormBody, CellsAreUnescapedAndJoined) {
  // Cells are joined with "&", and {**} becomes a literal comma inside a value.
  EXPECT_EQ(FormBody(u"a=1,b=x{**}y"), "a=1&b=x,y");
  // Non-ASCII text is sent in code page 932; ア becomes 0x83 0x41.
  EXPECT_EQ(FormBody(u"k=ア"), "k=\x83\x41");
}

// ---- downloading to files ----

TEST_F(NetworkTest, DownloadWritesTheBytesOrLeavesTheFileAlone) {
  // NUL, high bytes and CR LF check that the file receives the bytes unchanged, with no decoding
  // or line-ending conversion.
  const std::string bytes = "\x00\x01\x80\xFF\r\n"s + std::string(5000, 'z');
  LoopbackServer server([&](const Exchange& e) {
    if (e.target == "/file") return response(bytes);
    if (e.target == "/empty") return response("");
    if (e.target == "/missing") return response("gone", "", "404 Not Found");
    // Any other path, such as "/broken", promises 9000 bytes but sends four.
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 9000\r\n\r\nhalf"s;
  });
  TempFolder folder;
  const std::string target = folder.file("got.bin");
  writeFile(target, "old content");

  struct Case {
    const char* path;
    std::string expectedFile;
    std::vector<int> errors;
  };
  // The cases run in order against the same file. The empty body leaves the old content in place,
  // and only "/file" replaces it.
  const Case cases[] = {
      {"/missing", "old content", {703}},
      {"/broken", "old content", {999}},
      {"/empty", "old content", {}},
      {"/file", bytes, {}},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    h.run("「" + server.url(c.path) + "」を「" + target + "」へダウンロード");
    EXPECT_EQ(readFile(target), c.expectedFile) << c.path;
    EXPECT_EQ(h.errorNumbers(), c.errors) << c.path;
    EXPECT_EQ(entriesIn(folder.path), 1u) << c.path;  // no temporary file left behind
  }

  ScriptHarness h;
  // A failed download to a path that did not exist creates nothing there.
  h.run("「" + server.url("/missing") + "」を「" + folder.file("new.bin") + "」へダウンロード");
  EXPECT_FALSE(std::filesystem::exists(folder.file("new.bin")));
}

TEST_F(NetworkTest, DownloadIntoAnUnwritablePlaceLeavesNothing) {
  LoopbackServer server([](const Exchange&) { return response("content"); });
  TempFolder folder;
  writeFile(folder.file("plain"), "x");
  std::filesystem::create_directory(folder.path / "locked");
  std::filesystem::permissions(folder.path / "locked", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
  // The destinations are a missing folder, a regular file used as a folder, and, for users other
  // than the superuser, a read-only folder. Each gives error 203.
  std::vector<std::string> destinations = {folder.file("absent/got.txt"),
                                           folder.file("plain/got.txt")};
  // The superuser writes into read-only folders all the same.
  if (::geteuid() != 0) destinations.push_back(folder.file("locked/got.txt"));
  for (const std::string& destination : destinations) {
    ScriptHarness h;
    h.run("「" + server.url("/f") + "」を「" + destination + "」へダウンロード");
    EXPECT_EQ(h.errorNumbers(), std::vector<int>{203}) << destination;
    EXPECT_FALSE(std::filesystem::exists(destination)) << destination;
  }
  EXPECT_EQ(entriesIn(folder.path / "locked"), 0u);
  // Only "plain" and "locked" remain in the folder.
  EXPECT_EQ(entriesIn(folder.path), 2u);
}

// ---- restrictions ----

TEST_F(NetworkTest, FileWriteRestrictionGuardsDownloads) {
  LoopbackServer server([](const Exchange&) { return response("content"); });
  TempFolder folder;
  const std::string statement =
      "「" + server.url("/f") + "」を「" + folder.file("got.txt") + "」へダウンロード";

  ScriptHarness refused;
  // Setting "1" refuses the write with error 99 before any request is made.
  refused.engine->readRestrictionSettings = [] {
    return std::pair<Text, Text>(MakeProtectionSetting(u"1"), u"!");
  };
  refused.run(statement);
  EXPECT_EQ(refused.errorNumbers(), std::vector<int>{99});
  EXPECT_FALSE(std::filesystem::exists(folder.file("got.txt")));
  EXPECT_TRUE(server.exchanges().empty());

  ScriptHarness confirmed;
  // Setting "13" asks first. The No answer skips the first statement without an error; the Yes
  // answer lets the second download once.
  confirmed.engine->readRestrictionSettings = [] {
    return std::pair<Text, Text>(MakeProtectionSetting(u"13"), u"!");
  };
  confirmed.ui.boxAnswers = {kNo, kYes};
  confirmed.run(statement + "\n" + statement);
  EXPECT_EQ(readFile(folder.file("got.txt")), "content");
  EXPECT_EQ(server.exchanges().size(), 1u);
  EXPECT_TRUE(confirmed.ui.errors.empty());
}

TEST_F(NetworkTest, RestrictionSwitchSilencesTheFunction) {
  LoopbackServer server([](const Exchange&) { return response("content"); });
  ScriptHarness h;
  // The switch value "0" makes the function return an empty text with no error and no request, so
  // only "." is shown.
  h.engine->readRestrictionSettings = [] { return std::pair<Text, Text>(u"", u"0"); };
  const Text shown =
      h.run("X＝ＨＴＴＰでダウンロード（「" + server.url("/f") + "」）\n「［X］.」を表示");
  EXPECT_EQ(toUtf8(shown), ".\n");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_TRUE(server.exchanges().empty());
}

// ---- waiting: events, progress and stopping ----

// Counts event deliveries; can stop the run from inside one, as an event procedure can.
class PumpingUi : public FakeUi {
 public:
  // Atomic, because the server thread reads the count while the engine increments it.
  std::atomic<int> pumps{0};
  std::atomic<bool> stopOnPump{false};
  Orv* engine = nullptr;
  void processEvents() override {
    ++pumps;
    // Setting the engine's stop flag from inside an event delivery is how this fake ends a run.
    if (stopOnPump && engine) engine->state.stop = true;
  }
};

// Answers only after the engine has delivered events at least once since the request
// came, so the test fails (after a grace period) unless events get through the wait.
std::string answerAfterEvents(PumpingUi& ui, const std::string& reply,
                              const std::function<void()>& onRequest = {}) {
  // Waits up to 1000 × 5 ms, five seconds in all, for the engine to deliver events after the
  // request arrived.
  const int before = ui.pumps;
  if (onRequest) onRequest();
  for (int i = 0; i < 1000 && ui.pumps <= before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return reply;
}

TEST_F(NetworkTest, EventsAndProgressGetThroughWhileWaiting) {
  PumpingUi ui;
  Orv engine(ui);
  OpenLibraries(engine);
  const std::string body(300000, 'p');
  std::atomic<int> pumpsSeenByServer{0};
  LoopbackServer server([&](const Exchange&) {
    std::string reply = answerAfterEvents(ui, response(body));
    pumpsSeenByServer = ui.pumps.load();
    return reply;
  });
  TempFolder folder;
  // The progress procedure shows the percent, bytes received and total on each call. The last call
  // must be 100 of 300000.
  engine.Run(script("処理状況は　進み\n"
                    "「" +
                    server.url("/big") + "」を「" + folder.file("big.txt") +
                    "」へダウンロード\n"
                    "手順は　進み（P、N、T）\n"
                    "「［P］,［N］,［T］」を表示\n"
                    "終わり\n"),
             0, u"test.orv", 0);
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(readFile(folder.file("big.txt")), body);
  // At least two deliveries: one before the request came, and at least one during the wait for the
  // answer.
  EXPECT_GE(pumpsSeenByServer.load(), 2);  // once before the run, then during the wait
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(toUtf8(ui.messages.back().text), "100,300000,300000");
  int last = -1;
  // stoi reads only the leading percent, which must rise strictly from one message to the next.
  for (const auto& m : ui.messages) {
    const int percent = std::stoi(toUtf8(m.text));
    EXPECT_GT(percent, last);
    last = percent;
  }
}

// The server sets stopOnPump when the request arrives, so the next event delivery stops the run.
// No file, no error and no later display may follow.
TEST_F(NetworkTest, StoppingTheRunAbandonsTheTransfer) {
  PumpingUi ui;
  Orv engine(ui);
  OpenLibraries(engine);
  ui.engine = &engine;
  LoopbackServer server([&](const Exchange&) {
    return answerAfterEvents(ui, response("late"), [&] { ui.stopOnPump = true; });
  });
  TempFolder folder;
  engine.Run(script("「" + server.url("/slow") + "」を「" + folder.file("late.txt") +
                    "」へダウンロード\n「after」を表示\n"),
             0, u"test.orv", 0);
  EXPECT_FALSE(std::filesystem::exists(folder.file("late.txt")));
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_TRUE(ui.messages.empty());
}

// ---- FTP requests go to the FTP plug-in object ----

class PluginUi : public FakeUi {
 public:
  std::vector<std::string> calls;
  bool runPluginCommand(TextView name, TextView command, TextView args) override {
    if (name != u"FTP") return false;  // the only plug-in object this front end has
    calls.push_back(toUtf8(name) + "|" + toUtf8(command) + "|" + toUtf8(args));
    return true;
  }
};

// Without a plug-in object, an FTP download gives error 701 and an upload gives 702.
TEST(Ftp, RequestsGoToThePluginObjectOrReportItsAbsence) {
  ScriptHarness h;
  h.run(
      "「ftp://example.com/a.txt」を「a.txt」へダウンロード\n"
      "「ftp://example.com/b.txt」をアップロード");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{701, 702}));

  PluginUi ui;
  Orv engine(ui);
  OpenLibraries(engine);
  engine.Run(script("「ftp://example.com/a.txt」をダウンロード\n"
                    "「ftp://example.com/b.txt」をアップロード"),
             0, u"test.orv", 0);
  EXPECT_TRUE(ui.errors.empty());
  // Each request is handed over as object name, command and URL.
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"FTP|ダウンロード|ftp://example.com/a.txt",
                                                "FTP|アップロード|ftp://example.com/b.txt"}));
}

}  // namespace
}  // namespace orv
