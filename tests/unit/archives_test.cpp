// Archives and backup: packing and unpacking round trips, names from Japanese Windows,
// entries that would leave the destination, failures and restrictions, and the backup.
#include "library/archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/restrictions.h"
#include "support/script_harness.h"
#include "support/temp_folder.h"

namespace orv {
namespace {

using test_support::TempFolder;

namespace fs = std::filesystem;

// Creates the parent folders first, so fixtures can go straight to nested paths such as
// "src/空の/深い/b.bin". Binary mode keeps NUL and 0xFF bytes unchanged. The stream is a temporary, so
// the file is flushed and closed when this statement ends.
void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file as raw bytes. A missing file yields an empty string rather than throwing,
// so a content check against it simply fails.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file and folder below `folder`, as relative names (folders end in "/").
std::set<std::string> treeOf(const fs::path& folder) {
  // A set makes two trees compare equal regardless of the order the iterator visits entries.
  std::set<std::string> out;
  // The throwing overload is used, so a missing folder ends the test with an exception instead of
  // comparing as an empty tree.
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    std::string name = e.path().lexically_relative(folder).string();
    // is_directory follows links, so without the symlink check a link to a folder would gain "/"
    // and look like a real folder. Links are listed by their bare names.
    if (e.is_directory() && !e.is_symlink()) name += "/";
    out.insert(name);
  }
  return out;
}

// Builds archive fixtures with libarchive itself, in a UTF-8 locale.
class FixtureWriter {
 public:
  // Switches this thread to the C.UTF-8 locale before the archive object exists, and keeps it
  // until the object is freed. libarchive then reads the char* path names given here as UTF-8.
  FixtureWriter(const std::string& path, bool zip, const char* options = nullptr,
                const char* filter = nullptr) {
    utf8_ = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    previous_ = ::uselocale(utf8_);
    a_ = archive_write_new();
    // The pax restricted format writes plain ustar headers and adds pax extensions only when an
    // entry needs them, for example a non-ASCII name.
    if (zip)
      archive_write_set_format_zip(a_);
    else
      archive_write_set_format_pax_restricted(a_);
    // A filter name such as "bzip2" compresses the whole tar stream; the bomb test relies on this.
    if (filter) {
      EXPECT_EQ(archive_write_add_filter_by_name(a_, filter), ARCHIVE_OK);
    }
    // Format options such as "hdrcharset=CP932" change how names are stored in the headers.
    if (options) {
      EXPECT_EQ(archive_write_set_options(a_, options), ARCHIVE_OK);
    }
    EXPECT_EQ(archive_write_open_filename(a_, path.c_str()), ARCHIVE_OK);
  }
  // Closing writes the archive's trailer and flushes any filter. A fixture on disk is complete
  // only after the writer is destroyed, which is why the tests scope each writer in its own block
  // before reading the file.
  ~FixtureWriter() {
    archive_write_close(a_);
    archive_write_free(a_);
    ::uselocale(previous_);
    ::freelocale(utf8_);
  }
  // The size must be set before the header is written, because the header records it. Using the
  // size rather than a C string also lets content hold NUL bytes.
  void file(const std::string& name, const std::string& content) {
    archive_entry* e = entry(name, AE_IFREG | 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    EXPECT_EQ(archive_write_header(a_, e), ARCHIVE_OK) << name;
    archive_write_data(a_, content.data(), content.size());
    archive_entry_free(e);
  }
  // A folder entry has only a header: no size and no data.
  void folder(const std::string& name) {
    archive_entry* e = entry(name, AE_IFDIR | 0755);
    EXPECT_EQ(archive_write_header(a_, e), ARCHIVE_OK) << name;
    archive_entry_free(e);
  }
  // A device node (block or character) or a FIFO.
  void special(const std::string& name, int type, int major = 0, int minor = 0) {
    // The entry type is ORed with permission bits. For a FIFO the major and minor numbers stay at
    // their default of 0.
    archive_entry* e = entry(name, type | 0666);
    archive_entry_set_rdevmajor(e, static_cast<dev_t>(major));
    archive_entry_set_rdevminor(e, static_cast<dev_t>(minor));
    EXPECT_EQ(archive_write_header(a_, e), ARCHIVE_OK) << name;
    archive_entry_free(e);
  }
  // The target is stored exactly as given, so fixtures can hold links that point outside the
  // destination.
  void symlink(const std::string& name, const std::string& target) {
    archive_entry* e = entry(name, AE_IFLNK | 0777);
    archive_entry_set_symlink(e, target.c_str());
    EXPECT_EQ(archive_write_header(a_, e), ARCHIVE_OK) << name;
    archive_entry_free(e);
  }

 private:
  // Shared setup for every entry kind. The fixed modification time makes fixtures identical from
  // run to run. The caller frees the returned entry after writing its header.
  archive_entry* entry(const std::string& name, int mode) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_mode(e, static_cast<mode_t>(mode));
    archive_entry_set_mtime(e, 1700000000, 0);
    return e;
  }
  // Owned by the writer and freed in the destructor.
  archive* a_ = nullptr;
  // The locale created in the constructor; the destructor frees it after switching back to
  // previous_.
  locale_t utf8_;
  // The thread locale that was active before construction; the destructor restores it.
  locale_t previous_;
};

// A script line with a path in 「」.
std::string q(const std::string& path) {
  // Other helpers join the result with particles and command words such as を, へ and 圧縮 to form
  // script lines.
  return "「" + path + "」";
}

// Extensions are given without the dot, and matching ignores case ("zip" and "ZIP"). The tar
// abbreviations map to kTar plus a compression. An unknown extension and the empty one both give
// kUnknown with kNone.
TEST(ArchiveKinds, ByExtension) {
  struct Case {
    const char16_t* extension;
    ArchiveFormat format;
    ArchiveCompression compression;
  } cases[] = {
      {u"zip", ArchiveFormat::kZip, ArchiveCompression::kNone},
      {u"ZIP", ArchiveFormat::kZip, ArchiveCompression::kNone},
      {u"lzh", ArchiveFormat::kLzh, ArchiveCompression::kNone},
      {u"tgz", ArchiveFormat::kTar, ArchiveCompression::kGzip},
      {u"tbz", ArchiveFormat::kTar, ArchiveCompression::kBzip2},
      {u"tb2", ArchiveFormat::kTar, ArchiveCompression::kBzip2},
      {u"taz", ArchiveFormat::kTar, ArchiveCompression::kCompress},
      {u"rar", ArchiveFormat::kRar, ArchiveCompression::kNone},
      {u"gca", ArchiveFormat::kGca, ArchiveCompression::kNone},
      {u"txt", ArchiveFormat::kUnknown, ArchiveCompression::kNone},
      {u"", ArchiveFormat::kUnknown, ArchiveCompression::kNone},
  };
  for (const auto& c : cases) {
    ArchiveKind k = ArchiveKindOfExtension(c.extension);
    EXPECT_EQ(k.format, c.format) << toUtf8(c.extension);
    EXPECT_EQ(k.compression, c.compression) << toUtf8(c.extension);
  }
}

// A source tree with Japanese names and a sub-folder.
void makeSourceTree(const TempFolder& t) {
  // Builds files at depths one to three, with non-ASCII names on both files and folders. 空の
  // contains only a folder, so a round trip must keep folders that hold no files directly. b.bin
  // holds NUL and 0xFF to catch text-mode damage.
  writeFile(t / "src/a.txt", "alpha\n");
  writeFile(t / "src/sub/日本語.txt", "日本語の中身");
  writeFile(t / "src/空の/深い/b.bin", std::string("\0\1\2\377", 4));
}

TEST(Pack, RoundTripsEveryWritableKind) {
  // Each kind gets a fresh temporary folder. The archive's own name is non-ASCII too.
  for (const char* extension : {"zip", "tar", "tgz", "tbz", "taz"}) {
    TempFolder t;
    makeSourceTree(t);
    const std::string archive = t / (std::string("書庫.") + extension);
    ScriptHarness h;
    h.run(q(t / "src/*.*") + "を" + q(archive) + "へ圧縮\n" + q(archive) + "を" + q(t / "out") +
          "へ解凍");
    // gtest evaluates the streamed message only when the check fails, so errors[0] is read only
    // when the list is not empty.
    EXPECT_TRUE(h.ui.errors.empty()) << extension << " " << toUtf8(h.ui.errors[0].text);
    // This compares names and structure only; the two checks after it compare contents.
    EXPECT_EQ(treeOf(t.path / "out"), treeOf(t.path / "src")) << extension;
    EXPECT_EQ(readFile(t / "out/sub/日本語.txt"), "日本語の中身") << extension;
    EXPECT_EQ(readFile(t / "out/空の/深い/b.bin"), std::string("\0\1\2\377", 4)) << extension;
    // Every tar variant, compressed or not, is expected to be detected as kTar, so detection
    // reports the container and not the compression filter.
    EXPECT_EQ(DetectArchiveFormat(archive),
              std::string(extension) == "zip" ? ArchiveFormat::kZip : ArchiveFormat::kTar);
  }
}

TEST(Pack, SingleFileFolderAndBaseFolder) {
  TempFolder t;
  makeSourceTree(t);
  ScriptHarness h;
  // An absolute file is packed by its name alone; a relative one under the base folder.
  h.run(q(t / "src/a.txt") + "を" + q(t / "one.zip") + "へ圧縮\n" + "「sub」を" + q(t / "two.tar") +
        "へ" + q(t / "src") + "から圧縮\n" + q(t / "one.zip") + "を" + q(t / "o1") + "へ解凍\n" +
        q(t / "two.tar") + "を" + q(t / "o2") + "へ解凍");
  EXPECT_TRUE(h.ui.errors.empty());
  // The absolute source a.txt appears at the top level, not under its full path. The relative
  // 「sub」 with a base folder after から keeps its "sub/" prefix in o2.
  EXPECT_EQ(treeOf(t.path / "o1"), (std::set<std::string>{"a.txt"}));
  EXPECT_EQ(treeOf(t.path / "o2"), (std::set<std::string>{"sub/", "sub/日本語.txt"}));
}

TEST(Pack, SeveralFilesKeepTheirPlacesBelowTheirCommonFolder) {
  TempFolder t;
  makeSourceTree(t);
  ScriptHarness h;
  // F is a comma-separated list joined with ＆, naming two files in different folders whose common
  // folder is src.
  h.run("F は " + q(t / "src/a.txt") + "＆「,」＆" + q(t / "src/sub/日本語.txt") + "\n" + "Fを" +
        q(t / "list.zip") + "へ圧縮\n" + q(t / "list.zip") + "を" + q(t / "out") + "へ解凍");
  EXPECT_TRUE(h.ui.errors.empty());
  // Relative to src, a.txt stays at the top and 日本語.txt keeps its sub/ folder.
  EXPECT_EQ(treeOf(t.path / "out"), (std::set<std::string>{"a.txt", "sub/", "sub/日本語.txt"}));
  // Nothing is left behind in the current folder or beside the archive.
  EXPECT_EQ(treeOf(t.path).count("list.zip"), 1u);
  // No name containing ".tmp" may remain anywhere in the test folder, including src and out.
  for (const auto& name : treeOf(t.path)) EXPECT_EQ(name.find(".tmp"), std::string::npos);
}

TEST(Pack, ArchiveInsideThePackedFolderDoesNotPackItself) {
  TempFolder t;
  makeSourceTree(t);
  ScriptHarness h;
  h.run(q(t / "src/*.*") + "を" + q(t / "src/self.zip") + "へ圧縮\n" + q(t / "src/*.*") + "を" +
        q(t / "src/self.zip") + "へ圧縮\n" + q(t / "src/self.zip") + "を" + q(t / "out") +
        "へ解凍");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(treeOf(t.path / "out").count("self.zip"), 0u);
  EXPECT_EQ(treeOf(t.path / "out").count("a.txt"), 1u);
}

TEST(Pack, KindsThatCannotBeWrittenAndUnknownKinds) {
  TempFolder t;
  writeFile(t / "a.txt", "x");
  struct Case {
    const char* archive;
    int error;
    const char* firstLine;
  } cases[] = {
      {"x.lzh", 205, "LZH形式の圧縮はできません。"},
      {"x.cab", 205, "CAB形式の圧縮はできません。"},
      {"x.rar", 205, "RAR形式の圧縮はできません。"},
      {"x.gca", 205, "GCA形式の圧縮はできません。"},
      {"x.dat", 206, "圧縮形式が不明です。拡張子を指定してください。"},
  };
  // A fresh harness per case keeps earlier errors out of errorNumbers.
  for (const auto& c : cases) {
    ScriptHarness h;
    h.run(q(t / "a.txt") + "を" + q(t / c.archive) + "へ圧縮");
    // ASSERT rather than EXPECT: if this fails, the [0] lookups below are never reached.
    ASSERT_EQ(h.errorNumbers(), std::vector<int>{c.error}) << c.archive;
    EXPECT_EQ(toUtf8(h.errorFirstLines()[0]), c.firstLine);
    EXPECT_EQ(h.ui.errors[0].icon, MsgIcon::Error);
    // Refused kinds must leave no archive behind.
    EXPECT_FALSE(fs::exists(t / c.archive));
  }
}

TEST(Pack, MissingSourceReportsError207AndWritesNothing) {
  TempFolder t;
  ScriptHarness h;
  // Packing a missing source is expected to report 207 with a Warning icon, where unwritable kinds
  // use Error. The test folder stays empty: no archive and no leftovers.
  h.run(q(t / "none.txt") + "を" + q(t / "x.zip") + "へ圧縮");
  ASSERT_EQ(h.errorNumbers(), std::vector<int>{207});
  EXPECT_NE(h.ui.errors[0].text.find(u"エラー番号：2\r\n"), Text::npos);
  EXPECT_EQ(h.ui.errors[0].icon, MsgIcon::Warning);
  EXPECT_EQ(treeOf(t.path), std::set<std::string>{});
}

TEST(Pack, FailureKeepsTheOldArchive) {
  TempFolder t;
  writeFile(t / "x.zip", "old archive");
  ScriptHarness h;
  // The archive already exists with other bytes. The failed pack must keep those bytes and add no
  // other file.
  h.run(q(t / "none.txt") + "を" + q(t / "x.zip") + "へ圧縮");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{207});
  EXPECT_EQ(readFile(t / "x.zip"), "old archive");
  EXPECT_EQ(treeOf(t.path), std::set<std::string>{"x.zip"});
}

