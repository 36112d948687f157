// Reading and writing standard MIDI files.
#include "util/midi_file.h"

#include <algorithm>
#include <map>

namespace orv {
namespace {

// Reads `count` bytes from `at`, most significant first, so 00 00 01 F4 gives 500; callers must
// keep `at + count` within `bytes`.
uint32_t bigEndian(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A variable-length quantity at `at`; false when it runs past `end` or past four bytes.
bool readQuantity(std::string_view bytes, size_t& at, size_t end, uint32_t& value) {
  // Seven bits come from each byte, and a set high bit means another byte follows, so 0x81 0x00
  // gives 128.
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= end) return false;
    const unsigned char c = static_cast<unsigned char>(bytes[at++]);
    value = value << 7 | (c & 0x7F);
    if (!(c & 0x80)) return true;
  }
  return false;
}

// The lowest seven bits are stored first without the continuation bit and the buffer is emitted
// backwards, so 128 becomes {0x00, 0x81} and is written 0x81 0x00.
void writeQuantity(std::string& out, uint32_t value) {
  char buffer[5];
  int n = 0;
  buffer[n++] = static_cast<char>(value & 0x7F);
  while (value >>= 7) buffer[n++] = static_cast<char>((value & 0x7F) | 0x80);
  while (n) out += buffer[--n];
}

void writeBigEndian(std::string& out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

struct TickEvent {
  uint64_t tick;
  int order;  // the file's order among events of the same tick
  uint32_t message;
  uint32_t tempo;  // microseconds a quarter, for a tempo change (message 0)
};

}  // namespace

// System statuses 0xF0 to 0xFF and data bytes below 0x80 give 0; callers treat that as a byte they
// cannot carry.
int MidiDataLength(int status) {
  switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
      return 2;
    case 0xC0:
    case 0xD0:
      return 1;
    default:
      return 0;
  }
}

// The fixed header takes 14 bytes, so the first track's "MTrk" must sit at 14, its length at 18
// and its data at 22.
MidiTitleResult ReadMidiTitle(std::string_view file) {
  MidiTitleResult result;
  if (file.size() <= 20) return result;
  if (file.substr(0, 4) != "MThd") {
    result.kind = MidiTitleResult::NotMidi;
    return result;
  }
  if (file.substr(14, 4) != "MTrk") {
    result.kind = MidiTitleResult::NoTrack;
    return result;
  }
  const int64_t declared = static_cast<int32_t>(bigEndian(file, 18, 4));
  if (declared < 0 || declared > static_cast<int64_t>(file.size()) - 20) return result;
  const std::string_view track = file.substr(22, static_cast<size_t>(declared));
  // At most 5000 start positions are searched, and the last one stays two bytes before the track's
  // end so that `track[i + 1]` exists.
  const int64_t last = std::min<int64_t>(static_cast<int64_t>(track.size()) - 2, 4998);
  for (int64_t i = 0; i <= last; ++i) {
    const unsigned char c = static_cast<unsigned char>(track[i]);
    const unsigned char kind = static_cast<unsigned char>(track[i + 1]);
    // Only meta events (0xFF) of type 3 or 1 count; other bytes are skipped one at a time.
    if (c != 255 || (kind != 3 && kind != 1)) continue;
    size_t at = static_cast<size_t>(i) + 2;
    if (at >= track.size()) return result;
    size_t length = static_cast<unsigned char>(track[at++]);
    // One length byte up to 128 is the length itself; otherwise (first − 128) × 256 + next, so
    // 0x81 0x05 gives 261.
    if (length >= 129) {
      if (at >= track.size()) return result;
      length = (length - 128) * 256 + static_cast<unsigned char>(track[at++]);
    }
    if (length > track.size() - at) return result;
    result.kind = MidiTitleResult::Title;
    result.bytes = std::string(track.substr(at, length));
    return result;
  }
  return result;
}

