// Effects on the picture of a picture element or window (ピクチャー1を白黒), transitions
// from one element's picture to another's (ピクチャー2をピクチャー1へ10でフェードイン),
// transparent composition with a colour key (背景と人物＝30,40をピクチャー1で透過処理) and
// copies of regions between surfaces, the clipboard and the screen
// (ピクチャー1の0,0から32,32をピクチャー2の10,10に画像コピー).
#include "library/pictures.h"

#include <chrono>
#include <optional>

#include "core/binding.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/evaluate.h"
#include "core/object_access.h"
#include "core/restrictions.h"
#include "library/families.h"
#include "ui/pictures.h"
#include "util/brackets.h"
#include "util/colour.h"
#include "util/numbers.h"

namespace orv {
namespace {

// The picture routines, or nullptr after reporting why there are none.
Pictures* picturesOrReport(Orv& engine, TextView what) {
  if (Pictures* p = engine.ui.objects().pictures()) return p;
  ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Information,
              engine.ui.objects().unavailableReason(), what);
  return nullptr;
}

// The object a name gives; reports a name that finds nothing.
ObjectId objectNamed(Orv& engine, TextView name) {
  const Text n = trim(name);
  if (n.empty()) {
    ReportError(engine, ErrorCode::MissingObject, MsgIcon::Error, n);
    return kNoObject;
  }
  return ResolveObject(engine, n, false);
}

// Whole numbers of a pair text X,Y (each evaluated; missing ones are 0).
std::pair<int, int> numberPair(Orv& engine, TextView text) {
  const TextList parts = SplitArguments(text);
  auto part = [&](size_t i) {
    if (i >= parts.size() || trim(parts[i]).empty()) return 0;
    return toInt32(ToNumber(Evaluate(engine, parts[i]))).value_or(0);
  };
  return {part(0), part(1)};
}

// The number of a "で" value, or none when it is not one.
std::optional<double> numberOf(Orv& engine, TextView raw) {
  const Text value = Evaluate(engine, raw);
  if (!IsNumber(value)) return std::nullopt;
  return ToNumber(value);
}

void reportNumberMissing(Orv& engine) {
  ReportError(engine, ErrorCode::InvalidCommandNumber, MsgIcon::Information);
}

// ---- still effects ----

template <StillEffect Effect>
void CommandEffect(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const TextList extra = BindExtra(record, {u"まで", u"から", u"で", u"と"});
  const Text& until = extra[0];
  const Text& from = extra[1];
  const Text& by = extra[2];
  const Text& with = extra[3];
  // The handler's name, the command word as bound, goes into the report when there are no picture
  // routines; it is empty when the record has no handler.
  Pictures* pictures = picturesOrReport(engine, record.handler ? TextView(record.handler->Name) : TextView());
  if (!pictures) return;
  const ObjectId object = objectNamed(engine, record.object);
  if (object == kNoObject) return;

  EffectRequest request;
  request.effect = Effect;
  // Mirrors, Rotate and Gradient take no から/まで rectangle. Gradient reads から as its second colour
  // instead.
  const bool mirror = Effect == StillEffect::Negative || Effect == StillEffect::HalfTurn ||
                      Effect == StillEffect::MirrorLeftRight || Effect == StillEffect::MirrorTopBottom;
  if (!mirror && Effect != StillEffect::Rotate && Effect != StillEffect::Gradient &&
      (!from.empty() || !until.empty())) {
    // x1,y1 から x2,y2 まで: the rectangle between the two corners.
    const auto [x1, y1] = numberPair(engine, from);
    const auto [x2, y2] = numberPair(engine, until);
    // Corner order does not matter: から 50,40 and まで 10,60 give x 10, y 40, width 40, height 20.
    request.area = PixelRect{std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
  }
  // Only these four effects read a で amount. The others ignore で, except Gradient, which reads it
  // as a colour.
  switch (Effect) {
    case StillEffect::Mosaic:
    case StillEffect::Contrast:
    case StillEffect::Rotate:
    case StillEffect::Blend: {
      auto amount = numberOf(engine, by);
      if (!amount) {
        reportNumberMissing(engine);
        return;
      }
      request.amount = *amount;
      // A mosaic amount that toInt16 cannot convert, such as 100000, is reported like a missing
      // number.
      if (Effect == StillEffect::Mosaic && !toInt16(*amount)) {
        reportNumberMissing(engine);
        return;
      }
      // Blend takes its two pictures from the と name and the statement's target. The を object is
      // still the one passed to applyEffect.
      if (Effect == StillEffect::Blend) {
        request.first = objectNamed(engine, with);
        request.second = objectNamed(engine, record.target);
        if (request.first == kNoObject || request.second == kNoObject) return;
      }
      break;
    }
    case StillEffect::Gradient: {
      // で gives the first colour and から the second. The target text 横 gives direction 1, 斜め左上
      // gives 2, and anything else, blank included, gives 0.
      request.colour1 = ColourFromText(Evaluate(engine, by));
      request.colour2 = ColourFromText(Evaluate(engine, from));
      const Text direction = trim(record.target);
      request.direction = direction == u"横" ? 1 : direction == u"斜め左上" ? 2 : 0;
      break;
    }
    default:
      break;
  }
  pictures->applyEffect(object, request);
}

// ---- transitions ----

// Shows the frames one after another, delivering window messages between them, so the
// windows stay responsive and a stop ends the transition on its last picture.
void runTransition(Orv& engine, ProgramState& state, Pictures& pictures, const TransitionRequest& request) {
  // startTransition fixes the frame count and the per-frame delay. Each frame is drawn and then
  // held for that delay. A stop leaves both loops, and endTransition is still called.
  const Pictures::TransitionPlan plan = pictures.startTransition(request);
  using Clock = std::chrono::steady_clock;
  for (int frame = 1; frame <= plan.frames && !state.stop; ++frame) {
    pictures.showFrame(frame);
    // The deadline is taken after showFrame, so drawing time adds to each frame's hold.
    const auto until = Clock::now() + std::chrono::milliseconds(plan.milliseconds);
    while (!state.stop) {
      // Events are delivered before the time check, so even a frame with no delay lets the windows
      // respond once.
      engine.deliverEvents();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) break;
      // The time left is recomputed after every wait, so waking early only means another round of
      // delivery.
      engine.ui.waitForEvents(static_cast<int>(left.count()));
    }
  }
  pictures.endTransition();
}

// Fades read a single speed from で. The other kinds read an X,Y pair from で, and missing parts are
// 0.
template <TransitionKind Kind>
void CommandTransition(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  const Text by = BindExtra(record, {u"で"})[0];
  TransitionRequest request;
  request.kind = Kind;
  if (Kind == TransitionKind::FadeIn || Kind == TransitionKind::FadeOut) {
    if (trim(by).empty()) {
      ReportError(engine, ErrorCode::NotSpecified, MsgIcon::Information, ErrorDetailText(ErrorDetail::Speed));
      return;
    }
    // A speed that evaluates to a number outside 16 bits becomes 0.
    request.first = toInt16(ToNumber(Evaluate(engine, by))).value_or(0);
    // Without a picture to show there is nothing to do.
    if (trim(record.object).empty()) return;
  } else {
    // For example, で 8,4 gives first 8 and second 4.
    std::tie(request.first, request.second) = numberPair(engine, by);
  }
  // Arguments are checked first, so a missing fade speed is reported even when there are no
  // picture routines.
  Pictures* pictures = picturesOrReport(engine, record.handler ? TextView(record.handler->Name) : TextView());
  if (!pictures) return;
  request.source = objectNamed(engine, record.object);
  if (request.source == kNoObject) return;
  request.target = objectNamed(engine, record.target);
  if (request.target == kNoObject) return;
  runTransition(engine, state, *pictures, request);
}

// ---- transparent composition ----

void CommandTransparent(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  // With the restriction switch on, the command does nothing, and nothing is reported here.
  if (RestrictedSwitchOn(engine)) return;
  const Text targetName = BindExtra(record, {u"で"})[0];
  Pictures* pictures = picturesOrReport(engine, u"透過処理");
  if (!pictures) return;
  const ObjectId target = objectNamed(engine, targetName);
  if (target == kNoObject) return;
  // In 背景と人物＝30,40, the first part (背景) is the base and each later part is a layer keyed onto the
  // で target.
  const TextList parts = SplitAtOutside(trim(record.object), u"と");
  auto failed = [&](TextView name) {
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Error,
                ErrorDetailText(ErrorDetail::NoPicture, trim(name)));
  };
  // With a single part, no base is painted and no layer runs; only the refresh happens.
  if (parts.size() > 1) {
    const ObjectId base = objectNamed(engine, parts[0]);
    if (base == kNoObject) return;
    // A base that is the target itself is not painted onto itself. `return failed(...)` reports
    // and then leaves.
    if (base != target && !pictures->paintPicture(target, base)) return failed(parts[0]);
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    // A layer: a name, or a name "＝" X,Y.
    Text name = parts[i];
    int x = 0, y = 0;
    // FindOutside answers a 1-based position, or 0 for none. The full-width sign is tried before
    // "=". In 人物＝30,40 the sign is at position 3, so the name is 人物 and the pair text is 30,40.
    size_t equals = FindOutside(name, u"＝");
    if (equals == 0) equals = FindOutside(name, u"=");
    if (equals != 0) {
      std::tie(x, y) = numberPair(engine, TextView(name).substr(equals));
      name = TextView(name).substr(0, equals - 1);
    }
    const ObjectId layer = objectNamed(engine, name);
    if (layer == kNoObject) return;
    // A layer that fails stops the remaining layers, and the target is then not refreshed.
    if (!pictures->keyedCopy(target, layer, x, y)) return failed(name);
  }
  pictures->refresh(target);
}