TEST(Unpack, KindIsReadFromTheContentWhenTheExtensionSaysNothing) {
  TempFolder t;
  {
    // The extension says nothing about the kind, so the zip must be recognised by its content. The
    // block closes the writer, which finishes the file before the script reads it.
    FixtureWriter w(t / "data.bin", true);
    w.file("inside.txt", "content");
  }
  writeFile(t / "plain.bin", "just some bytes, no archive at all");
  ScriptHarness h;
  h.run(q(t / "data.bin") + "を" + q(t / "out") + "へ解凍\n" + q(t / "plain.bin") + "を" +
        q(t / "out2") + "へ解凍");
  EXPECT_EQ(readFile(t / "out/inside.txt"), "content");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{206});
  EXPECT_FALSE(fs::exists(t / "out2"));
}

TEST(Unpack, NamesFromJapaneseWindowsAreReadAsCp932) {
  TempFolder t;
  const std::string zip = t / "old.zip";
  {
    // The writer turns the names into CP932 and does not mark them as UTF-8, as the
    // archivers of Japanese Windows did.
    FixtureWriter w(zip, true, "hdrcharset=CP932");
    // Names non-ASCII in both the folder and the file part, so both must be decoded.
    w.file("フォルダ/表.txt", "cp932 name");
  }
  // The fixture really holds the CP932 bytes of the name.
  EXPECT_NE(readFile(zip).find("\x95\x5c.txt"), std::string::npos);
  ScriptHarness h;
  h.run(q(zip) + "を" + q(t / "out") + "へ解凍");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(treeOf(t.path / "out"), (std::set<std::string>{"フォルダ/", "フォルダ/表.txt"}));
  EXPECT_EQ(readFile(t / "out/フォルダ/表.txt"), "cp932 name");
}

