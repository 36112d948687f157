// Media command strings, their interpreter, and playback as scripts see it: a wave file
// played to its end without a sound card, MP3 tags written and read back, and the MIDI
// file that --record-midi keeps.
#include "library/media.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "library/mci_command.h"
#include "library/media_tags.h"
#include "library/music.h"
#include "support/script_harness.h"
#include "support/temp_folder.h"
#include "util/midi_file.h"

namespace orv {
namespace {

using test_support::TempFolder;

// A silent wave file of `milliseconds` (8 kHz, 8 bits, mono).
void writeWave(const std::filesystem::path& path, int milliseconds) {
  const uint32_t samples = 8000u * static_cast<uint32_t>(milliseconds) / 1000u;
  auto le = [](std::string& out, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  std::string w = "RIFF";
  le(w, 36 + samples, 4);
  w += "WAVEfmt ";
  le(w, 16, 4);
  le(w, 1, 2);     // PCM
  le(w, 1, 2);     // mono
  le(w, 8000, 4);  // samples a second
  le(w, 8000, 4);  // bytes a second
  le(w, 1, 2);
  le(w, 8, 2);
  w += "data";
  le(w, samples, 4);
  w += std::string(samples, '\x80');
  std::ofstream(path, std::ios::binary) << w;
}

// Silent MPEG-1 layer III frames: 128 kbit/s, 44.1 kHz, stereo, 417 bytes each.
void writeMp3(const std::filesystem::path& path, int frames) {
  std::string frame("\xFF\xFB\x90\x00", 4);
  frame += std::string(417 - 4, '\0');
  std::ofstream file(path, std::ios::binary);
  for (int i = 0; i < frames; ++i) file << frame;
}

TEST(MciCommand, EveryFormTheRunTimeAndScriptsSendIsRead) {
  struct Case {
    const char16_t* text;
    MciVerb verb;
    const char16_t* device;
    std::function<void(const MciCommand&)> check;
  };
  const Case cases[] = {
      {u"open \"/home/a b/My Song.mid\" type sequencer alias orvmedia", MciVerb::Open,
       u"/home/a b/My Song.mid",
       [](const MciCommand& c) {
         EXPECT_EQ(c.type, u"sequencer");
         EXPECT_EQ(c.alias, u"orvmedia");
       }},
      // Quotes and command words inside the quoted path stay in the path.
      {u"open \"/tmp/say \"hi\" alias x.wav\" alias orvmedia", MciVerb::Open,
       u"/tmp/say \"hi\" alias x.wav",
       [](const MciCommand& c) { EXPECT_EQ(c.alias, u"orvmedia"); }},
      {u"open \"/v/clip.avi\" alias orvmedia parent 4242 style 1073741824", MciVerb::Open,
       u"/v/clip.avi",
       [](const MciCommand& c) {
         EXPECT_EQ(c.parent, 4242);
         EXPECT_EQ(c.style, 1073741824);
       }},
      {u"open cdaudio", MciVerb::Open, u"cdaudio", nullptr},
      {u"open D: type cdaudio", MciVerb::Open, u"D:",
       [](const MciCommand& c) { EXPECT_EQ(c.type, u"cdaudio"); }},
      {u"play orvmedia", MciVerb::Play, u"orvmedia",
       [](const MciCommand& c) { EXPECT_FALSE(c.from); }},
      {u"play orvmedia from 0", MciVerb::Play, u"orvmedia",
       [](const MciCommand& c) { EXPECT_EQ(c.from, 0); }},
      {u"play orvmedia from 1500 to 3000 wait", MciVerb::Play, u"orvmedia",
       [](const MciCommand& c) {
         EXPECT_EQ(c.to, 3000);
         EXPECT_TRUE(c.wait);
       }},
      {u"play cdaudio from 3", MciVerb::Play, u"cdaudio",
       [](const MciCommand& c) { EXPECT_EQ(c.from, 3); }},
      {u"play cdaudio from 02:01:30:00", MciVerb::Play, u"cdaudio",
       [](const MciCommand& c) { EXPECT_EQ(c.position, u"02:01:30:00"); }},
      {u"set orvmedia time format milliseconds", MciVerb::Set, u"orvmedia",
       [](const MciCommand& c) { EXPECT_EQ(c.timeFormat, u"milliseconds"); }},
      {u"set cdaudio time format tmsf", MciVerb::Set, u"cdaudio",
       [](const MciCommand& c) { EXPECT_EQ(c.timeFormat, u"tmsf"); }},
      {u"stop orvmedia wait", MciVerb::Stop, u"orvmedia",
       [](const MciCommand& c) { EXPECT_TRUE(c.wait); }},
      {u"stop cdaudio wait", MciVerb::Stop, u"cdaudio", nullptr},
      {u"close orvmedia", MciVerb::Close, u"orvmedia", nullptr},
      {u"close cdaudio", MciVerb::Close, u"cdaudio", nullptr},
      {u"pause orvmedia", MciVerb::Pause, u"orvmedia", nullptr},
      {u"pause cdaudio", MciVerb::Pause, u"cdaudio", nullptr},
      {u"resume orvmedia", MciVerb::Resume, u"orvmedia", nullptr},
      {u"resume cdaudio", MciVerb::Resume, u"cdaudio", nullptr},
      {u"seek orvmedia to start", MciVerb::Seek, u"orvmedia",
       [](const MciCommand& c) { EXPECT_EQ(c.from, 0); }},
      {u"status orvmedia mode", MciVerb::Status, u"orvmedia",
       [](const MciCommand& c) { EXPECT_EQ(c.item, MciStatusItem::Mode); }},
      {u"status cdaudio mode", MciVerb::Status, u"cdaudio", nullptr},
      {u"status orvmedia position", MciVerb::Status, u"orvmedia",
       [](const MciCommand& c) { EXPECT_EQ(c.item, MciStatusItem::Position); }},
      {u"status cdaudio position", MciVerb::Status, u"cdaudio", nullptr},
      {u"status orvmedia Length", MciVerb::Status, u"orvmedia",
       [](const MciCommand& c) { EXPECT_EQ(c.item, MciStatusItem::Length); }},
      {u"status cdaudio length", MciVerb::Status, u"cdaudio", nullptr},
      {u"status cdaudio length track 03", MciVerb::Status, u"cdaudio",
       [](const MciCommand& c) {
         EXPECT_EQ(c.item, MciStatusItem::TrackLength);
         EXPECT_EQ(c.track, 3);
       }},
      {u"status cdaudio number of tracks", MciVerb::Status, u"cdaudio",
       [](const MciCommand& c) { EXPECT_EQ(c.item, MciStatusItem::NumberOfTracks); }},
      {u"where orvmedia source", MciVerb::Where, u"orvmedia",
       [](const MciCommand& c) { EXPECT_EQ(c.rectangleOf, u"source"); }},
      {u"put orvmedia window at 0 0 320 240", MciVerb::Put, u"orvmedia",
       [](const MciCommand& c) {
         EXPECT_EQ(c.rectangle[2], 320);
         EXPECT_EQ(c.rectangle[3], 240);
       }},
      {u"  PLAY   OrvMedia   FROM 0  ", MciVerb::Play, u"OrvMedia", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    Text error;
    std::optional<MciCommand> command = ParseMciCommand(c.text, error);
    ASSERT_TRUE(command) << toUtf8(error);
    EXPECT_EQ(command->verb, c.verb);
    EXPECT_EQ(command->device, c.device);
    if (c.check) c.check(*command);
  }
}

TEST(MciCommand, UnreadableStringsAreErrorsNamingTheirPart) {
  struct Case {
    const char16_t* text;
    const char16_t* unreadable;
  };
  const Case cases[] = {
      {u"format c:", u"format"},
      {u"play", u"play"},
      {u"", u""},
      {u"status orvmedia", u"…"},
      {u"status orvmedia volume", u"volume"},
      {u"set orvmedia time format frames", u"frames"},
      {u"open \"/tmp/unclosed.wav alias orvmedia", u"\"/tmp/unclosed.wav alias orvmedia"},
      {u"play orvmedia from soon", u"soon"},
      {u"stop orvmedia; close all", u"close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    Text error;
    EXPECT_FALSE(ParseMciCommand(c.text, error));
    EXPECT_EQ(error, c.unreadable);
  }
}

TEST(MciInterpreter, AWaveFileOpensPlaysAndAnswersInMilliseconds) {
  TempFolder folder;
  writeWave(folder.path / "a b.wav", 400);
  MciInterpreter mci;
  Text reply, error;
  const std::string path = (folder.path / "a b.wav").string();
  ASSERT_TRUE(mci.run(fromUtf8("open \"" + path + "\" alias Clip"), reply, error)) << toUtf8(error);
  ASSERT_TRUE(mci.run(u"status clip length", reply, error));
  EXPECT_EQ(reply, u"400");
  ASSERT_TRUE(mci.run(u"status clip mode", reply, error));
  EXPECT_EQ(reply, u"stopped");
  ASSERT_TRUE(mci.run(u"play clip from 100", reply, error));
  ASSERT_TRUE(mci.run(u"status clip mode", reply, error));
  EXPECT_EQ(reply, u"playing");
  ASSERT_TRUE(mci.run(u"pause clip", reply, error));
  ASSERT_TRUE(mci.run(u"status clip mode", reply, error));
  EXPECT_EQ(reply, u"paused");
  ASSERT_TRUE(mci.run(u"status clip position", reply, error));
  EXPECT_GE(std::stoi(toUtf8(reply)), 100);
  EXPECT_TRUE(mci.run(u"where clip source", reply, error));
  EXPECT_EQ(reply, u"0 0 0 0");
  ASSERT_TRUE(mci.run(u"close clip", reply, error));
  EXPECT_FALSE(mci.run(u"status clip mode", reply, error));
  EXPECT_EQ(error, u"デバイス「clip」は開かれていません。");
  EXPECT_FALSE(mci.run(u"open cdaudio", reply, error));
  EXPECT_EQ(error, u"CDオーディオのデバイスがありません。");
  EXPECT_FALSE(mci.run(u"open \"/no/such/file.wav\" alias x", reply, error));
}

TEST(MediaScripts, AWaveFilePlaysToItsEndWithoutASoundCard) {
  TempFolder folder;
  writeWave(folder.path / "tone.wav", 300);
  ScriptHarness h;
  const std::string file = (folder.path / "tone.wav").string();
  // Read while it plays, after its end, and after the stop, in one run: the end of a run
  // stops whatever plays.
  EXPECT_EQ(h.run("「" + file +
                  "」を再生\n"
                  "メディアの状態を表示\n"
                  "ビデオの長さを表示\n"
                  "ビデオの時間を表示\n"
                  "0.5を待て\n"
                  "メディアの状態を表示\n"
                  "ビデオの位置を表示\n"
                  "停止\n"
                  "メディアの状態を表示\n"),
            u"再生中\n0.3\n00:00\n停止中\n0.3\n\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(MediaScripts, PauseTwiceResumesAndAfterStopDoesNothing) {
  TempFolder folder;
  writeWave(folder.path / "tone.wav", 2000);
  ScriptHarness h;
  const std::string file = (folder.path / "tone.wav").string();
  EXPECT_EQ(h.run("「" + file +
                  "」を再生\n一時停止\nメディアの状態を表示\n一時停止\nメディアの状態を表示\n"
                  "停止\n一時停止\nメディアの状態を表示\n"),
            u"一時停止中\n再生中\n\n");
}

TEST(MediaScripts, RepeatPlayStartsAgainOnceTheMediumHasEnded) {
  TempFolder folder;
  writeWave(folder.path / "tone.wav", 200);
  ScriptHarness h;
  const std::string file = (folder.path / "tone.wav").string();
  // A wave file played with repeat plays to its end before the command returns; the next
  // statement finds it stopped and starts it again.
  EXPECT_EQ(h.run("「" + file + "」をリピート再生\nメディアの状態を表示\n"), u"再生中\n");
}

TEST(MediaScripts, AMissingFileIsReportedAndNothingPlays) {
  ScriptHarness h;
  EXPECT_EQ(h.run("「/no/such/tune.mid」を再生\nメディアの状態を表示\n"), u"\n");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{201});
}

TEST(MediaScripts, CdAudioReportsTheDeviceError) {
  ScriptHarness h;
  h.run("「CD」を再生\n");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{499});
}

TEST(MediaScripts, AnUnknownPropertyNamesItself) {
  ScriptHarness h;
  h.run("ＣＤの音量を表示\n");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{102});
}

TEST(MediaScripts, MciStringsAnswerThroughTheAnswer) {
  TempFolder folder;
  writeWave(folder.path / "it's a \"song\".wav", 250);
  ScriptHarness h;
  const std::string file = (folder.path / "it's a \"song\".wav").string();
  EXPECT_EQ(h.run("「open \"" + file +
                  "\" alias tune」をMCIに命令\n"
                  "「status tune length」をMCIに命令\nそれを表示\n"
                  "「close tune」をMCIに命令\n"),
            u"250\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(MediaScripts, Mp3TagsAreWrittenAndReadBack) {
  TempFolder folder;
  writeMp3(folder.path / "song.mp3", 40);
  ScriptHarness h;
  const std::string file = (folder.path / "song.mp3").string();
  h.run("ＭＰ３のファイル名は　「" + file +
        "」\n"
        "ＭＰ３のタイトルは　「春の歌」\n"
        "ＭＰ３のアーティストは　「山田　花子」\n"
        "ＭＰ３のアルバムは　「四季」\n"
        "ＭＰ３のリリース年は　2024\n"
        "ＭＰ３のジャンルは　8\n"
        "停止\n");
  ASSERT_TRUE(h.ui.errors.empty()) << toUtf8(h.ui.errors[0].text);
  TagRecord tags;
  std::string error;
  ASSERT_TRUE(ReadTags(file, tags, error)) << error;
  EXPECT_EQ(tags.title, u"春の歌");
  EXPECT_EQ(tags.artist, u"山田　花子");
  EXPECT_EQ(tags.album, u"四季");
  EXPECT_EQ(tags.year, 2024);
  EXPECT_EQ(tags.genre, 8);
  EXPECT_EQ(
      h.run("ＭＰ３のファイル名は　「" + file +
            "」\n"
            "ＭＰ３のタイトルを表示\nＭＰ３のアーティストを表示\nＭＰ３のサンプルレートを表示\n"
            "ＭＰ３のスピーカを表示\n"),
      u"春の歌\n山田　花子\n44100\nステレオ\n");
}

// Headless runs make sound when a sound device is there, unless the user asked for none;
// without a device nothing waits for one.
TEST(MediaChoice, SoundWhereADeviceIsThereUnlessTheUserSaidNone) {
  struct Case {
    const char* setting;
    bool device;
    bool sound;
  };
  const Case cases[] = {
      {nullptr, true, true}, {"", true, true},        {"pulse", true, true},
      {"none", true, false}, {nullptr, false, false}, {"none", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + (c.device ? " device" : ""));
    EXPECT_EQ(MakesSound(c.setting, c.device), c.sound);
  }
}

// The MP3 player's volume and speed act on the player and read back; what the player
// cannot do (two sides at different volumes, another output rate, a pitch of its own) is
// refused with the reason, and the setting stays as it was.
TEST(MediaScripts, Mp3VolumeAndSpeedActAndWhatCannotBeDoneIsRefused) {
  TempFolder folder;
  writeMp3(folder.path / "song.mp3", 40);  // 1.04 s
  ScriptHarness h;
  const std::string file = (folder.path / "song.mp3").string();
  EXPECT_EQ(h.run("ＭＰ３のボリュームは　40\n"  // before a file: taken when one opens
                  "「" +
                  file +
                  "」を再生\n"
                  "ＭＰ３の再生速度は　200\n"
                  "ＭＰ３の再生速度を表示\nＭＰ３のピッチを表示\n"
                  "ＭＰ３のボリューム左を表示\nＭＰ３のボリューム右を表示\n"
                  "ＭＰ３のレートを表示\n"
                  "0.7を待て\n"
                  "メディアの状態を表示\n"
                  "ＭＰ３のボリューム左は　10\n"
                  "ＭＰ３のピッチは　150\n"
                  "ＭＰ３のピッチは　200\n"
                  "ＭＰ３のレートは　8000\n"
                  "ＭＰ３のモードは　0\n"
                  "ＭＰ３のモードは　7\n"
                  "ＭＰ３の再生速度は　0\n"
                  "ＭＰ３のボリューム左を表示\nＭＰ３の再生速度を表示\n"),
            u"200\n200\n40\n40\n44100\n停止中\n40\n200\n");
  // At twice the speed the 1.04 s file has ended within 0.7 s.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{403, 403, 403, 403, 403}));
  ASSERT_EQ(h.errorFirstLines().size(), 5u);
  EXPECT_NE(h.errorFirstLines()[1].find(u"MP3の設定を変更できませんでした。"), Text::npos);
  // A new run starts at the recorded speed and full volume.
  EXPECT_EQ(h.run("ＭＰ３の再生速度を表示\nＭＰ３のボリューム右を表示\n"), u"100\n100\n");
}

// The tempo a script sets lasts as long as the program, so a later run of the same
// engine plays at it; the instrument starts at 1 again in every run.
TEST(MediaScripts, TheTempoOutlivesTheRunAndTheInstrumentDoesNot) {
  VirtualMusicClock clock;
  RecordingMidiOut out(clock);
  SetPerformanceDevices(&out, &clock);
  ScriptHarness h;
  // Note-on and note-off times of channel 0, and the programs sent, of one run.
  auto play = [&](const char* program) {
    out.messages.clear();
    h.run(program);
    std::vector<int64_t> times;
    std::vector<int> programs;
    for (const TimedMidiMessage& m : out.messages) {
      const int kind = m.message & 0xF0;
      if (kind == 0x90 || kind == 0x80) times.push_back(m.milliseconds);
      if (kind == 0xC0) programs.push_back(static_cast<int>(m.message >> 8 & 0x7F));
    }
    return std::pair(times, programs);
  };
  auto [first, firstPrograms] = play("テンポは　240\n音色は　5\n「ド」を演奏\n");
  auto [second, secondPrograms] = play("「ド」を演奏\n");
  auto [third, thirdPrograms] = play("テンポは　0\n「ド」を演奏\n");
  SetPerformanceDevices(nullptr, nullptr);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  ASSERT_EQ(third.size(), 2u);
  EXPECT_EQ(first[1] - first[0], 250);    // a quarter at 240
  EXPECT_EQ(second[1] - second[0], 250);  // still 240 in the next run
  EXPECT_EQ(third[1] - third[0], 500);    // 0 stands for 120
  EXPECT_EQ(firstPrograms, std::vector<int>{5});
  EXPECT_EQ(secondPrograms, std::vector<int>{1});
  EXPECT_TRUE(h.ui.errors.empty());
}

#ifdef ORVANTA_BINARY
TEST(MediaScripts, RecordMidiKeepsEveryNoteOfTheRun) {
  TempFolder folder;
  const std::filesystem::path script = folder.path / "tune.orv";
  std::ofstream(script) << "テンポは　240\n「ド レ, ソ」を演奏\n";
  const std::filesystem::path midi = folder.path / "tune.mid";
  const std::string command = std::string("ORVANTA_AUDIO=none ") + ORVANTA_BINARY +
                              " --headless --record-midi '" + midi.string() + "' '" +
                              script.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(midi, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MidiSong song;
  std::string error;
  ASSERT_TRUE(ReadMidiSong(bytes, song, error)) << error;
  std::vector<std::pair<int, int64_t>> ons;  // channel × 256 + note, time
  int offs = 0;
  for (const TimedMidiMessage& m : song.messages) {
    const int status = m.message & 0xFF;
    if ((status & 0xF0) == 0x90 && (m.message >> 16 & 0x7F))
      ons.push_back(
          {(status & 0x0F) * 256 + static_cast<int>(m.message >> 8 & 0x7F), m.milliseconds});
    if ((status & 0xF0) == 0x80) ++offs;
  }
  ASSERT_EQ(ons.size(), 3u);
  EXPECT_EQ(ons[0].first, 60);
  EXPECT_EQ(ons[1].first, 256 + 67);
  EXPECT_EQ(ons[2].first, 62);
  // A quarter at 240 lasts 250 ms; the next note follows one cycle after the note-off.
  // (Real time on a busy machine: the lower bound is what the notation fixes.)
  EXPECT_GE(ons[2].second - ons[0].second, 250);
  EXPECT_LT(ons[2].second - ons[0].second, 1000);
  EXPECT_EQ(offs, 3);
}
#endif

}  // namespace
}  // namespace orv
