// The system-property table, the handlers of the properties that need no window, and
// the functions that read those properties back.
#include <unistd.h>

#include <cmath>

#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/variables.h"
#include "library/drawing.h"
#include "library/families.h"
#include "library/media_settings.h"
#include "library/settings.h"
#include "library/objects.h"
#include "library/tables.h"
#include "util/numbers.h"
#include "util/paths.h"

namespace orv {
namespace {

void propertyTitle(Orv& engine, StatementRecord& record) {
  engine.title = Evaluate(engine, record.object);
  engine.ui.setApplicationTitle(engine.title);
}

// The error mode takes its value as written: a procedure name is not called to get it.
void propertyErrorMode(Orv& engine, StatementRecord& record) {
  SetErrorMode(engine, record.object);
}

void propertyProgress(Orv& engine, StatementRecord& record) {
  engine.progressProcedure = record.object;
  engine.lastProgressPercent = -1;
}

void propertyWorkingFolder(Orv& engine, StatementRecord& record) {
  Text path = Evaluate(engine, record.object);
  if (path.empty() || ::chdir(toSystemPath(path).c_str()) != 0)
    ReportError(engine, ErrorCode::FileNotFound, MsgIcon::Error, path);
}

int wholeNumber(Orv& engine, const Text& raw) {
  double n = ToNumberOfValue(engine, raw);
  if (!std::isfinite(n) || std::fabs(n) > 2e9) return 0;
  return static_cast<int>(std::lround(n));
}

void propertyInstrument(Orv& engine, StatementRecord& record) {
  mediaSettings(engine).instrument = wholeNumber(engine, record.object);
}

void propertyTempo(Orv& engine, StatementRecord& record) {
  mediaSettings(engine).tempo = wholeNumber(engine, record.object);
}

void propertyJpegProgressive(Orv& engine, StatementRecord& record) {
  mediaSettings(engine).jpegProgressive = Evaluate(engine, record.object) == u"1";
}

// The quality is stored even when it is out of range; the report only warns.
void propertyJpegQuality(Orv& engine, StatementRecord& record) {
  Text value = Evaluate(engine, record.object);
  mediaSettings(engine).jpegQuality = wholeNumber(engine, value);
  if (mediaSettings(engine).jpegQuality < 0 || mediaSettings(engine).jpegQuality > 100)
    ReportError(engine, ErrorCode::InvalidNumber, MsgIcon::Information, value);
}

// Only a program run from an editor may change its start-up text.
void propertyStartupText(Orv& engine, StatementRecord& record) {
  if (engine.runMode == kDebugHost) engine.startupText = Evaluate(engine, record.object);
}

// The INI file that "設定" reads and writes.
void propertySettingsFile(Orv& engine, StatementRecord& record) {
  SettingsFile(engine) = Evaluate(engine, record.object);
}

// The functions that read back what the properties above keep.
void FunctionTitle(Orv& engine, Text& result, const Text&) {
  result = engine.title;
}

// "コマンドライン" and "起動時設定": the start-up text.
void FunctionStartupText(Orv& engine, Text& result, const Text&) {
  result = engine.startupText;
}

const PropertyRow kPropertyRows[] = {
    {u"色,いろ", PropertyPenColour},
    {u"形,かたち", PropertyTurtleShape},
    {u"背景,はいけい", PropertyBackground},
    {u"タイトル", propertyTitle},
    {u"位置,いち", PropertyTurtlePosition},
    {u"場所,ばしょ", PropertySurface},
    {u"向き,むき", PropertyHeading},
    {u"太さ,ふとさ", PropertyPenWidth},
    {u"エラー", propertyErrorMode},
    {u"処理状況", propertyProgress},
    {u"マウスカーソル", PropertyMousePointer},
    {u"作業フォルダ", propertyWorkingFolder},
    {u"音色,ねいろ,おんしょく", propertyInstrument},
    {u"テンポ", propertyTempo},
    {u"JPEGプログレッシブ", propertyJpegProgressive},
    {u"JPEG圧縮率", propertyJpegQuality},
    {u"起動時設定", propertyStartupText},
    {u"設定ファイル", propertySettingsFile},
    {u"ここだけの変数", PropertyLocalVariables},
};

}  // namespace

void RegisterPropertyTable(Orv& engine) {
  for (const PropertyRow& row : kPropertyRows) {
    HandlerRef handler;
    handler.property = row.handler;
    Register(engine.properties, handler, row.names, 0, u"");
  }
  BindFunctions(engine, {
                            {u"タイトル", FunctionTitle},
                            {u"コマンドライン", FunctionStartupText},
                        });
}

}  // namespace orv