// Little-endian bytes of a number.
std::string le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A member (name bytes, content) of a hand-made archive.
using Member = std::pair<std::string, std::string>;

// An lzh archive of stored (-lh0-) members with level-0 headers, as the MS-DOS archivers
// wrote them.
std::string lzhArchive(const std::vector<Member>& members) {
  std::string out;
  for (const auto& [name, content] : members) {
    // This bit-by-bit loop shifts right and XORs in 0xA001 when the dropped bit was 1, the
    // reflected form of CRC-16.
    uint16_t crc = 0;  // CRC-16 (polynomial 0xA001) of the content
    for (unsigned char c : content) {
      crc ^= c;
      for (int i = 0; i < 8; ++i)
        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    // The date word is built from a year counted from 1980 in bits 9 and up, a month in bits 5 and
    // up, and a day in the low bits. It is shifted into the upper half, which leaves the time half
    // zero.
    const uint32_t dosDate = ((2000 - 1980) << 9 | 1 << 5 | 1) << 16;
    // Stored members have equal packed and original sizes, so content.size() is written twice. The
    // name is preceded by its one-byte length, and the CRC comes last.
    const std::string body = "-lh0-" + le(content.size(), 4) + le(content.size(), 4) +
                             le(dosDate, 4) + std::string("\x20\x00", 2) +
                             static_cast<char>(name.size()) + name + le(crc, 2);
    // Each member starts with the body length and a checksum byte: the low 8 bits of the sum of
    // every body byte.
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    out += static_cast<char>(body.size()) + std::string(1, static_cast<char>(sum & 0xFF)) + body +
           content;
  }
  // A single zero byte, read as a header size of 0, ends the archive.
  return out + std::string(1, '\0');
}

// A cabinet of one uncompressed folder, names without the UTF-8 mark.
std::string cabArchive(const std::vector<Member>& members) {
  std::string files, data;
  for (const auto& [name, content] : members) {
    // One file record per member. Its folder offset is data.size() before this member is appended,
    // so with contents "one" and "two" the offsets are 0 and 3. The name ends with a NUL.
    files += le(content.size(), 4) + le(data.size(), 4) + le(0, 2) + le(0x2821, 2) + le(0, 2) +
             le(0x20, 2) + name + std::string(1, '\0');
    data += content;
  }
  // The fixed header is 36 bytes (4+4+4+4+4+4+1+1+2+2+2+2+2), followed by the single 8-byte folder
  // record, so file records start at 44.
  const uint32_t filesAt = 36 + 8;
  // The data block follows directly after the last file record.
  const uint32_t dataAt = filesAt + static_cast<uint32_t>(files.size());
  // One uncompressed block, so the packed and unpacked sizes are the same value. Each size is
  // written in 2 bytes, so only its low 16 bits are kept.
  const std::string block = le(0, 4) + le(data.size(), 2) + le(data.size(), 2) + data;
  // The total size field is the data block's offset plus the block's length.
  return "MSCF" + le(0, 4) + le(dataAt + block.size(), 4) + le(0, 4) + le(filesAt, 4) + le(0, 4) +
         "\x03\x01" + le(1, 2) + le(members.size(), 2) + le(0, 2) + le(0, 2) + le(0, 2) +
         le(dataAt, 4) + le(1, 2) + le(0, 2) + files + block;
}

TEST(Unpack, LzhAndCabNamesFromJapaneseWindowsAreReadAsCp932) {
  // 表 is 0x95 0x5C in CP932: its second byte is the folder separator of these formats.
  const std::string folder = "\x83\x74\x83\x48\x83\x8B\x83\x5F";  // フォルダ
  // The second member's folder is separated with a backslash. The expectations below hold only if
  // each name is decoded as CP932 before that separator is looked for; otherwise 表 would split in
  // two.
  const std::vector<Member> members{{"\x95\x5C.txt", "one"}, {folder + "\\\x95\x5C.txt", "two"}};
  struct Case {
    const char* name;
    std::string bytes;
    ArchiveFormat format;
  } cases[] = {{"old.lzh", lzhArchive(members), ArchiveFormat::kLzh},
               {"old.cab", cabArchive(members), ArchiveFormat::kCab}};
  for (const auto& c : cases) {
    TempFolder t;
    writeFile(t / c.name, c.bytes);
    ScriptHarness h;
    h.run(q(t / c.name) + "を" + q(t / "out") + "へ解凍");
    EXPECT_TRUE(h.ui.errors.empty()) << c.name;
    EXPECT_EQ(readFile(t / "out/表.txt"), "one") << c.name;
    EXPECT_EQ(readFile(t / "out/フォルダ/表.txt"), "two") << c.name;
    EXPECT_EQ(DetectArchiveFormat(t / c.name), c.format) << c.name;
  }
}

// Runs the same entries through both a zip and a tar fixture.
TEST(Unpack, EntriesThatLeaveTheDestinationAreRefused) {
  for (bool zip : {true, false}) {
    TempFolder t;
    const std::string archive = t / (zip ? "evil.zip" : "evil.tar");
    const std::string absolute = t / "absolute.txt";
    {
      FixtureWriter w(archive, zip);
      w.file("good.txt", "good");
      w.file("../dotdot.txt", "bad");
      w.file("sub/../../dotdot2.txt", "bad");
      // `absolute` is a full path into the test folder, so this entry tries to write beside the
      // destination.
      w.file(absolute, "bad");
      w.symlink("link", "../");
      w.symlink("sub/abs", "/");
      w.symlink("sub/fine", "../good.txt");
      w.symlink("dot", ".");
      w.symlink("up", "dot/..");  // inside by its letters, outside through "dot"
      // "link" is refused earlier, so this entry lands in an ordinary folder named link inside
      // dest.
      w.file("link/through.txt", "bad");
      w.file("later.txt", "later");
    }
    fs::create_directories(t / "dest");
    ScriptHarness h;
    h.run(q(archive) + "を" + q(t / "dest") + "へ解凍");
    // All refused entries together produce one 208, and its text names the first of them,
    // ../dotdot.txt.
    EXPECT_EQ(h.errorNumbers(), std::vector<int>{208}) << zip;
    EXPECT_EQ(h.ui.errors[0].icon, MsgIcon::Warning);
    EXPECT_NE(h.ui.errors[0].text.find(u"解凍時にエラーが発生しました。\r\n"
                                       u"展開先の外を指す項目は書き出しません：../dotdot.txt"),
              Text::npos)
        << toUtf8(h.ui.errors[0].text);
    // Nothing outside; the harmless entries are all there ("link" was refused, so the
    // entry below it made a plain folder).
    EXPECT_EQ(treeOf(t.path),
              (std::set<std::string>{
                  fs::path(archive).filename().string(), "dest/", "dest/good.txt", "dest/later.txt",
                  "dest/link/", "dest/link/through.txt", "dest/sub/", "dest/sub/fine", "dest/dot"}))
        << zip;
    // A link that stays inside keeps its relative target exactly as written.
    EXPECT_EQ(fs::read_symlink(t / "dest/sub/fine"), "../good.txt");
  }
}

// Device nodes, FIFOs and sockets are never made, whoever extracts (the superuser too):
// each is skipped and reported with 208, and every ordinary entry is still written.
TEST(Unpack, DeviceNodesAndFifosAreNeverMade) {
  TempFolder t;
  const std::string archive = t / "devices.tar";
  {
    FixtureWriter w(archive, false);
    w.file("before.txt", "before");
    // Block and character devices carry major and minor numbers; the pipe does not.
    w.special("disk", AE_IFBLK, 8, 0);
    w.special("null", AE_IFCHR, 1, 3);
    w.special("pipe", AE_IFIFO);  // (a tar cannot hold a socket; the fuzz target tries one)
    w.file("after.txt", "after");
  }
  ScriptHarness h;
  h.run(q(archive) + "を" + q(t / "dest") + "へ解凍");
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{208});
  // ASSERT guards the [0] below. The single message is expected to name "disk", the first special
  // entry.
  ASSERT_EQ(h.ui.errors.size(), 1u);
  EXPECT_NE(h.ui.errors[0].text.find(u"disk"), Text::npos);
  // Only the two regular files remain, written both before and after the refused entries.
  EXPECT_EQ(treeOf(t / "dest"), (std::set<std::string>{"after.txt", "before.txt"}));
}

