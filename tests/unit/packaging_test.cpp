// Packaged programs: the end of the executable image (ELF and PE), the container and its
// start-script encoding, attachment names and the attachment folder, the packaged start,
// and scrambled ".orx" scripts.
#include "host/packaging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/prepare.h"
#include "host/executable_image.h"
#include "host/start.h"
#include "library/families.h"
#include "support/script_harness.h"
#include "util/paths.h"
#include "util/scrambled_script.h"

namespace orv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

void put32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// A Windows executable shaped as the reader expects: "MZ", the PE header at 0x80, two
// sections, the last one's raw data ending at 0x400.
std::string peImage() {
  std::string image(0x400, '\0');
  image[0] = 'M', image[1] = 'Z';
  image[0x3C] = '\x80';
  image.replace(0x80, 4, "PE\0\0"s);
  image[0x86] = 2;
  const size_t lastSection = 0x80 + 248 + 40;
  put32(image, lastSection + 16, 0x180);  // SizeOfRawData
  put32(image, lastSection + 20, 0x280);  // PointerToRawData
  return image;
}

// A 32-bit big-endian ELF image: the header, one program header whose segment ends at 100,
// no section headers.
std::string elf32BigEndian() {
  std::string image(100, '\0');
  image.replace(0, 4, "\177ELF");
  image[4] = 1, image[5] = 2, image[6] = 1;
  image[0x1F] = 52;        // e_phoff
  image[0x2B] = 32;        // e_phentsize
  image[0x2D] = 1;         // e_phnum
  image[52 + 0x13] = 100;  // p_filesz of the segment at offset 0
  return image;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ExecutableImage, ElfEndsWhereItsTablesAndSegmentsEnd) {
  const std::string self = readAll("/proc/self/exe");
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(ElfImageEnd(self), self.size());
  EXPECT_EQ(ImageEnd(self + "INFO:0414"), self.size());  // appended data is not image

  const std::string small = elf32BigEndian();
  EXPECT_EQ(ImageEnd(small + "INFO:"), 100u);
  EXPECT_EQ(ElfImageEnd(small.substr(0, 90)), std::nullopt);  // its segment passes the end
  EXPECT_EQ(ElfImageEnd(self.substr(0, 64)), std::nullopt);   // its tables lie beyond
  // A 64-bit header without tables, cut short: the image would end past the file.
  std::string cut = self.substr(0, 62);
  cut.replace(0x20, 0x10, 0x10, '\0');  // no program or section header table
  cut[0x38] = cut[0x39] = cut[0x3C] = cut[0x3D] = '\0';
  EXPECT_EQ(ElfImageEnd(cut), std::nullopt);
}

TEST(ExecutableImage, PeEndsAfterTheLastSectionsRawData) {
  const std::string pe = peImage();
  EXPECT_EQ(PeImageEnd(pe), 0x400u);
  EXPECT_EQ(ImageEnd(pe + "INFO:"), 0x400u);
  EXPECT_EQ(PeImageEnd(pe.substr(0, 0x3FF)), std::nullopt);
  std::string noPe = pe;
  noPe[0x81] = 'X';
  EXPECT_EQ(ImageEnd(noPe), std::nullopt);
  EXPECT_EQ(ImageEnd("plain text, no program"), std::nullopt);
}

TEST(StartScript, DigitsAreTheBytesBackwards) {
  EXPECT_EQ(EncodeStartScript(u"A\r\n"), "E114");  // 41, then the line break 1E
  EXPECT_EQ(DecodeStartScript("0A28"), u"あ");     // 82A0, as a Windows packer wrote it
  EXPECT_EQ(DecodeStartScript("1B"), u"ｱ");        // a half-width katakana is one byte
  EXPECT_EQ(DecodeStartScript("0A28a1"),
            u"\x1A"
            u"あ");
  for (const char16_t* text : {u"「こんにちは」を表示\r\n\r\nｱｲｳｴｵ\r\n", u"", u"a\tb\rc"}) {
    auto encoded = EncodeStartScript(text);
    ASSERT_TRUE(encoded) << toUtf8(text);
    EXPECT_EQ(DecodeStartScript(*encoded), Text(text));
  }
  Text problem;
  EXPECT_EQ(EncodeStartScript(u"絵文字😀", &problem), std::nullopt);
  EXPECT_EQ(problem, u"😀");
  EXPECT_EQ(DecodeStartScript("414"), std::nullopt);
  EXPECT_EQ(DecodeStartScript("4G"), std::nullopt);
}