bool ReadMidiSong(std::string_view file, MidiSong& song, std::string& error) {
  // The song is cleared first, so a failed read leaves it empty.
  song = MidiSong();
  if (file.size() < 14 || file.substr(0, 4) != "MThd") {
    error = "no MIDI file";
    return false;
  }
  const uint32_t headerLength = bigEndian(file, 4, 4);
  // Six bytes are needed for format, track count and division; the size test cannot underflow
  // since the file holds at least 14 bytes.
  if (headerLength < 6 || headerLength > file.size() - 8) {
    error = "damaged MIDI header";
    return false;
  }
  const int tracks = static_cast<int>(bigEndian(file, 10, 2));
  const int16_t division = static_cast<int16_t>(bigEndian(file, 12, 2));
  if (division == 0) {
    error = "damaged MIDI header";
    return false;
  }
  std::vector<TickEvent> events;
  size_t at = 8 + headerLength;
  int order = 0;
  // Reading stops without error when fewer than 8 bytes remain for a chunk header, even if fewer
  // tracks than declared were read.
  for (int t = 0; t < tracks && at + 8 <= file.size(); ++t) {
    const uint32_t length = bigEndian(file, at + 4, 4);
    const bool isTrack = file.substr(at, 4) == "MTrk";
    at += 8;
    if (length > file.size() - at) {
      error = "a track runs past the end of the file";
      return false;
    }
    const size_t end = at + length;
    if (!isTrack) {  // chunks of other kinds are skipped, as the format asks
      at = end;
      // Undoing the increment keeps skipped chunks from counting against the declared track
      // number.
      --t;
      continue;
    }
    uint64_t tick = 0;
    int running = 0;
    while (at < end) {
      uint32_t delta = 0;
      // A break abandons only this track; `at = end` below resumes at the next chunk.
      if (!readQuantity(file, at, end, delta) || at >= end) break;
      tick += delta;
      int status = static_cast<unsigned char>(file[at]);
      if (status & 0x80)
        ++at;
      else if (running)
        status = running;
      else
        break;  // data without a status: the rest of the track cannot be read
      if (status == 0xFF) {
        if (at >= end) break;
        const int type = static_cast<unsigned char>(file[at++]);
        uint32_t size = 0;
        if (!readQuantity(file, at, end, size) || size > end - at) break;
        // A tempo change is kept as message 0 with its three-byte microseconds-per-quarter value;
        // all other meta events are passed over.
        if (type == 0x51 && size == 3) events.push_back({tick, order++, 0, bigEndian(file, at, 3)});
        at += size;
        if (type == 0x2F) break;
        continue;
      }
      if (status == 0xF0 || status == 0xF7) {
        uint32_t size = 0;
        if (!readQuantity(file, at, end, size) || size > end - at) break;
        at += size;
        continue;
      }
      // Statuses with no data length end the track, because their size is unknown.
      const int needed = MidiDataLength(status);
      if (needed == 0 || end - at < static_cast<size_t>(needed)) break;
      running = status;
      const int data1 = static_cast<unsigned char>(file[at]);
      const int data2 = needed == 2 ? static_cast<unsigned char>(file[at + 1]) : 0;
      at += needed;
      events.push_back({tick, order++, MidiShortMessage(status, data1, data2), 0});
    }
    at = end;
  }
  // The sort is stable, so events sharing a tick keep file order, and an earlier track's events
  // come first.
  std::stable_sort(events.begin(), events.end(),
                   [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
  // Ticks to milliseconds: a quarter lasts 500,000 microseconds until the first tempo
  // change; SMPTE divisions count frames and sub-frames and ignore the tempo.
  double microsecondsPerTick;
  const bool smpte = division < 0;
  // Microseconds per tick at a given tempo; 500000 with 480 ticks a quarter gives about 1041.67.
  auto quarter = [&](uint32_t tempo) { return static_cast<double>(tempo) / division; };
  if (smpte) {
    // The high byte is the negated frame rate: division 0xE728 has high byte −25 and low byte 40,
    // giving 25 × 40 ticks a second and 1000 µs a tick.
    const int framesPerSecond = -(division >> 8);
    const int ticksPerFrame = division & 0xFF;
    microsecondsPerTick = 1e6 / (framesPerSecond * std::max(ticksPerFrame, 1));
  } else {
    microsecondsPerTick = quarter(500000);
  }
  uint64_t lastTick = 0;
  double microseconds = 0;
  for (const TickEvent& e : events) {
    // Time accumulates interval by interval at the rate in force, so a tempo change alters only
    // the ticks after it.
    microseconds += static_cast<double>(e.tick - lastTick) * microsecondsPerTick;
    lastTick = e.tick;
    const int64_t ms = static_cast<int64_t>(microseconds / 1000 + 0.5);
    if (e.message == 0) {
      if (!smpte && e.tempo > 0) microsecondsPerTick = quarter(e.tempo);
    } else {
      song.messages.push_back({ms, e.message});
    }
    // Tempo events also advance the length, so a trailing tempo change counts.
    song.lengthMilliseconds = ms;
  }
  return true;
}

std::string WriteMidiSong(const std::vector<TimedMidiMessage>& messages) {
  std::string track;
  // A quarter of 500 ticks at 500,000 microseconds: one tick is one millisecond.
  track += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);
  int64_t last = 0;
  for (const TimedMidiMessage& m : messages) {
    const int status = static_cast<int>(m.message & 0xFF);
    const int needed = MidiDataLength(status);
    if (needed == 0) continue;
    // A message earlier than the previous one is written at the previous time, keeping every delta
    // non-negative.
    const int64_t at = std::max(m.milliseconds, last);
    // 0x0FFFFFFF is the largest value four quantity bytes hold.
    writeQuantity(track, static_cast<uint32_t>(std::min<int64_t>(at - last, 0x0FFFFFFF)));
    last = at;
    // Every message writes its own status byte, so no running status is relied on.
    track += static_cast<char>(status);
    track += static_cast<char>(m.message >> 8 & 0x7F);
    if (needed == 2) track += static_cast<char>(m.message >> 16 & 0x7F);
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string out = "MThd";
  writeBigEndian(out, 6, 4);
  writeBigEndian(out, 0, 2);    // format 0
  writeBigEndian(out, 1, 2);    // one track
  writeBigEndian(out, 500, 2);  // ticks a quarter
  out += "MTrk";
  // The length counts only the track bytes after this 8-byte chunk header.
  writeBigEndian(out, static_cast<uint32_t>(track.size()), 4);
  out += track;
  return out;
}

}  // namespace orv
