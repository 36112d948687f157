// HTTP and HTTPS transfers on libcurl's multi interface.
#include "library/http_client.h"

#define CURL_DISABLE_TYPECHECK 1  // calls go through the lazily loaded library
#include <curl/curl.h>
#include <errno.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "core/engine.h"
#include "library/encodings.h"
#include "util/lazy_library.h"

namespace orv {

namespace {

LazyLibrary& curlLibrary() {
  static LazyLibrary library("libcurl", {"libcurl.so.4"});
  return library;
}
#define CURL_FN(function) ORV_LAZY(curlLibrary(), function)

// How long one wait for the socket lasts before events are delivered again.
constexpr int kPollMilliseconds = 50;

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { CURL_FN(curl_global_init)(CURL_GLOBAL_DEFAULT); });
}

// The user agent is the program's own file name without its extension, so a packaged
// program introduces itself under its own name.
std::string userAgent() {
  std::string name = program_invocation_short_name;
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? std::string("orvalis") : name;
}

// What one transfer keeps while it runs: where the body goes, how much came, and what
// the final response's headers declared.
struct Transfer {
  const HttpRequest* request = nullptr;
  HttpResult* result = nullptr;
  uint64_t maxBodyBytes = 0;
  bool sinkFailed = false;
  bool tooLarge = false;
  // The headers of the response being read (a redirect starts a new one).
  std::optional<uint64_t> declaredLength;
  bool badLength = false;
  bool chunked = false;
};

// Bytes of the body as they come: into the request's sink, or into memory up to the
// bound. Returning less than was given stops the transfer.
size_t receiveBody(char* data, size_t size, size_t count, void* userdata) {
  auto* transfer = static_cast<Transfer*>(userdata);
  const size_t bytes = size * count;
  HttpResult& result = *transfer->result;
  if (transfer->request->sink) {
    if (!transfer->request->sink(std::string_view(data, bytes))) {
      transfer->sinkFailed = true;
      return 0;
    }
  } else {
    if (result.body.size() + bytes > transfer->maxBodyBytes) {
      transfer->tooLarge = true;
      return 0;
    }
    result.body.append(data, bytes);
  }
  result.received += bytes;
  return bytes;
}

// A Content-Length value: digits only (blanks around them aside), no overflow.
std::optional<uint64_t> parseLength(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' ||
                            value.back() == '\n'))
    value.remove_suffix(1);
  if (value.empty() || value.size() > 19) return std::nullopt;
  uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

// Each header line of each response: a status line starts a new response; the length
// and the transfer coding of the final one are kept to check the body against.
size_t receiveHeader(char* data, size_t size, size_t count, void* userdata) {
  auto* transfer = static_cast<Transfer*>(userdata);
  const std::string_view line(data, size * count);
  auto startsWithName = [&](std::string_view name) {
    if (line.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return true;
  };
  if (line.substr(0, 5) == "HTTP/") {
    transfer->declaredLength.reset();
    transfer->badLength = false;
    transfer->chunked = false;
  } else if (startsWithName("content-length:")) {
    const auto length = parseLength(line.substr(15));
    if (!length || (transfer->declaredLength && *transfer->declaredLength != *length))
      transfer->badLength = true;
    else
      transfer->declaredLength = length;
  } else if (startsWithName("transfer-encoding:")) {
    std::string value(line.substr(18));
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value.find("chunked") != std::string::npos) transfer->chunked = true;
  }
  return size * count;
}

// The finer kind of a failure libcurl reports.
HttpResult::Failure failureOf(CURLcode code, long status) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpResult::kNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return HttpResult::kConnectionRefused;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpResult::kNoAnswer;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpResult::kTooManyRedirects;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpResult::kNotHttp;
    case CURLE_GOT_NOTHING:
      return HttpResult::kClosedWithoutReply;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
      return HttpResult::kTlsFailed;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
      return status == 0 ? HttpResult::kClosedWithoutReply : HttpResult::kCutShort;
    case CURLE_BAD_CONTENT_ENCODING:
      return HttpResult::kNotHttp;
    default:
      return HttpResult::kOther;
  }
}