TEST(Container, RecordsRoundTripWhateverTheirBytes) {
  const std::vector<Attachment> attachments{
      {u"a.txt", "abc"},
      {u"絵/b.bin", "x/\\//FILE:y/END/\0\0z"s},  // markers inside the data are data
      {u"empty", ""},
  };
  const Bytes container = BuildContainer(*EncodeStartScript(u"「やあ」を表示"), attachments);
  ContainerReading r = ParseContainer(container, u"prog");
  ASSERT_TRUE(r.program) << toUtf8(r.error);
  EXPECT_EQ(r.program->startScript, u"「やあ」を表示");
  ASSERT_EQ(r.program->attachments.size(), 3u);
  for (size_t i = 0; i < attachments.size(); ++i) {
    EXPECT_EQ(r.program->attachments[i].name, attachments[i].name);
    EXPECT_EQ(r.program->attachments[i].data, attachments[i].data);
  }

  ContainerReading scriptOnly = ParseContainer("INFO:" + *EncodeStartScript(u"表示"), u"prog");
  ASSERT_TRUE(scriptOnly.program);
  EXPECT_EQ(scriptOnly.program->startScript, u"表示");
  EXPECT_TRUE(scriptOnly.program->attachments.empty());
}

TEST(Container, DamageIsReportedNeverRead) {
  // A container as written before check lines existed: its own marks are all it has.
  const Bytes good = "INFO:14//FILE:a.txt,3/\\abc/END/\0\0"s;
  const struct {
    std::string data;
    const char* message;
  } cases[] = {
      {"", "この実行ファイルにはプログラムが添付されていません。"},
      {"junk", "この実行ファイルにはプログラムが添付されていません。"},
      {"INFO:", "添付されたプログラムが空です。"},
      {"INFO:14Z", "添付されたファイルが壊れています（プログラムの部分が読めません）。"},
      {good.substr(0, good.size() - 9),
       "添付されたファイルが壊れています（添付ファイル「a.txt」が途中で切れています）。"},
      {good.substr(0, good.size() - 5),
       "添付されたファイルが壊れています（添付ファイル「a.txt」の終わりの印がありません）。"},
      {"INFO:14//FILE:a.txt,3",
       "添付されたファイルが壊れています（添付ファイルの記録の見出しが終わっていません）。"},
      {"INFO:14//FILE:a.txt,x/\\abc/END/",
       "添付されたファイルが壊れています（添付ファイルの大きさが読めません）。"},
      {"INFO:14//FILE:a.txt/\\abc/END/",
       "添付されたファイルが壊れています（添付ファイルの大きさが読めません）。"},
      {"INFO:14//FILE:a,99999999999999999999/\\",
       "添付されたファイルが壊れています（添付ファイルの大きさが読めません）。"},
      {"INFO:14//FILE:../a,3/\\abc/END/",
       "添付されたファイルが壊れています（添付ファイルの名前「../"
       "a」はフォルダの外を指しています）。"},
      {"INFO:14//FILE:,3/\\abc/END/",
       "添付されたファイルが壊れています（添付ファイルの名前「」が使えません）。"},
      {good + "garbage",
       "添付されたファイルが壊れています（添付ファイルの記録の始まりがありません）。"},
  };
  for (const auto& c : cases) {
    ContainerReading r = ParseContainer(c.data, u"/x/prog");
    EXPECT_FALSE(r.program) << c.data;
    EXPECT_EQ(toUtf8(r.error), c.message + "\r\n/x/prog"s) << c.data;
  }
}

// A container with its check line is refused whole when any byte after "INFO:" was cut
// or changed, so no part of a damaged program ever runs.
TEST(Container, AnyCutOrChangedByteIsFoundByTheCheckLine) {
  const Bytes good =
      BuildContainer(*EncodeStartScript(u"「やあ」を表示\r\n「続き」を表示"), {{u"a.txt", "abc"}});
  ASSERT_TRUE(ParseContainer(good, u"/x/prog").program);
  std::vector<Bytes> damaged;
  for (size_t cut = 5; cut < good.size(); cut += 3) damaged.push_back(good.substr(0, cut));
  for (size_t at = 5; at < good.size(); ++at) {
    Bytes flipped = good;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
    damaged.push_back(flipped);
  }
  for (const Bytes& data : damaged) {
    ContainerReading r = ParseContainer(data, u"/x/prog");
    EXPECT_FALSE(r.program) << data;
    EXPECT_TRUE(endsWith(r.error, u"\r\n/x/prog")) << toUtf8(r.error);
  }
}

