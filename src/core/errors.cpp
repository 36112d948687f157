// Reporting script errors.
#include "core/errors.h"

#include "core/engine.h"
#include "core/procedures.h"

namespace orv {

// The error number is recorded before the box is shown, so it is set even when ShowErrorBox shows
// nothing.
int ReportError(Orv& engine, ErrorCode code, MsgIcon icon, TextView replacement, TextView word,
                long line) {
  engine.error.number = ErrorNumber(code);
  return ShowErrorBox(engine, ErrorMessage(code), icon, replacement, word, line);
}

int ReportMessage(Orv& engine, ErrorText text, MsgIcon icon, TextView replacement, TextView word,
                  long line) {
  const ErrorEntry& entry = ErrorTextEntry(text);
  engine.error.number = ErrorNumber(entry.code);
  return ShowErrorBox(engine, entry.message, icon, replacement, word, line);
}

int ReportHostMessage(Orv& engine, TextView message, ErrorCode code, MsgIcon icon,
                      TextView replacement, TextView word, long line) {
  engine.error.number = ErrorNumber(code);
  return ShowErrorBox(engine, message, icon, replacement, word, line);
}

int ShowErrorBox(Orv& engine, TextView messageTemplate, MsgIcon icon, TextView replacement,
                 TextView word, long line) {
  // Once a Cancel has stopped the engine, later reports return 0 and record nothing.
  if (engine.status == kStoppedFromErrorBox) return 0;
  ErrorRecord& rec = engine.error;
  // "\n" becomes CRLF, "%1" the replacement, and "%d" the latest platform error text.
  Text message = replaceAll(messageTemplate, u"\\n", kCrLf);
  message = replaceAll(message, u"%1", replacement);
  message = replaceAll(message, u"%d", engine.platformError);
  rec.message = message;

  // Outside packaged mode a location is appended, e.g. "［main.txt 5行目 エラー番号12］". With kCurrentLine
  // the 1-based current line and current file are used; an explicit line has no file name.
  if (engine.runMode != kPackaged) {
    Text fileName;
    if (line == kCurrentLine) {
      rec.line = engine.state.currentLine + 1;
      fileName = currentFileName(engine);
      rec.fileName = fileName;
    } else {
      rec.line = line;
      rec.fileName.clear();
    }
    message += kCrLf;
    message += u"［";
    if (!fileName.empty()) message += fileName + u" ";
    message += intText(rec.line) + u"行目 エラー番号" + intText(rec.number) + u"］";
  }

  // A run already stopping still records the message but shows nothing.
  if (engine.status == kRunning && engine.state.stop) return 0;

  MsgButtons buttons = MsgButtons::Ok;
  switch (rec.mode) {
    case ErrorRecord::kShowBox:
      rec.word = word.empty() ? Text(replacement) : Text(word);
      buttons = MsgButtons::OkCancel;
      break;
    // The mode is switched to kInProcedure while the handler runs, so an error inside it falls to
    // the default case rather than calling the handler again. With no handler name, nothing is
    // called.
    case ErrorRecord::kCallProcedure:
      rec.mode = ErrorRecord::kInProcedure;
      if (!rec.handlerName.empty()) CallProcedure(engine, rec.handlerName, {}, true, nullptr);
      rec.mode = ErrorRecord::kCallProcedure;
      return 0;
    default:
      break;
  }

  int result;
  // The digits at the start of the host's answer give the result, e.g. "2x" gives 2; an empty
  // answer gives 0.
  if (engine.runMode == kDebugHost && engine.advancedErrorMessages) {
    engine.raiseNotifyHost(message, u"エラー");
    Text answer = engine.raiseQueryHost(u"エラー");
    result = 0;
    for (char16_t c : answer) {
      if (c < u'0' || c > u'9') break;
      result = result * 10 + (c - u'0');
    }
  } else {
    ++engine.errorsReported;
    result = engine.ui.errorBox(message, engine.title, buttons, icon);
  }
  // The status is set after DoStop, and it blocks any further boxes.
  if (result == kCancel) {
    engine.DoStop();
    engine.status = kStoppedFromErrorBox;
  }
  return result;
}

void ReportOutOfMemory(Orv& engine) {
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
              ErrorDetailText(ErrorDetail::OutOfMemory));
}

// "表示" shows OK/Cancel boxes, and "続ける" shows boxes without Cancel. "無視" selects procedure mode
// and keeps the previous handler name. Any other text becomes the handler procedure's name.
void SetErrorMode(Orv& engine, TextView value) {
  ErrorRecord& rec = engine.error;
  if (value == u"表示") {
    rec.mode = ErrorRecord::kShowBox;
  } else if (value == u"続ける") {
    rec.mode = ErrorRecord::kOkOnly;
  } else if (value == u"無視") {
    rec.mode = ErrorRecord::kCallProcedure;
  } else {
    rec.handlerName = Text(value);
    rec.mode = ErrorRecord::kCallProcedure;
  }
}

}  // namespace orv
