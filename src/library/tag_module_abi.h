// The record the tag module (media/tag_module.cpp) and the program exchange: plain C, so the
// module, built against TagLib's C++ library, is reached through dlopen with no C++ types crossing.
#pragma once

extern "C" {

struct OrvantaTagRecord {
  char title[1024];  // UTF-8, NUL-terminated
  char artist[1024];
  char album[1024];
  char comment[1024];
  int year;
  int genre;  // index in the ID3v1 genre list, -1 for none
  int channels;
  int bitRate;
  int sampleRate;
  int seconds;
};

// 1 on success; on failure 0 with a NUL-terminated reason in `error`.
typedef int (*OrvantaReadTags)(const char* path, OrvantaTagRecord* record, char* error,
                               int errorSize);
typedef int (*OrvantaWriteTags)(const char* path, const OrvantaTagRecord* record, char* error,
                                int errorSize);
}