// A whole number from the environment, or `fallback` when it is unset or no number.
long long settingOr(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  return (*end || errno || value < 0) ? fallback : value;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { CURL_FN(curl_easy_cleanup)(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { CURL_FN(curl_multi_cleanup)(multi); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { CURL_FN(curl_slist_free_all)(list); }
};

}  // namespace

HttpLimits HttpLimits::FromEnvironment() {
  HttpLimits limits;
  limits.deadlineSeconds = settingOr("ORVANTA_HTTP_DEADLINE", limits.deadlineSeconds);
  limits.lowSpeedBytes = settingOr("ORVANTA_HTTP_MIN_RATE", limits.lowSpeedBytes);
  limits.lowSpeedSeconds = settingOr("ORVANTA_HTTP_SLOW_SECONDS", limits.lowSpeedSeconds);
  limits.maxBodyBytes = static_cast<uint64_t>(
      settingOr("ORVANTA_HTTP_MAX_BODY", static_cast<long long>(limits.maxBodyBytes)));
  return limits;
}

std::string UrlBytes(TextView url) {
  static const char digits[] = "0123456789ABCDEF";
  const Bytes bytes = ByteTextBytes(url);
  std::string out;
  out.reserve(bytes.size());
  auto escape = [&](unsigned char b) {
    out += '%';
    out += digits[b >> 4];
    out += digits[b & 15];
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x80) {
      escape(b);
      if (i + 1 < bytes.size()) escape(static_cast<unsigned char>(bytes[++i]));
    } else if (b <= 0x20 || b == 0x7F) {
      escape(b);
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

HttpResult PerformHttp(Orv& engine, const HttpRequest& request, const HttpLimits& limits) {
  HttpResult result;
  if (!curlLibrary().load()) {
    result.failure = HttpResult::kOther;
    result.error = u"通信の準備ができません。" + fromUtf8(curlLibrary().error());
    return result;
  }
  initialiseCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(CURL_FN(curl_easy_init)());
  std::unique_ptr<CURLM, MultiDeleter> multi(CURL_FN(curl_multi_init)());
  if (!easy || !multi) {
    result.failure = HttpResult::kOther;
    result.error = u"通信の準備ができません。";
    return result;
  }
  Transfer transfer;
  transfer.request = &request;
  transfer.result = &result;
  transfer.maxBodyBytes = limits.maxBodyBytes;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  CURL_FN(curl_easy_setopt)(e, CURLOPT_URL, request.url.c_str());
  CURL_FN(curl_easy_setopt)(e, CURLOPT_ERRORBUFFER, errorBuffer);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_USERAGENT, userAgent().c_str());
  CURL_FN(curl_easy_setopt)(e, CURLOPT_DEFAULT_PROTOCOL, "http");
  CURL_FN(curl_easy_setopt)(e, CURLOPT_PROTOCOLS_STR, "http,https");
  CURL_FN(curl_easy_setopt)(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  CURL_FN(curl_easy_setopt)(e, CURLOPT_FOLLOWLOCATION, 1L);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_MAXREDIRS, limits.maxRedirects);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_SSL_VERIFYPEER, 1L);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_SSL_VERIFYHOST, 2L);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_FAILONERROR, 1L);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_NOSIGNAL, 1L);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_WRITEFUNCTION, receiveBody);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_WRITEDATA, &transfer);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_HEADERFUNCTION, receiveHeader);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_HEADERDATA, &transfer);
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  if (request.post) {
    headers.reset(
        CURL_FN(curl_slist_append)(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    CURL_FN(curl_easy_setopt)(e, CURLOPT_HTTPHEADER, headers.get());
    CURL_FN(curl_easy_setopt)(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    CURL_FN(curl_easy_setopt)
    (e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    CURL_FN(curl_easy_setopt)(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  }
  CURL_FN(curl_multi_add_handle)(multi.get(), e);

  // Runs the transfer, delivering events and reporting progress between polls. The
  // deadline and the low-speed bound are kept here, where a second is a second of the
  // clock: each whole second that brings fewer bytes than the bound counts, and a second
  // that brings enough starts the count again.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  Clock::time_point secondStarted = started;
  uint64_t atSecondStart = 0;
  long slowSeconds = 0;
  int running = 1;
  uint64_t reported = static_cast<uint64_t>(-1);
  CURLMcode multiCode = CURLM_OK;
  bool stopped = false;
  while (running) {
    multiCode = CURL_FN(curl_multi_perform)(multi.get(), &running);
    if (multiCode != CURLM_OK) break;
    curl_off_t length = -1;
    CURL_FN(curl_easy_getinfo)(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && result.received != reported) {
      reported = result.received;
      engine.reportProgress(static_cast<double>(reported), static_cast<double>(length));
    }
    if (!running) break;
    const Clock::time_point now = Clock::now();
    if (limits.deadlineSeconds > 0 &&
        now - started >= std::chrono::seconds(limits.deadlineSeconds)) {
      result.failure = HttpResult::kDeadline;
      break;
    }
    while (now - secondStarted >= std::chrono::seconds(1)) {
      const uint64_t got = result.received - atSecondStart;
      atSecondStart = result.received;
      secondStarted += std::chrono::seconds(1);
      slowSeconds = got < static_cast<uint64_t>(limits.lowSpeedBytes) ? slowSeconds + 1 : 0;
    }
    if (limits.lowSpeedSeconds > 0 && slowSeconds >= limits.lowSpeedSeconds) {
      result.failure = HttpResult::kTooSlow;
      break;
    }
    multiCode = CURL_FN(curl_multi_poll)(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
    if (multiCode != CURLM_OK) break;
    engine.deliverEvents();
    if (engine.state.stop) {
      stopped = true;
      break;
    }
  }

  CURLcode code = CURLE_OK;
  bool finished = false;
  int queued = 0;
  while (CURLMsg* message = CURL_FN(curl_multi_info_read)(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
      code = message->data.result;
      finished = true;
    }
  }
  CURL_FN(curl_easy_getinfo)(e, CURLINFO_RESPONSE_CODE, &result.status);
  const char* contentType = nullptr;
  if (CURL_FN(curl_easy_getinfo)(e, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
    result.contentType = contentType;
  CURL_FN(curl_multi_remove_handle)(multi.get(), e);

  auto fail = [&](HttpResult::Outcome outcome, HttpResult::Failure failure) {
    result.outcome = outcome;
    if (result.failure == HttpResult::kNoFailure) result.failure = failure;
    result.body.clear();
    return result;
  };
  if (stopped) return fail(HttpResult::kStopped, HttpResult::kNoFailure);
  if (result.failure == HttpResult::kDeadline || result.failure == HttpResult::kTooSlow) {
    result.error = fromUtf8(std::to_string(result.received) + " bytes");
    if (result.status == 0) result.failure = HttpResult::kNoAnswer;  // nothing answered
    return fail(result.status == 0 ? HttpResult::kNotOpened : HttpResult::kReadFailed,
                result.failure);
  }
  if (multiCode != CURLM_OK || !finished) {
    result.error = fromUtf8(CURL_FN(curl_multi_strerror)(multiCode));
    return fail(HttpResult::kReadFailed, HttpResult::kOther);
  }
  if (transfer.sinkFailed) return fail(HttpResult::kSinkFailed, HttpResult::kNoFailure);
  if (transfer.tooLarge) {
    result.error = fromUtf8(std::to_string(limits.maxBodyBytes) + " bytes");
    return fail(HttpResult::kReadFailed, HttpResult::kTooLarge);
  }
  if (code == CURLE_OK) {
    // libcurl takes a length it cannot read for no length at all, and a connection that
    // closes early for the end of a body of unknown length: both are checked here.
    if (transfer.badLength && !transfer.chunked)
      return fail(HttpResult::kReadFailed, HttpResult::kBadLength);
    if (transfer.declaredLength && !transfer.chunked && result.status != 204 &&
        result.status != 304 && result.received < *transfer.declaredLength) {
      result.error = fromUtf8(std::to_string(result.received) + " / " +
                              std::to_string(*transfer.declaredLength) + " bytes");
      return fail(HttpResult::kReadFailed, HttpResult::kCutShort);
    }
    result.outcome = HttpResult::kDone;
    return result;
  }
  if (code == CURLE_HTTP_RETURNED_ERROR)
    return fail(HttpResult::kStatusError, HttpResult::kNoFailure);
  if (transfer.badLength) return fail(HttpResult::kReadFailed, HttpResult::kBadLength);
  const HttpResult::Failure failure = failureOf(code, result.status);
  // A failure of a known kind has a message of its own; only for the others does
  // libcurl's description say more.
  if (failure == HttpResult::kOther)
    result.error = fromUtf8(errorBuffer[0] ? errorBuffer : CURL_FN(curl_easy_strerror)(code));
  else if (failure == HttpResult::kCutShort)
    result.error = fromUtf8(std::to_string(result.received) + " bytes");
  // Nothing answered, or a redirect went round: the address could not be opened. An
  // answer that began and broke off is a failed read.
  if (result.status == 0 || code == CURLE_TOO_MANY_REDIRECTS)
    return fail(HttpResult::kNotOpened, failure);
  return fail(HttpResult::kReadFailed,
              failure == HttpResult::kNoAnswer ? HttpResult::kCutShort : failure);
}

}  // namespace orv
