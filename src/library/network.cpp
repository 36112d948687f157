// Network: HTTP downloads and posts, downloads to files, and the FTP transfers that an
// FTP plug-in object carries out.
#include "library/network.h"

#include <errno.h>
#include <string.h>

#include <optional>

#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/restrictions.h"
#include "core/statement.h"
#include "library/arguments.h"
#include "library/encodings.h"
#include "library/families.h"
#include "library/http_client.h"
#include "util/brackets.h"
#include "util/japanese.h"
#include "util/paths.h"
#include "util/serialize.h"
#include "util/text_files.h"

namespace orv {

namespace {

// The name under which scripts register their FTP plug-in object.
constexpr TextView kFtpObjectName = u"FTP";

// The encoding a charset name stands for; nullopt for a name this system does not know.
// The name may be a longer text that holds it (a whole page, a header value).
std::optional<PageEncoding> encodingNamedIn(TextView lowered) {
  if (contains(lowered, u"euc-jp")) return PageEncoding::EucJp;
  if (contains(lowered, u"iso-2022-jp")) return PageEncoding::Iso2022Jp;
  if (contains(lowered, u"utf-8") || contains(lowered, u"utf8")) return PageEncoding::Utf8;
  for (TextView name : {u"shift_jis", u"shift-jis", u"x-sjis", u"windows-31j", u"cp932", u"ms932"})
    if (contains(lowered, name)) return PageEncoding::Cp932;
  return std::nullopt;
}

bool hasHighByte(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// A lone LF becomes CR LF, the language's line break.
Text withCrLf(TextView text) {
  Text out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  return out;
}

bool isHttpAddress(TextView url) {
  const Text lower = asciiLower(url.substr(0, 6));
  return startsWith(lower, u"http:") || startsWith(lower, u"https:");
}

// The POST address: the scheme, host, port and path as written (no scheme means http).
// The text after the scheme must hold the "/" that starts the path.
std::optional<std::string> postAddress(TextView url) {
  const Text lower = asciiLower(url.substr(0, 8));
  size_t hostStart = 0;
  if (startsWith(lower, u"http://"))
    hostStart = 7;
  else if (startsWith(lower, u"https://"))
    hostStart = 8;
  if (url.find(u'/', hostStart) == TextView::npos) return std::nullopt;
  return UrlBytes(url);
}

// The message of each kind of failure; each carries the URL.
ErrorText failureMessage(HttpResult::Failure failure) {
  switch (failure) {
    case HttpResult::kNameNotResolved:
      return ErrorText::HttpNameNotResolved;
    case HttpResult::kConnectionRefused:
      return ErrorText::HttpConnectionRefused;
    case HttpResult::kNoAnswer:
      return ErrorText::HttpNoAnswer;
    case HttpResult::kTooManyRedirects:
      return ErrorText::HttpTooManyRedirects;
    case HttpResult::kNotHttp:
      return ErrorText::HttpNotHttp;
    case HttpResult::kClosedWithoutReply:
      return ErrorText::HttpClosedWithoutReply;
    case HttpResult::kTlsFailed:
      return ErrorText::HttpTlsFailed;
    case HttpResult::kCutShort:
      return ErrorText::HttpBodyCutShort;
    case HttpResult::kBadLength:
      return ErrorText::HttpBadLength;
    case HttpResult::kTooSlow:
      return ErrorText::HttpTooSlow;
    case HttpResult::kDeadline:
      return ErrorText::HttpDeadline;
    case HttpResult::kTooLarge:
      return ErrorText::HttpBodyTooLarge;
    case HttpResult::kNoFailure:
    case HttpResult::kOther:
      break;
  }
  return ErrorText::HttpFailed;
}

// Reports what went wrong with a transfer; true when the response was read whole.
bool reportTransfer(Orv& engine, const HttpResult& response, const Text& url) {
  switch (response.outcome) {
    case HttpResult::kDone:
      return true;
    case HttpResult::kStatusError:
      ReportError(engine, ErrorCode::DownloadFailed, MsgIcon::Error,
                  url + ErrorDetailText(ErrorDetail::HttpStatus, intText(response.status)));
      return false;
    case HttpResult::kNotOpened:
      if (response.failure == HttpResult::kOther || response.failure == HttpResult::kNoFailure) {
        ReportError(engine, ErrorCode::FileNotFoundUnquoted, MsgIcon::Error, url);
        return false;
      }
      [[fallthrough]];
    case HttpResult::kReadFailed: {
      Text detail = url;
      if (!response.error.empty()) detail += u"（" + response.error + u"）";
      ReportMessage(engine, failureMessage(response.failure), MsgIcon::Error, detail);
      return false;
    }
    case HttpResult::kStopped:
    case HttpResult::kSinkFailed:  // reported by the sink's owner
      return false;
  }
  return false;
}

// Hands an FTP request to the script's FTP plug-in object; `missingError` is reported
// when there is none to take it.
void handToFtpObject(Orv& engine, const StatementRecord& record, const Text& request,
                     ErrorCode missingError) {
  if (!engine.ui.runPluginCommand(kFtpObjectName, record.verb, request))
    ReportError(engine, missingError, MsgIcon::Error, request);
}

// "ＨＴＴＰでダウンロード": URL を, kind で, form data として. With form data the URL is
// posted to, else fetched.
void FunctionHttpDownload(Orv& engine, Text& result, const Text& args) {
  result.clear();
  const TextList a = EvaluatedArguments(engine, args);
  if (!RequireArguments(engine, a, 1) || RestrictedSwitchOn(engine)) return;
  const Text url = trim(ArgText(a, 0));
  const Text kind = trim(ArgText(a, 1));
  const Text form = ArgText(a, 2);

  HttpRequest request;
  if (form.empty()) {
    request.url = UrlBytes(url);
  } else {
    auto address = postAddress(url);
    if (!address) {
      ReportMessage(engine, ErrorText::InvalidAddress, MsgIcon::Error);
      return;
    }
    request.url = std::move(*address);
    request.post = true;
    request.body = FormBody(form);
  }
  const HttpResult response = PerformHttp(engine, request);
  if (!reportTransfer(engine, response, url)) return;
  const PageEncoding encoding =
      kind.empty() ? DetectPageEncoding(response.body, response.contentType) : EncodingOfKind(kind);
  result = DecodePage(response.body, encoding);
}

// "ダウンロード": an http or https URL を is fetched and written to the file へ; any other
// request goes to the FTP object. Either writes a file, so file writes must be allowed.
void CommandDownload(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (record.object.empty()) {
    MissingArgument(engine);
    return;
  }
  if (!Allowed(engine, kFileWrites)) return;
  const Text request = trim(Evaluate(engine, record.object));
  if (!isHttpAddress(request)) {
    handToFtpObject(engine, record, request, ErrorCode::FtpConnectFailed);
    return;
  }
  if (record.target.empty()) {
    MissingArgument(engine);
    return;
  }
  const Text path = Evaluate(engine, record.target);
  HttpRequest get;
  get.url = UrlBytes(request);
  // The body goes straight into a private temporary file beside the target, made when
  // the first bytes come, and takes the target's place only when the whole body came:
  // an empty response writes no file, a failed one leaves the old file as it was.
  std::optional<ReplacingFile> file;
  int writeError = 0;
  get.sink = [&](std::string_view bytes) {
    if (!file) {
      file.emplace(toSystemPath(path));
      if (file->fd() < 0) {
        writeError = file->error();
        return false;
      }
    }
    if (file->write(bytes)) return true;
    writeError = file->error();
    return false;
  };
  const HttpResult response = PerformHttp(engine, get);
  bool writeFailed = response.outcome == HttpResult::kSinkFailed;
  if (response.outcome == HttpResult::kDone && file && !file->commit()) {
    writeFailed = true;
    writeError = file->error() ? file->error() : EIO;
  }
  if (writeFailed) {
    ReportError(engine, ErrorCode::CannotSaveFile, MsgIcon::Error,
                path + u": " + fromUtf8(strerror(writeError)));
    return;
  }
  reportTransfer(engine, response, request);
}

// "アップロード": the FTP request を goes to the FTP object.
void CommandUpload(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (record.object.empty()) {
    MissingArgument(engine);
    return;
  }
  handToFtpObject(engine, record, Evaluate(engine, record.object), ErrorCode::FtpUploadFailed);
}

}  // namespace

PageEncoding EncodingOfKind(TextView kind) {
  const Text key = toUpperCase(toHalfWidth(kind));
  if (key == u"EUC") return PageEncoding::EucJp;
  if (key == u"JIS") return PageEncoding::Iso2022Jp;
  if (key == u"UTF8") return PageEncoding::Utf8;
  if (key == u"BINARY" || key == u"ﾊﾞｲﾅﾘ") return PageEncoding::Binary;
  return PageEncoding::Cp932;  // "SJIS" and any other word
}

PageEncoding DetectPageEncoding(std::string_view body, std::string_view contentType) {
  // The page read through the code page, lower-cased; the declaration is the charset of
  // the content-type meta tag, or the whole text when the page has none.
  const Text page = asciiLower(ByteText(body));
  const Text tag = GroupContent(page, u"<meta http-equiv=\"content-type\" content=", u">");
  std::optional<PageEncoding> named = encodingNamedIn(GroupContent(tag, u"charset=", u"\""));
  // The short form <meta charset="...">.
  if (!named) {
    const size_t at = page.find(u"<meta charset=");
    if (at != Text::npos) named = encodingNamedIn(page.substr(at + 14, 20));
  }
  // A page that calls itself UTF-8 but is not is more likely a page that merely
  // mentions UTF-8.
  if (named == PageEncoding::Utf8 && !isValidUtf8(body)) named.reset();
  if (!named) {
    const size_t at = contentType.find("charset=");
    if (at != std::string_view::npos)
      named = encodingNamedIn(asciiLower(fromUtf8(contentType.substr(at + 8))));
  }
  if (named) return *named;
  return hasHighByte(body) && isValidUtf8(body) ? PageEncoding::Utf8 : PageEncoding::Cp932;
}

Text DecodePage(std::string_view body, PageEncoding encoding) {
  switch (encoding) {
    case PageEncoding::Binary:
      return BytesToList(body);
    case PageEncoding::EucJp:
      return DecodeEucJp(body);
    case PageEncoding::Iso2022Jp:
      return DecodeIso2022Jp(body);
    case PageEncoding::Utf8: {
      constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
      if (body.substr(0, 3) == kByteOrderMark) body.remove_prefix(3);
      return withCrLf(DecodeUtf8(body));
    }
    case PageEncoding::Cp932:
      break;
  }
  return withCrLf(ByteText(body));
}

Bytes FormBody(TextView formData) {
  return ByteTextBytes(join(SplitArrayText(formData), u"&"));
}

void RegisterNetwork(Orv& engine) {
  BindFunctions(engine, {{u"ＨＴＴＰでダウンロード", FunctionHttpDownload}});
  BindCommands(engine, {
                           {u"ダウンロード", CommandDownload},
                           {u"アップロード", CommandUpload},
                       });
}

}  // namespace orv