// ---- 画像コピー ----

// A raster operation as written: decimal, or hexadecimal after "&H"; 0 when it is not a
// number. The text is not evaluated.
uint32_t rasterOperation(TextView raw) {
  const Text text = trim(raw);
  if (text.empty()) return 0xCC0020;  // copy the source
  // "&H10" gives 16. "&H" alone is too short and falls through to the decimal test, which treats
  // it as a non-number.
  if (text.size() > 2 && text[0] == u'&' && (text[1] == u'H' || text[1] == u'h')) {
    uint64_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
      const char16_t c = text[i];
      const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
      // Hex digits may sit only at indexes 2 to 9, so at most eight are read and the value fits 32
      // bits. A ninth digit or any non-hex character gives 0.
      if (digit < 0 || i > 9) return 0;
      value = value * 16 + digit;
    }
    return static_cast<uint32_t>(value);
  }
  if (!IsNumber(text)) return 0;
  // Decimal text is truncated through int64 and then reduced to 32 bits, so -1 gives 0xFFFFFFFF.
  return static_cast<uint32_t>(static_cast<int64_t>(ToNumber(text)));
}

// A region text: X,Y optionally followed by "から" W,H.
struct RegionText {
  Text name;
  int x = 0, y = 0, width = 0, height = 0;
  bool hasRegion = false;
  bool hasSize = false;
};

