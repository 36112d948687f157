// HTTP and HTTPS transfers on libcurl's multi interface.
#include "library/http_client.h"

#define CURL_DISABLE_TYPECHECK 1  // calls go through the lazily loaded library
#include <curl/curl.h>
#include <errno.h>

#include <memory>
#include <mutex>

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

size_t appendBody(char* data, size_t size, size_t count, void* userdata) {
  static_cast<Bytes*>(userdata)->append(data, size * count);
  return size * count;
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
    result.error = u"通信の準備ができません。" + fromUtf8(curlLibrary().error());
    return result;
  }
  initialiseCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(CURL_FN(curl_easy_init)());
  std::unique_ptr<CURLM, MultiDeleter> multi(CURL_FN(curl_multi_init)());
  if (!easy || !multi) {
    result.error = u"通信の準備ができません。";
    return result;
  }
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
  CURL_FN(curl_easy_setopt)(e, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_FAILONERROR, 1L);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_NOSIGNAL, 1L);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_WRITEFUNCTION, appendBody);
  CURL_FN(curl_easy_setopt)(e, CURLOPT_WRITEDATA, &result.body);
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

  // Runs the transfer, delivering events and reporting progress between polls.
  int running = 1;
  size_t reported = static_cast<size_t>(-1);
  CURLMcode multiCode = CURLM_OK;
  bool stopped = false;
  while (running) {
    multiCode = CURL_FN(curl_multi_perform)(multi.get(), &running);
    if (multiCode != CURLM_OK) break;
    curl_off_t length = -1;
    CURL_FN(curl_easy_getinfo)(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && result.body.size() != reported) {
      reported = result.body.size();
      engine.reportProgress(static_cast<double>(reported), static_cast<double>(length));
    }
    if (!running) break;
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

  if (stopped) {
    result.outcome = HttpResult::kStopped;
    result.body.clear();
    return result;
  }
  if (multiCode != CURLM_OK || !finished) {
    result.outcome = HttpResult::kReadFailed;
    result.error = fromUtf8(CURL_FN(curl_multi_strerror)(multiCode));
    result.body.clear();
    return result;
  }
  if (code == CURLE_OK) {
    result.outcome = HttpResult::kDone;
    return result;
  }
  result.body.clear();
  result.error = fromUtf8(errorBuffer[0] ? errorBuffer : CURL_FN(curl_easy_strerror)(code));
  if (code == CURLE_HTTP_RETURNED_ERROR)
    result.outcome = HttpResult::kStatusError;
  else if (result.status == 0 || code == CURLE_TOO_MANY_REDIRECTS)
    result.outcome = HttpResult::kNotOpened;  // nothing answered
  else
    result.outcome = HttpResult::kReadFailed;  // an answer began and broke off
  return result;
}

}  // namespace orv
