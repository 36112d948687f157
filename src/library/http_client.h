// HTTP and HTTPS transfers for the network commands: one request at a time, run on
// libcurl's multi interface so that window events and progress reports get through
// while the script waits for the server.
#pragma once

#include <string>

#include "util/encoding.h"
#include "util/text.h"

namespace orv {

class Orv;

struct HttpRequest {
  std::string url;  // bytes of an http or https URL (no scheme means http)
  bool post = false;
  Bytes body;  // the form body of a POST
};

struct HttpResult {
  enum Outcome {
    kDone,         // a response with a status below 400 was read whole
    kNotOpened,    // no response came (bad address, refused, no such host, TLS failure)
    kStatusError,  // the server answered with a status of 400 or more
    kReadFailed,   // the response began but could not be read to its end
    kStopped,      // the run was stopped while waiting
  };
  Outcome outcome = kNotOpened;
  long status = 0;
  Bytes body;
  std::string contentType;  // the final response's Content-Type header, "" when none
  Text error;               // what went wrong, for the error message
};

// Limits that keep a dead or stalled server from holding a script forever.
struct HttpLimits {
  long connectSeconds = 30;
  long lowSpeedBytes = 1;     // a transfer slower than this ...
  long lowSpeedSeconds = 60;  // ... for this long is given up
  long maxRedirects = 10;
};

// Performs the request. While it waits it delivers window events, reports progress to
// the script's progress procedure when the length is known, and gives up when the run
// is stopped. Redirects are followed (to http and https only); certificates are checked.
HttpResult PerformHttp(Orv& engine, const HttpRequest& request, const HttpLimits& limits = {});

// The URL as bytes curl accepts: the script's text in the Japanese code page, with
// blanks, control bytes and bytes of 0x80 and above escaped as %XX (the byte after a
// high byte too, so that a double-byte character is never split).
std::string UrlBytes(TextView url);

}  // namespace orv