// Whether every symbolic link below `folder` leads to a place inside it.
bool linksStayInside(const fs::path& folder) {
  // The root is made canonical so it can be compared with resolved link paths, for example when
  // the temporary folder is reached through a link itself.
  const fs::path root = fs::canonical(folder);
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_symlink()) continue;
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and normalises the rest
    // lexically. A dangling link inside the folder therefore still yields a path under the root.
    const fs::path to = fs::weakly_canonical(e.path(), ec);
    const std::string relative = to.lexically_relative(root).string();
    // An empty relative path means no relative path exists, and a leading ".." means the link
    // leads above the root. Either counts as outside, as does a resolution error. A link to the
    // root itself gives "." and passes.
    if (ec || relative.empty() || relative.rfind("..", 0) == 0) return false;
  }
  return true;
}

// A link whose target is harmless when it is written can be turned outward by a later
// entry ("p" to "q/.." while there is no "q", then "q" to "."); links are judged against
// the tree as the whole archive leaves it.
TEST(Unpack, LinksThatLaterEntriesTurnOutwardAreRemoved) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // in archive order
    bool folderFirst;                                        // "q/" comes first
    std::set<std::string> expected;
  };
  // In "missing q", p to "q/.." is written while q is absent and reads as dest itself. Then q
  // becomes a link to ".", so p resolves to the parent of dest. With folderFirst, the later link q
  // is still expected to replace the empty folder q. In every case only good.txt and the link q
  // remain; in "deeper" the folder a is gone as well.
  const Case cases[] = {
      {"missing q", {{"p", "q/.."}, {"q", "."}}, false, {"good.txt", "q"}},
      {"empty folder q", {{"p", "q/.."}, {"q", "."}}, true, {"good.txt", "q"}},
      {"deeper", {{"a/p", "../q/.."}, {"q", "."}}, false, {"good.txt", "q"}},
  };
  for (const Case& c : cases) {
    TempFolder t;
    const std::string archive = t / "links.tar";
    {
      FixtureWriter w(archive, false);
      w.file("good.txt", "good");
      if (c.folderFirst) w.folder("q");
      for (const auto& [name, target] : c.links) w.symlink(name, target);
    }
    fs::create_directories(t / "dest");
    ScriptHarness h;
    h.run(q(archive) + "を" + q(t / "dest") + "へ解凍");
    // The removed link is reported with one 208, as with links refused at once.
    EXPECT_EQ(h.errorNumbers(), std::vector<int>{208}) << c.name;
    EXPECT_TRUE(linksStayInside(t.path / "dest")) << c.name;
    EXPECT_EQ(treeOf(t.path / "dest"), c.expected) << c.name;
  }
}

