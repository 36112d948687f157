// The note player on virtual time: which notes sound, on which channel, when, and for
// how long; and the MIDI file reader and writer.
#include "library/music.h"

#include <gtest/gtest.h>

#include "util/midi_file.h"

namespace orv {
namespace {

// One sounding note rebuilt from a note-on and the note-off that closes it. Times are in the
// virtual clock's milliseconds, and `off` stays -1 until a matching note-off is found.
struct Note {
  int channel, note, velocity;
  int64_t on, off;
};

struct Played {
  std::vector<Note> notes;    // in order of their note-on
  std::vector<int> programs;  // status + program × 256 of each program change
  std::vector<std::pair<NotationMistake, Text>> reports;
  // Counts note-offs that found no open note with the same channel and key. It stays zero when
  // every off closes an earlier on.
  int unmatchedOffs = 0;
};

// Plays `text` at `tempo` on a virtual clock; `stopAt` (ms) requests a stop.
Played play(std::u16string_view text, int tempo = 120, int64_t stopAt = -1) {
  // The performance advances this clock itself, so the test takes no real time; the recorder is
  // given the same clock and each recorded message carries a milliseconds time.
  VirtualMusicClock clock;
  RecordingMidiOut out(clock);
  Played result;
  PerformanceHooks hooks;
  hooks.report = [&](NotationMistake t, TextView token) {
    result.reports.push_back({t, Text(token)});
  };
  // The hook compares the virtual clock with `stopAt`, so a stop at 700 is seen at the first check
  // made at or after 700 ms. With the default -1 no hook is set at all.
  if (stopAt >= 0) hooks.stopRequested = [&] { return clock.now() >= stopAt; };
  PerformNotation(text, tempo, 1, out, clock, hooks);
  for (const TimedMidiMessage& m : out.messages) {
    // A short message packs status in the low byte, then the first and second data bytes. For
    // example, 0x00403C90 gives status 0x90 (note-on, channel 0), note 60 and velocity 64.
    const int status = m.message & 0xFF, d1 = m.message >> 8 & 0x7F, d2 = m.message >> 16 & 0x7F;
    // Channel and program go into one int as status | program << 8, so program 1 on channel 0 is
    // 0xC0 | 1 << 8.
    if ((status & 0xF0) == 0xC0) result.programs.push_back(status | d1 << 8);
    // A note-on with velocity 0 is skipped. Because its status is 0x9n it is not matched as a
    // note-off either.
    if ((status & 0xF0) == 0x90 && d2 > 0)
      result.notes.push_back({status & 0x0F, d1, d2, m.milliseconds, -1});
    if ((status & 0xF0) == 0x80) {
      bool matched = false;
      // Closes the earliest still-open note with the same channel and key, so repeated notes pair
      // first in, first out.
      for (Note& n : result.notes)
        if (n.off < 0 && n.channel == (status & 0x0F) && n.note == d1) {
          n.off = m.milliseconds;
          matched = true;
          break;
        }
      if (!matched) ++result.unmatchedOffs;
    }
  }
  return result;
}

// At tempo 120 a quarter lasts 60000 / 120 = 500 ms. Each following note starts one 10 ms cycle
// after the previous one ends.
TEST(Music, AScaleAtTempo120PlaysQuartersOfHalfASecondOneCycleApart) {
  const Played p = play(u"ド レ ミ");
  ASSERT_EQ(p.notes.size(), 3u);
  const int expected[] = {60, 62, 64};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p.notes[i].note, expected[i]);
    EXPECT_EQ(p.notes[i].channel, 0);
    EXPECT_EQ(p.notes[i].velocity, 127);
    EXPECT_EQ(p.notes[i].off - p.notes[i].on, 500);
    if (i) {
      EXPECT_EQ(p.notes[i].on - p.notes[i - 1].off, 10);
    }
  }
  // One program change is sent at the start for the single voice: program 1 on channel 0.
  EXPECT_EQ(p.programs, std::vector<int>{0xC0 | 1 << 8});
}

