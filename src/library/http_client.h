// HTTP and HTTPS transfers for the network commands: one request at a time, run on
// libcurl's multi interface so that window events and progress reports get through
// while the script waits for the server.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/encoding.h"
#include "util/text.h"

namespace orv {

class Orv;

// Where the body of a response goes as it arrives: false stops the transfer (a write
// that failed). Without one, the body is kept in memory, up to HttpLimits::maxBodyBytes.
using HttpBodySink = std::function<bool(std::string_view bytes)>;

struct HttpRequest {
  std::string url;  // bytes of an http or https URL (no scheme means http)
  bool post = false;
  Bytes body;  // the form body of a POST
  HttpBodySink sink;
};

struct HttpResult {
  enum Outcome {
    kDone,         // a response with a status below 400 was read whole
    kNotOpened,    // no response came (bad address, refused, no such host, TLS failure)
    kStatusError,  // the server answered with a status of 400 or more
    kReadFailed,   // the response began but could not be read to its end
    kStopped,      // the run was stopped while waiting
    kSinkFailed,   // the sink refused the bytes (its own error tells why)
  };
  // What went wrong, finer than the outcome, for a message of its own.
  enum Failure {
    kNoFailure,
    kNameNotResolved,
    kConnectionRefused,
    kNoAnswer,          // no connection or no reply within the connect time
    kTooManyRedirects,  // a redirect loop among them
    kNotHttp,           // a reply that is no HTTP
    kClosedWithoutReply,
    kTlsFailed,
    kCutShort,   // fewer bytes than the declared length, or a broken chunk
    kBadLength,  // a Content-Length that is no number, overflows or disagrees
    kTooSlow,    // below the low-speed bound for too many whole seconds
    kDeadline,   // past the total deadline
    kTooLarge,   // more than the memory bound of a body kept in memory
    kOther,
  };
  Outcome outcome = kNotOpened;
  Failure failure = kNoFailure;
  long status = 0;
  Bytes body;               // when the request has no sink
  uint64_t received = 0;    // bytes of the final response's body
  std::string contentType;  // the final response's Content-Type header, "" when none
  Text error;               // what went wrong, for the error message
};

// Limits that keep a dead, stalled or endless server from holding a script forever.
// FromEnvironment() reads the user's settings: ORVANTA_HTTP_DEADLINE (seconds for the
// whole transfer), ORVANTA_HTTP_MIN_RATE and ORVANTA_HTTP_SLOW_SECONDS (a transfer that
// receives fewer than MIN_RATE bytes in each of SLOW_SECONDS whole seconds in a row is
// given up) and ORVANTA_HTTP_MAX_BODY (bytes a body kept in memory may have).
struct HttpLimits {
  long connectSeconds = 30;
  long deadlineSeconds = 3600;
  long lowSpeedBytes = 1024;  // a second that brings fewer bytes than this is slow ...
  long lowSpeedSeconds = 60;  // ... and this many slow seconds in a row end the transfer
  long maxRedirects = 10;
  uint64_t maxBodyBytes = uint64_t{64} << 20;
  static HttpLimits FromEnvironment();
};

// Performs the request. While it waits it delivers window events, reports progress to
// the script's progress procedure when the length is known, and gives up when the run
// is stopped. Redirects are followed (to http and https only); certificates are checked.
HttpResult PerformHttp(Orv& engine, const HttpRequest& request,
                       const HttpLimits& limits = HttpLimits::FromEnvironment());

// The URL as bytes curl accepts: the script's text in the Japanese code page, with
// blanks, control bytes and bytes of 0x80 and above escaped as %XX (the byte after a
// high byte too, so that a double-byte character is never split).
std::string UrlBytes(TextView url);

}  // namespace orv