// Links of honest archives stay, whether their target comes before or after them.
TEST(Unpack, LinksThatStayInsideAreKept) {
  TempFolder t;
  const std::string archive = t / "honest.tar";
  {
    FixtureWriter w(archive, false);
    w.file("data/x", "x");
    w.symlink("lib/x", "../data/x");
    // lib/y dangles until data/y is written later, so a check made only at write time would
    // wrongly refuse it.
    w.symlink("lib/y", "../data/y");
    w.symlink("lib/here", ".");
    w.file("data/y", "y");
  }
  ScriptHarness h;
  h.run(q(archive) + "を" + q(t / "dest") + "へ解凍");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(readFile(t / "dest/lib/x"), "x");
  EXPECT_EQ(readFile(t / "dest/lib/y"), "y");
  EXPECT_EQ(fs::read_symlink(t / "dest/lib/here"), ".");
}

// Sets ORVANTA_UNPACK_RATIO for one test.
class UnpackRatio {
 public:
  // A null value unsets the variable for the test. The earlier value is saved first so the
  // destructor can put it back.
  explicit UnpackRatio(const char* value) {
    if (const char* old = ::getenv("ORVANTA_UNPACK_RATIO")) old_ = old;
    if (value)
      ::setenv("ORVANTA_UNPACK_RATIO", value, 1);
    else
      ::unsetenv("ORVANTA_UNPACK_RATIO");
  }
  // An earlier value that was set but empty is not told apart from an unset one and ends up unset.
  ~UnpackRatio() {
    if (old_.empty())
      ::unsetenv("ORVANTA_UNPACK_RATIO");
    else
      ::setenv("ORVANTA_UNPACK_RATIO", old_.c_str(), 1);
  }

