// Readings of Japanese text through MeCab with a UTF-8 IPA dictionary.
#include "util/readings.h"

#include <mecab.h>

#include <mutex>
#include <string>

#include "util/japanese.h"
#include "util/lazy_library.h"

namespace orv {
namespace {

LazyLibrary& mecabLibrary() {
  static LazyLibrary library("MeCab", {"libmecab.so.2"});
  return library;
}
#define MECAB_FN(function) ORV_LAZY(mecabLibrary(), function)

// Where the UTF-8 IPA dictionary lives when MeCab's own configuration names none or one
// in another encoding.
const char* const kDictionaryFolders[] = {
    "/var/lib/mecab/dic/ipadic-utf8",  "/usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8",
    "/usr/lib/mecab/dic/ipadic-utf8",  "/usr/local/lib/mecab/dic/ipadic-utf8",
    "/usr/local/lib/mecab/dic/ipadic",
};

bool isUtf8Dictionary(mecab_t* tagger) {
  const mecab_dictionary_info_t* info = MECAB_FN(mecab_dictionary_info)(tagger);
  if (!info || !info->charset) return false;
  std::string charset = info->charset;
  for (char& c : charset) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return charset == "utf-8" || charset == "utf8";
}

// The tagger, opened on first use and kept for the life of the process. The reading of
// text from another encoding would be garbage, so only a UTF-8 dictionary is taken.
mecab_t* openTagger() {
  if (!mecabLibrary().load()) return nullptr;
  if (mecab_t* tagger = MECAB_FN(mecab_new2)("")) {
    if (isUtf8Dictionary(tagger)) return tagger;
    MECAB_FN(mecab_destroy)(tagger);
  }
  for (const char* folder : kDictionaryFolders) {
    // An empty resource file, so that a missing or foreign mecabrc does not matter.
    std::string arguments = std::string("-r /dev/null -d ") + folder;
    if (mecab_t* tagger = MECAB_FN(mecab_new2)(arguments.c_str())) {
      if (isUtf8Dictionary(tagger)) return tagger;
      MECAB_FN(mecab_destroy)(tagger);
    }
  }
  return nullptr;
}

// Field `index` (0-based) of a CSV feature line, without quotes handling: the IPA
// dictionary's reading field never holds a comma.
std::string_view featureField(std::string_view feature, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    size_t comma = feature.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  size_t end = feature.find(',', start);
  return feature.substr(start,
                        end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The reading field of the IPA dictionary's feature line (part of speech, four
// subdivisions, conjugation type and form, base form, reading, pronunciation).
constexpr size_t kReadingField = 7;

}  // namespace

std::optional<Text> Reading(TextView text, Text* error) {
  static std::mutex mutex;
  static mecab_t* tagger = openTagger();
  if (!tagger) {
    if (error)
      *error = mecabLibrary().load() ? Text(u"MeCab の UTF-8 の IPA 辞書が見つかりません")
                                     : fromUtf8(mecabLibrary().error());
    return std::nullopt;
  }
  std::string input = toUtf8(text);
  std::string reading;
  reading.reserve(input.size());
  {
    std::lock_guard<std::mutex> lock(mutex);
    const mecab_node_t* node = MECAB_FN(mecab_sparse_tonode2)(tagger, input.data(), input.size());
    if (!node) {
      if (error) *error = fromUtf8(MECAB_FN(mecab_strerror)(tagger));
      return std::nullopt;
    }
    size_t end = 0;  // offset in `input` just after the last word
    for (; node; node = node->next) {
      if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
      // MeCab skips blanks and line feeds before a word; they belong to the text too.
      size_t skipped = node->rlength - node->length;
      std::string_view surface(node->surface - skipped, node->rlength);
      reading.append(surface.substr(0, skipped));
      std::string_view field =
          node->feature ? featureField(node->feature, kReadingField) : std::string_view();
      if (field.empty() || field == "*")
        reading.append(surface.substr(skipped));
      else
        reading.append(field);
      end = static_cast<size_t>(node->surface + node->length - input.data());
    }
    // Blanks after the last word.
    if (end < input.size()) reading.append(input, end);
  }
  return katakanaToHiragana(fromUtf8(reading));
}

}  // namespace orv
