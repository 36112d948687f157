// The tag module: TagLib reads and writes the tags of audio files for the program, which
// loads this module only when a script asks for a tag.
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/id3v1genres.h>
#include <taglib/tag.h>

#include <cstdio>
#include <cstring>

#include "library/tag_module_abi.h"

namespace {

// Writes the text as UTF-8 (to8Bit(true)) and stops at 1024 bytes, terminator included, so a
// longer tag is cut off.
void copyText(char* to, const TagLib::String& text) {
  std::snprintf(to, 1024, "%s", text.to8Bit(true).c_str());
}

// Puts "why: path" into the caller's buffer, cut to `size` bytes.
void fail(char* error, int size, const char* why, const char* path) {
  std::snprintf(error, static_cast<size_t>(size), "%s: %s", why, path);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int orvanta_read_tags(const char* path,
                                                                        OrvantaTagRecord* record,
                                                                        char* error,
                                                                        int errorSize) {
  // Clears the whole record first, so a file with no tag or no audio properties still gives empty
  // texts and zero numbers; a genre of -1 means none.
  std::memset(record, 0, sizeof *record);
  record->genre = -1;
  // Reads the audio properties too (true), with the accurate style for length and rates.
  TagLib::FileRef file(path, true, TagLib::AudioProperties::Accurate);
  if (file.isNull()) {
    fail(error, errorSize, "cannot read the tags", path);
    return 0;
  }
  if (TagLib::Tag* tag = file.tag()) {
    copyText(record->title, tag->title());
    copyText(record->artist, tag->artist());
    copyText(record->album, tag->album());
    copyText(record->comment, tag->comment());
    record->year = static_cast<int>(tag->year());
    // A genre name outside the ID3v1 list gets index 255, which the next line turns into -1, so a
    // custom genre reads as no genre.
    record->genre = tag->genre().isEmpty() ? -1 : TagLib::ID3v1::genreIndex(tag->genre());
    if (record->genre == 255) record->genre = -1;
  }
  if (TagLib::AudioProperties* sound = file.audioProperties()) {
    record->channels = sound->channels();
    record->bitRate = sound->bitrate();
    record->sampleRate = sound->sampleRate();
    record->seconds = sound->lengthInSeconds();
  }
  return 1;
}

extern "C" __attribute__((visibility("default"))) int orvanta_write_tags(
    const char* path, const OrvantaTagRecord* record, char* error, int errorSize) {
  // Opens without audio properties, since only the tags change.
  TagLib::FileRef file(path, false);
  if (file.isNull() || !file.tag()) {
    fail(error, errorSize, "cannot read the tags", path);
    return 0;
  }
  TagLib::Tag* tag = file.tag();
  tag->setTitle(TagLib::String(record->title, TagLib::String::UTF8));
  tag->setArtist(TagLib::String(record->artist, TagLib::String::UTF8));
  tag->setAlbum(TagLib::String(record->album, TagLib::String::UTF8));
  tag->setComment(TagLib::String(record->comment, TagLib::String::UTF8));
  // A year of 0 or below is written as 0, which clears the year.
  tag->setYear(record->year > 0 ? static_cast<unsigned>(record->year) : 0);
  // A genre of -1 or below is written as an empty string, which clears the genre.
  tag->setGenre(record->genre >= 0 ? TagLib::ID3v1::genre(record->genre) : TagLib::String());
  // The changes reach the file only here; if saving fails, the caller gets 0 and the message.
  if (!file.save()) {
    fail(error, errorSize, "cannot write the tags", path);
    return 0;
  }
  return 1;
}