 private:
  std::string old_;
};

// An archive that would write far more than its size (a few hundred bytes holding 8 MiB
// of zeros) stops with error 208 and leaves no cut file; the user's setting lets it out.
TEST(Unpack, OutputFarBeyondTheArchiveIsRefusedUnlessTheUserAllowsIt) {
  TempFolder t;
  const std::string archive = t / "bomb.tbz";
  // 8 << 20 bytes, 8 MiB of zeros, which bzip2 squeezes into a tiny archive.
  const std::string zeros(8 << 20, '\0');
  {
    FixtureWriter w(archive, false, nullptr, "bzip2");
    w.file("small.txt", "small");
    w.file("zeros.bin", zeros);
  }
  // Under 4096 bytes, 8 MiB is over 2048 times the archive's size. A ratio of 1000 therefore
  // allows under about 4 MB, and 100000 allows about 400 MB.
  ASSERT_LT(fs::file_size(archive), 4096u);
  struct Case {
    const char* ratio;
    bool whole;
  };
  // No setting (the default) and 1000 are refused. 100000 and 0, which means no ratio, extract
  // everything.
  const Case cases[] = {{nullptr, false}, {"1000", false}, {"100000", true}, {"0", true}};
  for (const Case& c : cases) {
    // Restores the variable when each iteration ends.
    UnpackRatio setting(c.ratio);
    const std::string out = t / "out";
    // Removes the previous case's output so each case starts from nothing.
    fs::remove_all(out);
    ScriptHarness h;
    h.run(q(archive) + "を" + q(out) + "へ解凍");
    if (c.whole) {
      EXPECT_TRUE(h.ui.errors.empty()) << (c.ratio ? c.ratio : "default");
      EXPECT_EQ(readFile(out + "/zeros.bin").size(), zeros.size());
    } else {
      EXPECT_EQ(h.errorNumbers(), std::vector<int>{208}) << (c.ratio ? c.ratio : "default");
      EXPECT_NE(
          h.ui.errors[0].text.find(u"書き出す量が限度を超えるため、解凍を止めました：zeros.bin\r\n"
                                   u"（限度は環境変数 ORVANTA_UNPACK_RATIO で変えられます）"),
          Text::npos)
          << toUtf8(h.ui.errors[0].text);
      // A refused file is not left half written.
      EXPECT_FALSE(fs::exists(out + "/zeros.bin"));
    }
    // small.txt comes before the oversized entry and is kept in every case.
    EXPECT_EQ(readFile(out + "/small.txt"), "small");
  }
}

// How much an extraction may write: a ratio over the archive's size (never less than a
// floor, so that a small archive of text is not refused; none with ratio 0), and never
// so much that less than a reserve stays free on the destination.
TEST(Unpack, AllowanceOfAnExtraction) {
  constexpr uint64_t MiB = 1 << 20;
  constexpr uint64_t GiB = MiB << 10;
  struct Case {
    uint64_t archive, free, total;
    double ratio;
    uint64_t expected;
  };
  // Ratio case: 10 MiB × 1000 = 10000 MiB, far below the free space. The next case: 500 GiB free
  // minus a 1 GiB reserve gives 499 GiB. On the 1 GiB disk the reserve is GiB/20, about 51.2 MiB.
  // The last case has only 20 MiB free, less than that reserve, so nothing is allowed despite the
  // ratio.
  const Case cases[] = {
      {1000, 500 * GiB, 1000 * GiB, 1000, kUnpackFloor},        // the floor
      {10 * MiB, 500 * GiB, 1000 * GiB, 1000, 10000 * MiB},     // the ratio
      {10 * MiB, 500 * GiB, 1000 * GiB, 0, 499 * GiB},          // no ratio: 1 GiB reserve
      {10 * MiB, 200 * MiB, 1 * GiB, 0, 200 * MiB - GiB / 20},  // 5 % of a small disk
      {10 * MiB, 20 * MiB, 1 * GiB, 1000, 0},                   // less free than the reserve
  };
  for (const Case& c : cases)
    EXPECT_EQ(UnpackAllowance(c.archive, c.free, c.total, c.ratio), c.expected)
        << c.archive << " " << c.free << " " << c.ratio;
}