// `no` is the 1-based position of "の". For ピクチャー1の0,0から32,32, the name is ピクチャー1, X,Y is 0,0 and
// W,H is 32,32. The "+ 1" after から skips both of its characters.
RegionText region(Orv& engine, TextView text, size_t no) {
  RegionText r;
  r.name = trim(text.substr(0, no - 1));
  const TextView rest = text.substr(no);
  r.hasRegion = true;
  const size_t from = FindOutside(rest, u"から");
  std::tie(r.x, r.y) = numberPair(engine, from ? rest.substr(0, from - 1) : rest);
  if (from) {
    r.hasSize = true;
    std::tie(r.width, r.height) = numberPair(engine, rest.substr(from + 1));
  }
  return r;
}

void CommandCopyPicture(StatementRecord& record, ProgramState& state) {
  Orv& engine = *state.engine;
  if (RestrictedSwitchOn(engine)) return;
  // The operation is read before any other check, as written rather than evaluated.
  const uint32_t operation = rasterOperation(BindExtra(record, {u"で"})[0]);
  Pictures* pictures = picturesOrReport(engine, u"画像コピー");
  if (!pictures) return;
  const Text sourceText = trim(record.object);
  const Text destinationText = trim(record.target);

  RegionText source;
  // The source splits at the first "の" anywhere in its text. The destination splits at the last
  // "の" outside brackets.
  if (const size_t no = sourceText.find(u"の"); no != Text::npos) {
    // Without "から" the source region is empty: there is nothing to copy.
    source = region(engine, sourceText, no + 1);
    // Width and height stay 0, so the size check before copyRegion ends the command silently,
    // after the destination has been resolved.
    if (!source.hasSize) source = RegionText{source.name};
  } else {
    source.name = sourceText;
  }
  const bool destinationHasRegion = FindLastOutside(destinationText, u"の") != 0;
  // The special sources apply only when neither side names a region. アクティブウィンドウ and 画面 are
  // captured, and クリップボード is pasted into the destination.
  if (!destinationHasRegion && source.name == sourceText) {
    const CaptureSource* capture = nullptr;
    // These are static so that `capture` can point at them. The null pointer then marks the
    // clipboard case.
    static constexpr CaptureSource kActive = CaptureSource::ActiveWindow, kScreen = CaptureSource::Screen;
    if (source.name == u"アクティブウィンドウ") capture = &kActive;
    if (source.name == u"画面") capture = &kScreen;
    if (capture || source.name == u"クリップボード") {
      const ObjectId destination = objectNamed(engine, destinationText);
      if (destination == kNoObject) return;
      if (capture)
        pictures->capture(*capture, destination);
      else
        pictures->pasteFromClipboard(destination);
      return;
    }
  }
  const ObjectId sourceObject = objectNamed(engine, source.name);
  if (sourceObject == kNoObject) return;
  // A source without "の" copies its whole picture from 0,0. The size comes from pictureRect, and a
  // source with no picture is reported as a warning.
  if (source.name == sourceText) {
    const auto whole = pictures->pictureRect(sourceObject);
    if (!whole) {
      ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Warning,
                  ErrorDetailText(ErrorDetail::NoPicture, source.name));
      return;
    }
    source.width = whole->width;
    source.height = whole->height;
  }
  if (!destinationHasRegion && destinationText == u"クリップボード") {
    // The whole picture, whatever region the source names.
    if (!pictures->copyToClipboard(sourceObject))
      ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Warning,
                  ErrorDetailText(ErrorDetail::NoPicture, source.name));
    return;
  }
  RegionText destination;
  if (const size_t no = FindLastOutside(destinationText, u"の"))
    destination = region(engine, destinationText, no);
  else
    destination.name = destinationText;
  // A destination without から takes the source size. For example, ピクチャー1の0,0から32,32 copied to
  // ピクチャー2の10,10 gives the rectangle 10,10,32,32.
  if (!destination.hasSize) {
    destination.width = source.width;
    destination.height = source.height;
  }
  const ObjectId destinationObject = objectNamed(engine, destination.name);
  if (destinationObject == kNoObject) return;
  // This check comes after the destination lookup, so an unknown destination name is still
  // reported.
  if (source.width == 0 || source.height == 0) return;
  pictures->copyRegion(sourceObject, {source.x, source.y, source.width, source.height}, destinationObject,
                       {destination.x, destination.y, destination.width, destination.height}, operation);
}

}  // namespace