TEST(Container, AttachmentNamesStayInsideTheFolder) {
  const struct {
    const char16_t* name;
    std::optional<std::string> path;
  } cases[] = {
      {u"a.png", "a.png"},
      {u"pics/a.png", "pics/a.png"},
      {u"pics\\sub\\a.png", "pics/sub/a.png"},
      {u"./pics//a.png", "pics/a.png"},
      {u"C:\\Users\\me\\a.png", "a.png"},  // a Windows packer's full path: its last part
      {u"/etc/passwd", "passwd"},
      {u"C:a.png", "a.png"},
      {u"../a.png", std::nullopt},
      {u"pics/../../a.png", std::nullopt},
      {u"..\\a.png", std::nullopt},
      {u"..", std::nullopt},
      {u"pics/", std::nullopt},
      {u"", std::nullopt},
      {u"C:", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AttachmentPath(c.name), c.path) << toUtf8(c.name);
}

// Each test gets its own temporary folder as TMPDIR and comes back to the current folder.
class PackagingFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("TMPDIR")) savedTmp_ = old;
    savedCwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "orvanta-packaging-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directory(root + "/tmp");
    ::setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(savedCwd_);
    if (savedTmp_)
      ::setenv("TMPDIR", savedTmp_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    fs::remove_all(root);
  }

  bool temporaryFolderEmpty() const { return fs::is_empty(root + "/tmp"); }

  std::string writeFile(const std::string& name, const std::string& bytes) {
    const std::string path = root + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string root;

 private:
  std::optional<std::string> savedTmp_;
  fs::path savedCwd_;
};