TEST(Music, NotesLengthsAndOctaves) {
  struct Case {
    const char16_t* text;
    std::vector<int> notes;
    std::vector<int64_t> lengths;
    int tempo = 120;
  };
  // At tempo 120 a whole note is 2000 ms, so an eighth is 250, a dotted quarter 750 and a quarter
  // tied to an eighth 750. ＃ and ｂ shift by a semitone, 上 and 下 by an octave of 12, and a note
  // without a length keeps the previous one. A triplet in a quarter is 500 / 3 ≈ 167 ms, which
  // ends at the 170 ms cycle.
  const Case cases[] = {
      {u"ド8 レ ミ4", {60, 62, 64}, {250, 250, 500}},
      {u"ド4. レ8", {60, 62}, {750, 250}},
      {u"ド4＾8", {60}, {750}},
      {u"ド4^8", {60}, {750}},
      {u"ファ＃ シｂ", {65 + 1, 70}, {500, 500}},
      {u"上 ド 下 下 ド", {72, 48}, {500, 500}},
      // A note ends at the first cycle (10 ms) at or after its length: 125 ms and 62.5 ms
      // sound 130 and 70.
      {u"ド1 ド2 ド16 ド32", {60, 60, 60, 60}, {2000, 1000, 130, 70}},
      {u"ド", {60}, {1000}, 60},
      {u"｛ド レ ミ｝4", {60, 62, 64}, {170, 170, 170}},  // 1/6 s each
      {u"（ド ミ ソ）2", {60, 64, 67}, {1000, 1000, 1000}},
      {u"ド４　レ８", {60, 62}, {500, 250}},  // full-width digits and blank
  };
  // SCOPED_TRACE labels each failure with the case's text, converted to UTF-8 for the output.
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    const Played p = play(c.text, c.tempo);
    ASSERT_EQ(p.notes.size(), c.notes.size());
    for (size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_EQ(p.notes[i].note, c.notes[i]);
      EXPECT_EQ(p.notes[i].off - p.notes[i].on, c.lengths[i]);
    }
    // Valid notation must not produce any mistake report.
    EXPECT_TRUE(p.reports.empty());
  }
}

// The chord's three notes share one start time. The next note follows the half note's 1000 ms plus
// one cycle.
TEST(Music, AChordStartsItsNotesTogether) {
  const Played p = play(u"（ド ミ ソ）2 ド");
  ASSERT_EQ(p.notes.size(), 4u);
  EXPECT_EQ(p.notes[0].on, p.notes[2].on);
  EXPECT_EQ(p.notes[3].on, 1010);
}

TEST(Music, ARestWaitsItsLengthInMillisecondsAndSendsNothing) {
  const Played p = play(u"休み4 ド 休み8 レ");
  ASSERT_EQ(p.notes.size(), 2u);
  // The quarter rest takes 500 ms and one cycle follows it, so the first note starts at 510.
  EXPECT_EQ(p.notes[0].on, 510);
  // After the first note ends come a cycle, the eighth rest's 250 ms, and another cycle.
  EXPECT_EQ(p.notes[1].on, p.notes[0].off + 10 + 250 + 10);
}

TEST(Music, TwoVoicesPlayOnTwoChannelsAndEndWithTheLongest) {
  // The comma separates voices. The second voice gets its own channel and its own program change.
  const Played p = play(u"ド レ, ソ ラ シ");
  EXPECT_EQ(p.programs, (std::vector<int>{0xC0 | 1 << 8, 0xC1 | 1 << 8}));
  ASSERT_EQ(p.notes.size(), 5u);
  EXPECT_EQ(p.notes[0].channel, 0);
  EXPECT_EQ(p.notes[0].note, 60);
  EXPECT_EQ(p.notes[1].channel, 1);
  EXPECT_EQ(p.notes[1].note, 67);
  // The longer second voice supplies the last note, 71.
  EXPECT_EQ(p.notes.back().note, 71);
  for (const Note& n : p.notes) EXPECT_GE(n.off, n.on) << n.note;
}

TEST(Music, VolumeChannelAndInstrument) {
  // A volume of 200 is held to the seven-bit maximum, 127. ＠9 moves the following notes to channel
  // 9, and ＃5 selects program 5.
  const Played p = play(u"音量200 ド ＠9 音量64 レ ＃5 ミ");
  ASSERT_EQ(p.notes.size(), 3u);
  EXPECT_EQ(p.notes[0].velocity, 127);
  EXPECT_EQ(p.notes[1].channel, 9);
  EXPECT_EQ(p.notes[1].velocity, 64);
  // The program change goes to the voice's own channel, not the one "＠" chose.
  EXPECT_EQ(p.programs, (std::vector<int>{0xC0 | 1 << 8, 0xC0 | 5 << 8}));
}

