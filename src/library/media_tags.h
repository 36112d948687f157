// The tags and sound properties of audio files (title, artist, album, comment, year,
// genre, channels, rates, length), read and written by the tag module (TagLib), which is
// loaded the first time a script asks for them.
#pragma once

#include <string>

#include "util/text.h"

namespace orv {

struct TagRecord {
  Text path;  // as the script sees it
  Text title;
  Text artist;
  Text album;
  Text comment;
  int year = 0;
  int genre = -1;  // the number of the genre in the ID3 list, -1 for none
  int channels = 0;
  int bitRate = 0;     // kilobits a second
  int sampleRate = 0;  // hertz
  int seconds = 0;
};

// False with the reason when the file or the tag module cannot be read.
bool ReadTags(const std::string& systemPath, TagRecord& record, std::string& error);
// Writes title, artist, album, comment, year and genre into the file's tag.
bool WriteTags(const std::string& systemPath, const TagRecord& record, std::string& error);

}  // namespace orv