TEST(Unpack, DamagedOrMissingArchiveReportsError208) {
  TempFolder t;
  {
    FixtureWriter w(t / "whole.zip", true);
    w.file("a.txt", std::string(5000, 'a'));
  }
  std::string bytes = readFile(t / "whole.zip");
  // Keeps only the first half of a valid zip.
  writeFile(t / "cut.zip", bytes.substr(0, bytes.size() / 2));
  // Starts with the zip entry signature but continues as plain text.
  writeFile(t / "junk.zip", "PK\3\4 this is not really a zip archive");
  for (const char* name : {"cut.zip", "junk.zip", "missing.zip"}) {
    ScriptHarness h;
    h.run(q(t / name) + "を" + q(t / "out") + "へ解凍");
    EXPECT_EQ(h.errorNumbers(), std::vector<int>{208}) << name;
  }
  ScriptHarness h;
  // A separate run checks the message for the missing archive. It contains the same "エラー番号：2" line
  // as the missing-source pack error.
  h.run(q(t / "missing.zip") + "を" + q(t / "out") + "へ解凍");
  EXPECT_NE(h.ui.errors[0].text.find(u"エラー番号：2\r\n"), Text::npos);
}

TEST(Unpack, GcaCannotBeReadHere) {
  TempFolder t;
  writeFile(t / "x.gca", "GCA0");
  ScriptHarness h;
  h.run(q(t / "x.gca") + "を" + q(t / "out") + "へ解凍");
  // GCA is recognised but not read: 999, and no destination folder is made.
  EXPECT_EQ(h.errorNumbers(), std::vector<int>{999});
  EXPECT_FALSE(fs::exists(t / "out"));
}

TEST(Unpack, AttributeSwitchKeepsPermissions) {
  TempFolder t;
  writeFile(t / "src/run.sh", "#!/bin/sh\n");
  fs::permissions(t / "src/run.sh", fs::perms(0755));
  ::umask(077);
  ScriptHarness h;
  h.run(q(t / "src/run.sh") + "を" + q(t / "x.tar") + "へ圧縮\n" + q(t / "x.tar") + "を" +
        q(t / "keep") + "へLHAフォルダ有効＆LHA属性維持で解凍\n" + q(t / "x.tar") + "を" +
        q(t / "plain") + "へ解凍");
  ::umask(022);
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(fs::status(t / "keep/run.sh").permissions(), fs::perms(0755));
  // Without the switches the stored 0755 passes through the umask: 0755 & ~077 = 0700. The keep
  // run has both LHA switches and gets 0755 back.
  EXPECT_EQ(fs::status(t / "plain/run.sh").permissions(), fs::perms(0700));  // the umask applies
}

// Runs a program with restriction category 1 marked (and the switch as given).
ScriptHarness& restricted(ScriptHarness& h, const char16_t* categories, const char16_t* sw) {
  // Replaces the engine's reader of restriction settings with one that returns copies of these
  // values, so no real settings are consulted. Returns h so a call can be chained.
  Text setting = MakeProtectionSetting(categories);
  Text switchValue = sw;
  h.engine->readRestrictionSettings = [setting, switchValue] {
    return std::make_pair(setting, switchValue);
  };
  return h;
}

TEST(Restrictions, FileWritesRestrictedRefusesEveryCommand) {
  TempFolder t;
  makeSourceTree(t);
  {
    FixtureWriter w(t / "in.zip", true);
    w.file("a.txt", "a");
  }
  ScriptHarness h;
  restricted(h, u"1", u"!");
  h.run(q(t / "src/*.*") + "を" + q(t / "new.zip") + "へ圧縮\n" + q(t / "in.zip") + "を" +
        q(t / "out") + "へ解凍\n" + q(t / "src/*.*") + "を" + q(t / "backup") + "へバックアップ");
  // Each of the three commands reports 99, execution goes on to the next line, and none of them
  // writes anything.
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{99, 99, 99}));
  EXPECT_FALSE(fs::exists(t / "new.zip"));
  EXPECT_FALSE(fs::exists(t / "out"));
  EXPECT_FALSE(fs::exists(t / "backup"));
}

TEST(Restrictions, ConfirmedStatementsRun) {
  TempFolder t;
  writeFile(t / "a.txt", "a");
  ScriptHarness h;
  restricted(h, u"13", u"!");
  // The first confirmation box is answered No and the second Yes. No silently skips its statement,
  // with no error.
  h.ui.boxAnswers = {kNo, kYes};
  h.run(q(t / "a.txt") + "を" + q(t / "no.zip") + "へ圧縮\n" + q(t / "a.txt") + "を" +
        q(t / "yes.zip") + "へ圧縮");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_FALSE(fs::exists(t / "no.zip"));
  EXPECT_TRUE(fs::exists(t / "yes.zip"));
}

TEST(Restrictions, SwitchTurnsUnpackAndBackupIntoNothing) {
  TempFolder t;
  writeFile(t / "src/a.txt", "a");
  {
    FixtureWriter w(t / "in.zip", true);
    w.file("a.txt", "a");
  }
  ScriptHarness h;
  restricted(h, u"", u"0");
  // With switch "0", unpack and backup do nothing and report nothing, while pack still runs.
  h.run(q(t / "in.zip") + "を" + q(t / "out") + "へ解凍\n" + q(t / "src/*.*") + "を" +
        q(t / "backup") + "へバックアップ\n" + q(t / "src/a.txt") + "を" + q(t / "packed.zip") +
        "へ圧縮");
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_FALSE(fs::exists(t / "out"));
  EXPECT_FALSE(fs::exists(t / "backup"));
  EXPECT_TRUE(fs::exists(t / "packed.zip"));  // packing is not one of the switched commands
}