TEST(Music, ChannelsStayWithinSixteenAndValuesWithinSevenBits) {
  std::u16string seventeen;
  // Builds seventeen one-note voices joined by commas, one more than MIDI has channels.
  for (int i = 0; i < 17; ++i) seventeen += i ? u",ド" : u"ド";
  // ＠20 and six octaves up push both channel and note past their MIDI ranges.
  const Played p = play(seventeen + u" ＠20 上 上 上 上 上 上 ド");
  for (int program : p.programs) EXPECT_EQ(program & 0xF0, 0xC0);
  // Each of the 17 voices sends one program change, all with a 0xCn status.
  EXPECT_EQ(p.programs.size(), 17u);
  for (const Note& n : p.notes) {
    EXPECT_LT(n.channel, 16);
    EXPECT_LT(n.note, 128);
  }
}

TEST(Music, StoppingInTheMiddleTurnsEveryNoteOff) {
  // The stop comes at 700 ms, while the whole notes still sound. Each of the four notes must get
  // its off within two cycles of that time.
  const Played p = play(u"（ド ミ ソ）1 ド, レ1 レ", 120, 700);
  ASSERT_EQ(p.notes.size(), 4u);
  for (const Note& n : p.notes) {
    EXPECT_GE(n.off, 700) << n.note;
    EXPECT_LT(n.off, 720) << n.note;
  }
}

TEST(Music, NotesOfShorterVoicesEndWithThePerformance) {
  // The shorter voice's note still gets its off, and no off is left without a note.
  const Played p = play(u"ド1, レ");
  ASSERT_EQ(p.notes.size(), 2u);
  for (const Note& n : p.notes) EXPECT_GE(n.off, 0) << n.note;
  EXPECT_EQ(p.unmatchedOffs, 0);
}

// Each mistake is reported once with its token, and playable notes around it still sound and end.
TEST(Music, NotationMistakesAreReportedAndNeverHang) {
  struct Case {
    const char16_t* text;
    NotationMistake report;
    const char16_t* token;
    size_t notes;
  };
  const Case cases[] = {
      {u"ヌ ド", NotationMistake::UnknownNoteName, u"ヌ", 1},
      {u"ドｂ", NotationMistake::UnknownNoteName, u"ドｂ", 0},
      {u"ヌｂ", NotationMistake::UnknownNoteName, u"ヌｂ", 0},
      {u"（ド ミ ソ", NotationMistake::MissingChordEnd, u"（ド", 3},
      {u"｛ド レ ミ", NotationMistake::MissingTupletEnd, u"｛ド", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    const Played p = play(c.text);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0].first, c.report);
    EXPECT_EQ(p.reports[0].second, c.token);
    EXPECT_EQ(p.notes.size(), c.notes);
    for (const Note& n : p.notes) EXPECT_GE(n.off, n.on);
  }
}

// A text of only blanks sends neither notes nor program changes.
TEST(Music, AnEmptyTextPlaysNothing) {
  EXPECT_TRUE(play(u"  ").notes.empty());
  EXPECT_TRUE(play(u"  ").programs.empty());
}

// A round trip through the writer and reader. The 200000 ms message checks long delays, and the
// song's length equals the last message's time.
TEST(MidiFile, WrittenMessagesReadBackAtTheirTimes) {
  const std::vector<TimedMidiMessage> written = {
      {0, MidiShortMessage(0xC0, 5, 0)},       {0, MidiShortMessage(0x90, 60, 100)},
      {500, MidiShortMessage(0x80, 60, 0)},    {510, MidiShortMessage(0x91, 62, 90)},
      {200000, MidiShortMessage(0x81, 62, 0)},
  };
  MidiSong song;
  std::string error;
  ASSERT_TRUE(ReadMidiSong(WriteMidiSong(written), song, error)) << error;
  ASSERT_EQ(song.messages.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(song.messages[i].milliseconds, written[i].milliseconds);
    EXPECT_EQ(song.messages[i].message, written[i].message);
  }
  EXPECT_EQ(song.lengthMilliseconds, 200000);
}