void RegisterPictures(Orv& engine) {
  // The template argument fixes the effect or transition kind for each word. ネガポジ and 色反転 both
  // bind to Negative.
  BindCommands(engine, {
                           {u"白黒", CommandEffect<StillEffect::Grey>},
                           {u"エンボス", CommandEffect<StillEffect::Emboss>},
                           {u"セピア", CommandEffect<StillEffect::Sepia>},
                           {u"ソラリゼーション", CommandEffect<StillEffect::Solarise>},
                           {u"鮮明化", CommandEffect<StillEffect::Sharpen>},
                           {u"ぼかし", CommandEffect<StillEffect::Blur>},
                           {u"モザイク", CommandEffect<StillEffect::Mosaic>},
                           {u"コントラスト", CommandEffect<StillEffect::Contrast>},
                           {u"回転", CommandEffect<StillEffect::Rotate>},
                           {u"合成", CommandEffect<StillEffect::Blend>},
                           {u"グラデーション", CommandEffect<StillEffect::Gradient>},
                           {u"ネガポジ", CommandEffect<StillEffect::Negative>},
                           {u"色反転", CommandEffect<StillEffect::Negative>},
                           {u"右回転", CommandEffect<StillEffect::HalfTurn>},
                           {u"左右回転", CommandEffect<StillEffect::MirrorLeftRight>},
                           {u"上下回転", CommandEffect<StillEffect::MirrorTopBottom>},
                           {u"フェードイン", CommandTransition<TransitionKind::FadeIn>},
                           {u"フェードアウト", CommandTransition<TransitionKind::FadeOut>},
                           {u"スライドイン", CommandTransition<TransitionKind::SlideIn>},
                           {u"スライドアウト", CommandTransition<TransitionKind::SlideOut>},
                           {u"ランダムライン", CommandTransition<TransitionKind::RandomLines>},
                           {u"ランダムドット", CommandTransition<TransitionKind::RandomDots>},
                           {u"ストライプイン", CommandTransition<TransitionKind::StripeIn>},
                           {u"ストライプアウト", CommandTransition<TransitionKind::StripeOut>},
                           {u"透過処理", CommandTransparent},
                           {u"画像コピー", CommandCopyPicture},
                       });
}

}  // namespace orv