TEST_F(PackagingFolder, AttachmentFolderIsPrivateAndGoesAway) {
  std::string where;
  {
    AttachmentFolder folder;
    ASSERT_TRUE(folder.create());
    where = folder.path();
    EXPECT_EQ(where.rfind(root + "/tmp/orvanta-", 0), 0u) << where;
    struct stat st {};
    ASSERT_EQ(::stat(where.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(folder.extract("pics/sub/a.png", "png"));
    EXPECT_TRUE(folder.extract("pics/sub/a.png", "second"));  // an earlier one is replaced
    EXPECT_TRUE(folder.extract("run.sh", "#!/bin/sh\n"));
    EXPECT_EQ(readAll(where + "/pics/sub/a.png"), "second");
    EXPECT_EQ(fs::status(where + "/run.sh").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    EXPECT_EQ(fs::status(where + "/pics/sub/a.png").permissions() & fs::perms::others_read,
              fs::perms::none);
    EXPECT_FALSE(folder.extract("pics/sub/a.png/x", "under a file"));
  }
  EXPECT_FALSE(fs::exists(where));
}

// A packaged program whose image is the PE fixture: the reader finds its container the way
// it finds a Windows program's.
class PackagedStart : public PackagingFolder {
 protected:
  void SetUp() override {
    PackagingFolder::SetUp();
    // The temporary folder, as the file family gives it to scripts.
    BindFunctions(*h.engine, {{u"テンポラリフォルダ",
                               [](Orv&, Text& result, const Text&) { result = TempFolder(); }}});
  }

  std::string packagedProgram(TextView script, const std::vector<Attachment>& attachments) {
    return writeFile("prog.exe",
                     peImage() + BuildContainer(*EncodeStartScript(script), attachments));
  }

  ScriptHarness h;
};

TEST_F(PackagedStart, RunsItsScriptWithItsAttachmentsThenRemovesThem) {
  const std::string program = packagedProgram(
      u"符号化（「［テンポラリフォルダ］a.txt」）を表示\r\n"
      u"符号化（「［テンポラリフォルダ］pics/b.dat」）を表示\r\n"
      u"符号化（「［テンポラリフォルダ］comp.dll」）を表示\r\n"
      u"符号化（「［テンポラリフォルダ］c.txt」）を表示",
      {{u"a.txt", "abc"},
       {u"pics\\b.dat", "ab"},
       {u"comp.dll", "a"},  // a component: extracted with the rest, not registered
       {u"C:\\work\\c.txt", "abcd"}});
  EXPECT_EQ(RunPackagedProgram(*h.engine, program, u"一 二"), 0);
  EXPECT_EQ(toUtf8(h.ui.output()), "YWJj\nYWI=\nYQ==\nYWJjZA==\n");
  EXPECT_TRUE(h.ui.errors.empty()) << toUtf8(h.ui.errors[0].text);
  EXPECT_EQ(h.engine->startupText, u"一 二");  // the script's command line
  EXPECT_EQ(h.engine->runMode, kPackaged);
  EXPECT_TRUE(temporaryFolderEmpty());
  EXPECT_EQ(std::getenv("TMPDIR"), root + "/tmp");
  EXPECT_EQ(fs::current_path(), fs::path(root));  // the program's folder
}

TEST_F(PackagedStart, RestrictionSwitchKeepsItFromStarting) {
  const std::string program = packagedProgram(u"「動いた」を表示", {{u"a.txt", "abc"}});
  h.engine->readRestrictionSettings = [] { return std::pair<Text, Text>(u"", u"0"); };
  EXPECT_EQ(RunPackagedProgram(*h.engine, program, u""), 1);
  EXPECT_EQ(StartPackagedProgram(*h.engine, program, u""), 1);
  EXPECT_TRUE(h.ui.messages.empty());
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_TRUE(temporaryFolderEmpty());

  h.engine->readRestrictionSettings = [] { return std::pair<Text, Text>(u"", u"!"); };
  EXPECT_EQ(RunPackagedProgram(*h.engine, program, u""), 0);
  EXPECT_EQ(toUtf8(h.ui.output()), "動いた\n");
}

TEST_F(PackagedStart, DamagedOrMissingContainersAreRefused) {
  const std::string image = writeFile("image-only.exe", peImage());
  EXPECT_EQ(RunPackagedProgram(*h.engine, image, u""), 2);
  const std::string notAProgram = writeFile("notes.txt", "INFO:14");
  EXPECT_EQ(RunPackagedProgram(*h.engine, notAProgram, u""), 2);
  const std::string program = packagedProgram(u"「動いた」を表示", {{u"a.txt", "abcdef"}});
  ::truncate(program.c_str(), static_cast<off_t>(fs::file_size(program) - 10));
  EXPECT_EQ(RunPackagedProgram(*h.engine, program, u""), 2);
  EXPECT_EQ(RunPackagedProgram(*h.engine, root + "/missing.exe", u""), 2);

  ASSERT_EQ(h.ui.errors.size(), 4u);
  EXPECT_TRUE(
      startsWith(h.ui.errors[0].text, u"この実行ファイルにはプログラムが添付されていません。"));
  EXPECT_EQ(
      h.ui.errors[1].text,
      u"実行ファイルサイズの取得に失敗しました。\r\n\r\n添付されたファイルを展開できません。\r\n" +
          fromUtf8(notAProgram));
  EXPECT_TRUE(startsWith(h.ui.errors[2].text, u"プログラムのファイルが壊れているため"));
  EXPECT_TRUE(startsWith(h.ui.errors[3].text, u"実行ファイルサイズの取得に失敗しました。"));
  EXPECT_TRUE(h.ui.messages.empty());
  EXPECT_TRUE(temporaryFolderEmpty());
}

TEST(PackOption, TakesTheScriptTheFilesAndTheProgram) {
  const char* full[] = {"orvalis", "--pack", "s.orv", "a.png", "-o", "prog", "b.wav"};
  StartOptions o = ParseStartOptions(7, const_cast<char**>(full));
  EXPECT_TRUE(o.pack);
  EXPECT_EQ(o.packInputs, (std::vector<std::string>{"s.orv", "a.png", "b.wav"}));
  EXPECT_EQ(o.packOutput, "prog");
  EXPECT_TRUE(o.misuse.empty());
  EXPECT_TRUE(o.arguments.empty());

  const char* noProgram[] = {"orvalis", "--pack", "s.orv", "-o"};
  EXPECT_FALSE(ParseStartOptions(4, const_cast<char**>(noProgram)).misuse.empty());
  const char* noScript[] = {"orvalis", "--pack", "-o", "prog"};
  EXPECT_FALSE(ParseStartOptions(4, const_cast<char**>(noScript)).misuse.empty());
}

// A scrambled script carries a check line too: a cut or changed file is refused, never
// run in part; a file written before check lines existed is read as it was.
TEST(ScrambledScript, ACutOrChangedFileIsRefused) {
  const Bytes good = *ScrambleScript(u"「一」を表示\r\n「二」を表示");
  EXPECT_FALSE(ScrambledScriptDamaged(good));
  EXPECT_EQ(UnscrambleScript(good), u"「一」を表示\r\n「二」を表示");
  for (size_t at = 0; at < good.size(); ++at) {
    Bytes flipped = good;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
    const bool refused = ScrambledScriptDamaged(flipped);
    // A change inside the mark makes a file without a check line, whose text is garbage.
    EXPECT_TRUE(refused || UnscrambleScript(flipped) != UnscrambleScript(good)) << at;
    if (at >= 8) {
      EXPECT_TRUE(refused) << at;
    }
  }
  for (size_t cut = 8; cut < good.size(); ++cut) {
    EXPECT_TRUE(ScrambledScriptDamaged(good.substr(0, cut))) << cut;
    EXPECT_EQ(UnscrambleScript(good.substr(0, cut)), u"") << cut;
  }
  const std::string path = ::testing::TempDir() + "/cut.orx";
  std::ofstream(path, std::ios::binary) << good.substr(0, good.size() - 3);
  EXPECT_EQ(LoadScriptFile(fromUtf8(path)), std::nullopt);
  ScriptHarness h;
  EXPECT_TRUE(RefuseDamagedScript(*h.engine, fromUtf8(path)));
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_TRUE(startsWith(h.ui.errors[0].text, u"プログラムのファイルが壊れているため"));
  EXPECT_TRUE(h.ui.output().empty());
  ::unlink(path.c_str());
}

TEST(ScrambledScript, RoundTripHidesTheText) {
  const Text source =
      u"手順は　挨拶\r\n  もし　1＝1なら「こんにちは」を表示\r\n終わり\r\n\r\n"
      u"iに1から3まで繰り返す\r\n  挨拶\r\n繰り返し終わり\r\nｶﾀｶﾅ〜";
  auto scrambled = ScrambleScript(source);
  ASSERT_TRUE(scrambled);
  EXPECT_EQ(scrambled->find(toCp932(u"こんにちは")), std::string::npos);
  EXPECT_EQ(scrambled->find(toCp932(u"ちはにんこ")), std::string::npos);
  EXPECT_EQ(UnscrambleScript(*scrambled), replaceAll(source, u"〜", u"～"));  // as CP932 reads it

  Text problem;
  EXPECT_EQ(ScrambleScript(u"a\x1E"
                           u"b",
                           &problem),
            std::nullopt);
  EXPECT_EQ(problem, u"\x1E");
  EXPECT_EQ(ScrambleScript(u"😀", &problem), std::nullopt);
  EXPECT_EQ(problem, u"😀");
}

TEST_F(PackagingFolder, RunningAScrambledScriptLeavesTheFileAlone) {
  const std::string path = writeFile("prog.ORX", *ScrambleScript(u"「隠れた」を表示\r\n3を表示"));
  const std::string before = readAll(path);
  ScriptHarness h;
  h.engine->RunFile(fromUtf8(path), 0, 0);
  EXPECT_EQ(toUtf8(h.ui.output()), "隠れた\n3\n");
  EXPECT_EQ(readAll(path), before);
  EXPECT_EQ(LoadScriptFile(fromUtf8(path)), u"「隠れた」を表示\r\n3を表示");
  EXPECT_EQ(readAll(path), before);

  // "実行" runs it inside the running program, and leaves it as it was too.
  EXPECT_EQ(toUtf8(h.run("「" + path + "」を実行\n「戻った」を表示")), "隠れた\n3\n戻った\n");
  EXPECT_EQ(readAll(path), before);

  EXPECT_EQ(ReadScrambledScript(*h.engine, fromUtf8(root + "/missing.orx")), std::nullopt);
  h.run("「" + root + "/missing.orx」を実行");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{201, 201}));
}

// A cut or changed scrambled script run from a script reports what starting it reports,
// and none of it runs.
TEST_F(PackagingFolder, ADamagedScrambledScriptRunFromAScriptIsReported) {
  const Bytes whole =
      *ScrambleScript(u"「隠れた」を表示\r\n手順は　挨拶\r\n  「やあ」を表示\r\n終わり");
  Bytes flipped = whole;
  flipped[flipped.size() - 3] ^= 0x20;
  const std::string cut = writeFile("cut.orx", whole.substr(0, whole.size() - 4));
  const std::string changed = writeFile("changed.orx", flipped);
  for (const std::string& path : {cut, changed}) {
    for (const char* command : {"を実行", "を参照"}) {
      SCOPED_TRACE(path + command);
      ScriptHarness started;
      EXPECT_TRUE(RefuseDamagedScript(*started.engine, fromUtf8(path)));
      ASSERT_EQ(started.ui.errors.size(), 1u);
      const Text startMessage = started.ui.errors[0].text;

      ScriptHarness h;
      EXPECT_EQ(toUtf8(h.run("「" + path + "」" + command + "\n挨拶\n「続き」を表示")), "続き\n");
      ASSERT_GE(h.ui.errors.size(), 1u);
      const Text& reported = h.ui.errors[0].text;
      EXPECT_EQ(reported.substr(0, startMessage.size()), startMessage) << toUtf8(reported);
    }
  }
}

}  // namespace
}  // namespace orv