// Prefixes `track` with a fixed 14-byte header chunk and an "MTrk" chunk header.
std::string midiWithTrack(const std::string& track) {
  std::string file("MThd\0\0\0\6\0\0\0\1\1\xE0", 14);
  file += "MTrk";
  const uint32_t n = static_cast<uint32_t>(track.size());
  // The chunk length is four big-endian bytes; a 24-byte track gives 00 00 00 18.
  file += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
           static_cast<char>(n)};
  return file + track;
}

TEST(MidiFile, TempoChangesAndRunningStatusAreRead) {
  // 480 ticks a quarter; a quarter at 120, then the tempo halves (1,000,000 µs).
  const std::string track(
      "\x00\x90\x3C\x40"              // note on at 0
      "\x83\x60\x3C\x00"              // running status: off after 480 ticks
      "\x00\xFF\x51\x03\x0F\x42\x40"  // tempo 1,000,000
      "\x83\x60\x80\x3C\x00"          // 480 ticks later: 1 s later
      "\x00\xFF\x2F\x00",
      24);
  MidiSong song;
  std::string error;
  ASSERT_TRUE(ReadMidiSong(midiWithTrack(track), song, error)) << error;
  // Only the note-on and the two note-offs count as messages; the tempo and end-of-track meta
  // events do not.
  ASSERT_EQ(song.messages.size(), 3u);
  // 480 ticks at 500,000 µs a quarter is 500 ms. The next 480 ticks at 1,000,000 µs add 1000 ms,
  // giving 1500.
  EXPECT_EQ(song.messages[1].milliseconds, 500);
  EXPECT_EQ(song.messages[2].milliseconds, 1500);
}

TEST(MidiFile, TitlesAreReadWithEveryLengthChecked) {
  struct Case {
    std::string file;
    MidiTitleResult::Kind kind;
    std::string title;
  };
  // A title meta event of five bytes, followed by the end of the track.
  const std::string named("\x00\xFF\x03\x05Hello\x00\xFF\x2F\x00", 13);
  std::string longName("\x00\xFF\x03\x81\x2C", 5);  // (129 - 128) × 256 + 44 = 300
  longName += std::string(300, 'x') + std::string("\x00\xFF\x2F\x00", 4);
  // The declared title length of 127 bytes runs past the two bytes that follow, and past the end
  // of the track.
  const std::string pastTheEnd(
      "\x00\xFF\x03\x7F"
      "ab",
      6);
  // The track ends before the meta event's length can be read. The "zzzz" appended later lies
  // outside the track.
  const std::string lengthByteLast("\x00\x00\x00\xFF\x01", 5);
  std::string damaged = midiWithTrack(named);
  // Byte 18 is the first byte of the track length (14 header bytes plus "MTrk"), so 0x7F there
  // declares far more bytes than the file has.
  damaged[18] = '\x7F';  // a track longer than the file
  // The cases are: a file with only "MThd", which is too short; thirty bytes that are not MIDI;
  // and a header followed by a chunk that is not a track.
  const Case cases[] = {
      {"MThd", MidiTitleResult::Empty, ""},
      {std::string(30, 'x'), MidiTitleResult::NotMidi, ""},
      {std::string("MThd\0\0\0\6\0\0\0\1\1\xE0XXXX\0\0\0\0\0\0", 24), MidiTitleResult::NoTrack, ""},
      {midiWithTrack(named), MidiTitleResult::Title, "Hello"},
      {midiWithTrack(longName), MidiTitleResult::Title, std::string(300, 'x')},
      {midiWithTrack(pastTheEnd), MidiTitleResult::Empty, ""},
      {midiWithTrack(lengthByteLast) + "zzzz", MidiTitleResult::Empty, ""},
      {damaged, MidiTitleResult::Empty, ""},
  };
  for (const Case& c : cases) {
    const MidiTitleResult r = ReadMidiTitle(c.file);
    // The file size labels the failing case.
    EXPECT_EQ(r.kind, c.kind) << c.file.size();
    EXPECT_EQ(r.bytes, c.title);
  }
}

}  // namespace
}  // namespace orv