TEST(Commands, MissingArgumentsReportError35) {
  ScriptHarness h;
  // Each line lacks a source or a destination. Four separate 35s show that running continues after
  // each error.
  h.run("「a.zip」へ圧縮\n「a.txt」を圧縮\n解凍\n「x」をバックアップ");
  EXPECT_EQ(h.errorNumbers(), (std::vector<int>{35, 35, 35, 35}));
}

TEST(Backup, CopiesIntoAMissingNestedFolderThenOnlyNewerFiles) {
  TempFolder t;
  makeSourceTree(t);
  // Three missing folder levels with non-ASCII names must all be created.
  const std::string dest = t / "深い/バックアップ/先";
  const std::string program = q(t / "src/*.*") + "を" + q(dest) + "へバックアップ";
  ScriptHarness h;
  h.run(program);
  EXPECT_TRUE(h.ui.errors.empty());
  EXPECT_EQ(treeOf(dest), treeOf(t.path / "src"));
  EXPECT_EQ(readFile(dest + "/sub/日本語.txt"), "日本語の中身");
  // The copy keeps the source's modification time; the newer-than comparison below depends on
  // this.
  EXPECT_EQ(fs::last_write_time(dest + "/a.txt"), fs::last_write_time(t / "src/a.txt"));

  // A second run copies nothing while no source changed ...
  const auto stamp = fs::last_write_time(dest + "/a.txt");
  writeFile(dest + "/a.txt", "changed in the backup");
  // Restores the timestamp, so the altered copy looks exactly as old as its source and must be
  // left alone.
  fs::last_write_time(dest + "/a.txt", stamp);
  h.run(program);
  EXPECT_EQ(readFile(dest + "/a.txt"), "changed in the backup");
  // ... and a source newer than its copy replaces it.
  fs::last_write_time(t / "src/a.txt", stamp + std::chrono::seconds(5));
  h.run(program);
  EXPECT_EQ(readFile(dest + "/a.txt"), "alpha\n");
  EXPECT_TRUE(h.ui.errors.empty());
}

TEST(Backup, PatternsChooseFilesInEveryFolder) {
  TempFolder t;
  makeSourceTree(t);
  writeFile(t / "src/sub/c.TXT", "c");
  ScriptHarness h;
  // *.txt matches without regard to case (c.TXT) in every subfolder. 空の/深い holds only b.bin, so
  // neither it nor its parent is created.
  h.run(q(t / "src/*.txt") + "を" + q(t / "dest") + "へバックアップ");
  EXPECT_EQ(treeOf(t.path / "dest"),
            (std::set<std::string>{"a.txt", "sub/", "sub/c.TXT", "sub/日本語.txt"}));
}

TEST(Backup, AFolderWithoutPatternMeansEverythingInIt) {
  TempFolder t;
  makeSourceTree(t);
  // A file named like the source folder, but elsewhere, must not be picked up.
  writeFile(t / "elsewhere/src", "a file of the folder's name elsewhere");
  ScriptHarness h;
  h.run(q(t / "src") + "を" + q(t / "dest") + "へバックアップ");
  EXPECT_EQ(treeOf(t.path / "dest"), treeOf(t.path / "src"));
}

TEST(Backup, DestinationInsideTheSourceIsNotCopiedIntoItself) {
  TempFolder t;
  writeFile(t / "src/a.txt", "a");
  ScriptHarness h;
  const std::string program = q(t / "src/*.*") + "を" + q(t / "src/bk") + "へバックアップ";
  h.run(program);
  // The second run finds bk inside src but must not copy it into bk/bk.
  h.run(program);
  EXPECT_EQ(treeOf(t.path / "src"), (std::set<std::string>{"a.txt", "bk/", "bk/a.txt"}));
}

TEST(Backup, ReportsFilesItCouldNotCopy) {
  TempFolder t;
  writeFile(t / "src/a.txt", "a");
  writeFile(t / "src/sub/b.txt", "b");
  // A file sits where sub must become a folder, so sub/b.txt cannot be copied.
  writeFile(t / "dest/sub", "a file where the folder should be");
  ScriptHarness h;
  h.run(q(t / "src/*.*") + "を" + q(t / "dest") + "へバックアップ");
  // A single 203 names the failed file, while a.txt is still copied.
  ASSERT_EQ(h.errorNumbers(), std::vector<int>{203});
  EXPECT_NE(h.ui.errors[0].text.find(u"sub/b.txt"), Text::npos);
  EXPECT_EQ(readFile(t / "dest/a.txt"), "a");
}

TEST(Backup, ReportsProgressAfterEveryFile) {
  TempFolder t;
  writeFile(t / "src/a.txt", "a");
  writeFile(t / "src/b.txt", "b");
  ScriptHarness h;
  // The progress procedure P prints the percentage after each file. With two files that gives 50,
  // then 100.
  h.run("処理状況は　進み\n" + q(t / "src/*.*") + "を" + q(t / "dest") +
        "へバックアップ\n手順は　進み（P、N、T）\n　Pを表示\n終わり");
  EXPECT_EQ(toUtf8(h.ui.output()), "50\n100\n");
}

}  // namespace
}  // namespace orv
