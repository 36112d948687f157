// The per-user settings store on SQLite.
#include "util/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/japanese.h"
#include "util/lazy_library.h"

namespace orv {

namespace {

LazyLibrary& sqliteLibrary() {
  static LazyLibrary library("SQLite", {"libsqlite3.so.0"});
  return library;
}
#define SQLITE_FN(function) ORV_LAZY(sqliteLibrary(), function)

// Version 1: registry keys as a tree of names, their values, application settings and
// our own settings; every row keeps its name as first written beside the folded form
// that lookups compare.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS registry_keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER NOT NULL,  -- 0 for a root
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS registry_values(
  id INTEGER PRIMARY KEY,
  key_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key_id, folded));
CREATE TABLE IF NOT EXISTS app_settings(
  id INTEGER PRIMARY KEY,
  application TEXT NOT NULL,
  application_folded TEXT NOT NULL,
  section TEXT NOT NULL,
  section_folded TEXT NOT NULL,
  key TEXT NOT NULL,
  key_folded TEXT NOT NULL,
  value BLOB NOT NULL,
  UNIQUE(application_folded, section_folded, key_folded));
CREATE TABLE IF NOT EXISTS own_settings(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  folded TEXT NOT NULL UNIQUE,
  value BLOB NOT NULL);
)sql";
constexpr int kSchemaVersion = 1;

// Names compare without regard to letter case (ASCII and full-width letters), as the
// registry's do; character width is kept, so "Ａ" and "A" stay two names.
std::string folded(TextView name) {
  return toUtf8(toLowerCase(name));
}

// One prepared statement, finalised when it goes out of scope. Parameters are numbered
// from 1, columns from 0.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db) SQLITE_FN(sqlite3_prepare_v2)(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() {
    if (stmt_) SQLITE_FN(sqlite3_finalize)(stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& bind(int index, long long number) {
    if (stmt_) SQLITE_FN(sqlite3_bind_int64)(stmt_, index, number);
    return *this;
  }
  Statement& bind(int index, const std::string& text) {
    if (stmt_) {
      const int size = static_cast<int>(text.size());
      SQLITE_FN(sqlite3_bind_text)(stmt_, index, text.data(), size, SQLITE_TRANSIENT);
    }
    return *this;
  }
  Statement& bindBlob(int index, const std::string& bytes) {
    if (stmt_) {
      const int size = static_cast<int>(bytes.size());
      SQLITE_FN(sqlite3_bind_blob)(stmt_, index, bytes.data(), size, SQLITE_TRANSIENT);
    }
    return *this;
  }
  // True while a row is there to read.
  bool step() {
    if (!stmt_) return false;
    last_ = SQLITE_FN(sqlite3_step)(stmt_);
    return last_ == SQLITE_ROW;
  }
  // Makes the statement ready to run again with new parameters.
  Statement& reset() {
    if (stmt_) SQLITE_FN(sqlite3_reset)(stmt_);
    return *this;
  }
  // Whether the last step failed (rather than ending the rows).
  bool failed() const { return last_ != SQLITE_ROW && last_ != SQLITE_DONE && last_ != SQLITE_OK; }
  // Runs a statement that returns no rows; true when it succeeded.
  bool run() {
    step();
    return last_ == SQLITE_DONE;
  }
  long long integer(int column) const { return SQLITE_FN(sqlite3_column_int64)(stmt_, column); }
  Text text(int column) const {
    const void* data = SQLITE_FN(sqlite3_column_blob)(stmt_, column);
    int size = SQLITE_FN(sqlite3_column_bytes)(stmt_, column);
    if (!data) return Text();
    return fromUtf8(std::string_view(static_cast<const char*>(data), static_cast<size_t>(size)));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int last_ = SQLITE_OK;
};

bool execute(sqlite3* db, const char* sql) {
  return db && SQLITE_FN(sqlite3_exec)(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A write transaction: committed by commit(), rolled back when left without it. Taken
// at once (IMMEDIATE) so that two programs writing together wait instead of failing
// half-way.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db), open_(execute(db, "BEGIN IMMEDIATE")) {}
  ~Transaction() {
    if (open_) execute(db_, "ROLLBACK");
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool ok() const { return open_; }
  bool commit() {
    if (!open_) return false;
    open_ = false;
    if (execute(db_, "COMMIT")) return true;
    execute(db_, "ROLLBACK");
    return false;
  }

 private:
  sqlite3* db_;
  bool open_;
};

// The short root names scripts and users write for the long ones.
Text longRootName(TextView root) {
  static const std::pair<TextView, TextView> kShortRoots[] = {
      {u"hkcu", u"HKEY_CURRENT_USER"},
      {u"hklm", u"HKEY_LOCAL_MACHINE"},
      {u"hkcr", u"HKEY_CLASSES_ROOT"},
      {u"hku", u"HKEY_USERS"},
  };
  Text lower = toLowerCase(root);
  for (const auto& [shortName, longName] : kShortRoots)
    if (lower == shortName) return Text(longName);
  return Text(root);
}

// A key path cut into its names: "\" and "/" both separate, empty names are skipped, and
// a short root name is written out.
TextList keyNames(TextView key) {
  TextList names;
  Text current;
  auto flush = [&] {
    if (!current.empty()) names.push_back(names.empty() ? longRootName(current) : current);
    current.clear();
  };
  for (char16_t c : key) {
    if (c == u'\\' || c == u'/')
      flush();
    else
      current.push_back(c);
  }
  flush();
  return names;
}

std::string configFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, as the XDG conventions say.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  std::string base;
  if (home && *home) {
    base = home;
  } else if (const passwd* pw = ::getpwuid(::getuid())) {
    base = pw->pw_dir;
  } else {
    base = "/tmp";
  }
  return base + "/.config";
}

// Makes `folder` and its missing parents; the ones made here are private to the user.
bool makeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
    return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::unique_ptr<SettingsStore>& userStore() {
  static std::unique_ptr<SettingsStore> store;
  return store;
}

}  // namespace

struct SettingsStore::Impl {
  sqlite3* db = nullptr;
  std::string path;

  ~Impl() {
    if (db) SQLITE_FN(sqlite3_close_v2)(db);
  }

  // The id of the key, or 0 when it does not exist.
  long long findKey(TextView key) {
    TextList names = keyNames(key);
    if (names.empty()) return 0;
    long long id = 0;
    for (const Text& name : names) {
      Statement s(db, "SELECT id FROM registry_keys WHERE parent = ?1 AND folded = ?2");
      s.bind(1, id).bind(2, folded(name));
      if (!s.step()) return 0;
      id = s.integer(0);
    }
    return id;
  }

  // The id of the key, made with its missing parents; 0 on failure. Runs inside the
  // caller's transaction.
  long long makeKey(TextView key) {
    TextList names = keyNames(key);
    if (names.empty()) return 0;
    long long id = 0;
    for (const Text& name : names) {
      Statement find(db, "SELECT id FROM registry_keys WHERE parent = ?1 AND folded = ?2");
      find.bind(1, id).bind(2, folded(name));
      if (find.step()) {
        id = find.integer(0);
        continue;
      }
      Statement insert(db, "INSERT INTO registry_keys(parent, name, folded) VALUES(?1, ?2, ?3)");
      insert.bind(1, id).bind(2, toUtf8(name)).bind(3, folded(name));
      if (!insert.run()) return 0;
      id = SQLITE_FN(sqlite3_last_insert_rowid)(db);
    }
    return id;
  }

  TextList column(Statement& s) {
    TextList out;
    while (s.step()) out.push_back(s.text(0));
    return out;
  }
};

SettingsStore& SettingsStore::User() {
  auto& store = userStore();
  if (!store) {
    std::string path = UserDatabasePath();
    store = std::make_unique<SettingsStore>(path);
    // The folder is private even when something else made it first.
    std::string folder = path.substr(0, path.find_last_of('/'));
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077))
      ::chmod(folder.c_str(), 0700);
  }
  return *store;
}

void SettingsStore::ResetUser() {
  userStore().reset();
}

std::string SettingsStore::UserDatabasePath() {
  return configFolder() + "/orvanta/settings.db";
}

std::vector<std::optional<Text>> SettingsStore::ReadOwn(const std::string& databasePath,
                                                        std::initializer_list<TextView> names) {
  std::vector<std::optional<Text>> values(names.size());
  if (!sqliteLibrary().load()) return values;
  // Opened for writing, as the store always is, so that closing it tidies the write-ahead
  // log away; but nothing is made when the file is missing, and nothing is written.
  sqlite3* db = nullptr;
  if (SQLITE_FN(sqlite3_open_v2)(databasePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    SQLITE_FN(sqlite3_busy_timeout)(db, 5000);
    Statement s(db, "SELECT value FROM own_settings WHERE folded = ?1");
    size_t i = 0;
    for (TextView name : names) {
      if (s.reset().bind(1, folded(name)).step()) values[i] = s.text(0);
      ++i;
    }
  }
  if (db) SQLITE_FN(sqlite3_close_v2)(db);
  return values;
}

namespace {

// What makes the file or folder at `path` (with status `st`) open to others: another
// owner (the superuser aside), or a write bit for the group or for everyone. A place of
// the user's own that only its bits open is made private (`mode`) and `repaired` set.
// Empty when it is safe.
std::string opennessOf(const std::string& path, const struct stat& st, mode_t mode,
                       bool& repaired) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    return path + ": belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  if (!(st.st_mode & 022)) return {};
  if (st.st_uid == ::geteuid() && ::chmod(path.c_str(), mode) == 0) {
    repaired = true;
    return {};
  }
  return path + ": others may write it";
}

}  // namespace

namespace {

// The note beside a store that holds no settings of our own, so that the run that starts
// next need not load SQLite to find nothing: it names the store file it speaks for
// (device, inode, size and time of its last change), and is believed only while the
// store is that same file, unchanged, with no write-ahead log beside it.
std::string storeIdentity(const struct stat& st) {
  return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
         std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
         std::to_string(st.st_mtim.tv_nsec) + "\n";
}

bool ownEmptyNoteHolds(const std::string& databasePath, const struct stat& st) {
  struct stat log {};
  if (::stat((databasePath + "-wal").c_str(), &log) == 0) return false;
  const std::string note = SettingsStore::OwnEmptyNotePath(databasePath);
  const int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat noteStat {};
  char buffer[128];
  ssize_t n = -1;
  if (::fstat(fd, &noteStat) == 0 && S_ISREG(noteStat.st_mode) && noteStat.st_uid == ::geteuid() &&
      !(noteStat.st_mode & 022))
    n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 && std::string(buffer, static_cast<size_t>(n)) == storeIdentity(st);
}

void writeOwnEmptyNote(const std::string& databasePath) {
  struct stat st {};
  if (::stat(databasePath.c_str(), &st) != 0) return;
  const std::string note = SettingsStore::OwnEmptyNotePath(databasePath);
  const std::string temporary = note + ".new";
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const std::string identity = storeIdentity(st);
  const bool written =
      ::write(fd, identity.data(), identity.size()) == static_cast<ssize_t>(identity.size());
  if (::close(fd) == 0 && written && ::rename(temporary.c_str(), note.c_str()) == 0) return;
  ::unlink(temporary.c_str());
}

// What the first bytes and the size of a file say against its being a whole SQLite
// database: not one at all, or cut short. Empty when nothing is wrong with them.
std::string headerProblem(const std::string& databasePath, const struct stat& st) {
  if (st.st_size == 0) return "empty";
  unsigned char header[100];
  const int fd = ::open(databasePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  const ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
    return "not a settings database";
  auto number = [&](size_t at, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value = value << 8 | header[at + i];
    return value;
  };
  uint64_t pageSize = number(16, 2);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return "not a settings database";
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // The page count in the header holds while the change counter and its check agree.
  const uint64_t pages = number(24, 4) == number(92, 4) ? number(28, 4) : 0;
  if (size % pageSize != 0 || pages * pageSize > size) return "cut short";
  return {};
}

}  // namespace

std::string SettingsStore::OwnEmptyNotePath(const std::string& databasePath) {
  return databasePath + ".no-own-settings";
}

SettingsStore::OwnSettings SettingsStore::ReadOwnChecked(const std::string& databasePath,
                                                         std::initializer_list<TextView> names) {
  OwnSettings out;
  out.values.resize(names.size());
  struct stat st {};
  if (::stat(databasePath.c_str(), &st) != 0) {
    // A user who never set anything has no store; that restricts nothing.
    if (errno == ENOENT) return out;
    out.status = OwnSettings::kUnreadable;
    out.problem = databasePath + ": " + std::strerror(errno);
    return out;
  }
  out.status = OwnSettings::kUnreadable;
  if (!S_ISREG(st.st_mode)) {
    out.problem = databasePath + ": not a file";
    return out;
  }
  const size_t slash = databasePath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : databasePath.substr(0, slash);
  struct stat folderStat {};
  if (::stat(folder.c_str(), &folderStat) != 0) {
    out.problem = folder + ": " + std::strerror(errno);
    return out;
  }
  std::string openness = opennessOf(folder, folderStat, 0700, out.repaired);
  if (openness.empty()) openness = opennessOf(databasePath, st, 0600, out.repaired);
  if (!openness.empty()) {
    out.status = OwnSettings::kUnsafe;
    out.problem = openness;
    return out;
  }
  if (const std::string problem = headerProblem(databasePath, st); !problem.empty()) {
    out.problem = databasePath + ": " + problem;
    return out;
  }
  // A store known to hold none of our settings is not opened at all: loading SQLite
  // would cost a run that opens no store more than everything else it does at start.
  if (ownEmptyNoteHolds(databasePath, st)) {
    out.status = OwnSettings::kRead;
    return out;
  }
  if (!sqliteLibrary().load()) {
    out.problem = sqliteLibrary().error();
    return out;
  }
  sqlite3* db = nullptr;
  if (SQLITE_FN(sqlite3_open_v2)(databasePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    out.problem = databasePath + ": " + (db ? SQLITE_FN(sqlite3_errmsg)(db) : "cannot be opened");
    if (db) SQLITE_FN(sqlite3_close_v2)(db);
    return out;
  }
  SQLITE_FN(sqlite3_busy_timeout)(db, 5000);
  bool holdsNone = false;
  {
    Statement s(db, "SELECT value FROM own_settings WHERE folded = ?1");
    bool ok = s.ok();
    size_t i = 0;
    for (TextView name : names) {
      if (!ok) break;
      if (s.reset().bind(1, folded(name)).step())
        out.values[i] = s.text(0);
      else
        ok = !s.failed();
      ++i;
    }
    if (ok) {
      out.status = OwnSettings::kRead;
      Statement count(db, "SELECT count(*) FROM own_settings");
      holdsNone = count.step() && count.integer(0) == 0;
    } else {
      out.problem = databasePath + ": " + SQLITE_FN(sqlite3_errmsg)(db);
      out.values.assign(names.size(), std::nullopt);
    }
  }
  SQLITE_FN(sqlite3_close_v2)(db);
  // Noted only once the store is closed, so that the note names the file as it stays.
  if (holdsNone) writeOwnEmptyNote(databasePath);
  return out;
}

bool SettingsStore::SetDamagedStoreAside(const std::string& databasePath, std::string* keptAs) {
  struct stat st {};
  if (::lstat(databasePath.c_str(), &st) != 0) return errno == ENOENT;
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = databasePath + ".damaged-" + std::to_string(n);
    struct stat taken {};
    if (::lstat(aside.c_str(), &taken) == 0) continue;
    if (::rename(databasePath.c_str(), aside.c_str()) != 0) return false;
    if (keptAs) *keptAs = aside;
    ::unlink(OwnEmptyNotePath(databasePath).c_str());
    // Journal files of the damaged store would be taken for the new one's.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
      ::rename((databasePath + suffix).c_str(), (aside + suffix).c_str());
    return true;
  }
  return false;
}

SettingsStore::SettingsStore(const std::string& databasePath) : impl_(std::make_unique<Impl>()) {
  // Without SQLite the store stays closed, as a store that cannot be opened does, and
  // nothing is made on disk.
  if (!sqliteLibrary().load()) return;
  size_t slash = databasePath.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeFolders(databasePath.substr(0, slash)))
    return;
  // The file is the user's alone; SQLite gives its journal files the same mode.
  int fd = ::open(databasePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  sqlite3* db = nullptr;
  if (SQLITE_FN(sqlite3_open_v2)(databasePath.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr) != SQLITE_OK) {
    SQLITE_FN(sqlite3_close_v2)(db);
    return;
  }
  // Another program writing at the same moment is waited for rather than failed.
  SQLITE_FN(sqlite3_busy_timeout)(db, 5000);
  // WAL keeps readers and a writer apart; where the file system cannot hold it the
  // rollback journal stays, which is just as safe.
  execute(db, "PRAGMA journal_mode = WAL");
  Transaction schema(db);
  bool ready = schema.ok() && execute(db, kSchema);
  if (ready) {
    // A store made by a later version keeps its number.
    long long version = 0;
    {
      Statement read(db, "PRAGMA user_version");
      if (read.step()) version = read.integer(0);
    }
    if (version == 0)
      ready = execute(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  }
  if (!ready || !schema.commit()) {
    SQLITE_FN(sqlite3_close_v2)(db);
    return;
  }
  impl_->db = db;
  impl_->path = databasePath;
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::isOpen() const {
  return impl_->db != nullptr;
}

// ---- the registry ----

bool SettingsStore::createKey(TextView key) {
  Transaction t(impl_->db);
  return t.ok() && impl_->makeKey(key) != 0 && t.commit();
}

bool SettingsStore::keyExists(TextView key) {
  return impl_->findKey(key) != 0;
}

bool SettingsStore::deleteKey(TextView key) {
  // The roots themselves stay, as they do on Windows.
  if (keyNames(key).size() < 2) return false;
  Transaction t(impl_->db);
  if (!t.ok()) return false;
  long long id = impl_->findKey(key);
  if (id == 0) return false;
  static const char* kSubtree =
      "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION ALL "
      "SELECT k.id FROM registry_keys k JOIN subtree s ON k.parent = s.id) ";
  Statement values(
      impl_->db,
      (std::string(kSubtree) + "DELETE FROM registry_values WHERE key_id IN subtree").c_str());
  if (!values.bind(1, id).run()) return false;
  Statement keys(impl_->db,
                 (std::string(kSubtree) + "DELETE FROM registry_keys WHERE id IN subtree").c_str());
  if (!keys.bind(1, id).run()) return false;
  return t.commit();
}

TextList SettingsStore::subKeys(TextView key) {
  long long id = impl_->findKey(key);
  if (id == 0) return {};
  Statement s(impl_->db, "SELECT name FROM registry_keys WHERE parent = ?1 ORDER BY id");
  s.bind(1, id);
  return impl_->column(s);
}

bool SettingsStore::setValue(TextView key, TextView name, const RegistryValue& value) {
  Transaction t(impl_->db);
  if (!t.ok()) return false;
  long long id = impl_->makeKey(key);
  if (id == 0) return false;
  // An existing value keeps its place in the listing and the name it was first given.
  Statement s(impl_->db,
              "INSERT INTO registry_values(key_id, name, folded, type, data) "
              "VALUES(?1, ?2, ?3, ?4, ?5) "
              "ON CONFLICT(key_id, folded) DO UPDATE SET type = excluded.type, "
              "data = excluded.data");
  s.bind(1, id).bind(2, toUtf8(name)).bind(3, folded(name)).bind(4, value.type);
  s.bindBlob(5, toUtf8(value.data));
  return s.run() && t.commit();
}

std::optional<RegistryValue> SettingsStore::value(TextView key, TextView name) {
  long long id = impl_->findKey(key);
  if (id == 0) return std::nullopt;
  Statement s(impl_->db,
              "SELECT type, data FROM registry_values WHERE key_id = ?1 AND folded = ?2");
  s.bind(1, id).bind(2, folded(name));
  if (!s.step()) return std::nullopt;
  return RegistryValue{static_cast<int>(s.integer(0)), s.text(1)};
}

bool SettingsStore::deleteValue(TextView key, TextView name) {
  Transaction t(impl_->db);
  if (!t.ok()) return false;
  long long id = impl_->findKey(key);
  if (id == 0) return false;
  Statement s(impl_->db, "DELETE FROM registry_values WHERE key_id = ?1 AND folded = ?2");
  s.bind(1, id).bind(2, folded(name));
  return s.run() && SQLITE_FN(sqlite3_changes)(impl_->db) > 0 && t.commit();
}

TextList SettingsStore::valueNames(TextView key) {
  long long id = impl_->findKey(key);
  if (id == 0) return {};
  Statement s(impl_->db, "SELECT name FROM registry_values WHERE key_id = ?1 ORDER BY id");
  s.bind(1, id);
  return impl_->column(s);
}

// ---- application settings ----

std::optional<Text> SettingsStore::appSetting(TextView application, TextView section,
                                              TextView key) {
  Statement s(impl_->db,
              "SELECT value FROM app_settings WHERE application_folded = ?1 AND "
              "section_folded = ?2 AND key_folded = ?3");
  s.bind(1, folded(application)).bind(2, folded(section)).bind(3, folded(key));
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

bool SettingsStore::setAppSetting(TextView application, TextView section, TextView key,
                                  TextView value) {
  Transaction t(impl_->db);
  if (!t.ok()) return false;
  Statement s(impl_->db,
              "INSERT INTO app_settings(application, application_folded, section, "
              "section_folded, key, key_folded, value) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
              "ON CONFLICT(application_folded, section_folded, key_folded) "
              "DO UPDATE SET value = excluded.value");
  s.bind(1, toUtf8(application)).bind(2, folded(application));
  s.bind(3, toUtf8(section)).bind(4, folded(section));
  s.bind(5, toUtf8(key)).bind(6, folded(key));
  s.bindBlob(7, toUtf8(value));
  return s.run() && t.commit();
}

bool SettingsStore::deleteAppSetting(TextView application, TextView section, TextView key) {
  Transaction t(impl_->db);
  if (!t.ok()) return false;
  bool done;
  if (section.empty()) {
    Statement s(impl_->db, "DELETE FROM app_settings WHERE application_folded = ?1");
    done = s.bind(1, folded(application)).run();
  } else if (key.empty()) {
    Statement s(impl_->db,
                "DELETE FROM app_settings WHERE application_folded = ?1 AND section_folded = ?2");
    done = s.bind(1, folded(application)).bind(2, folded(section)).run();
  } else {
    Statement s(impl_->db,
                "DELETE FROM app_settings WHERE application_folded = ?1 AND "
                "section_folded = ?2 AND key_folded = ?3");
    done = s.bind(1, folded(application)).bind(2, folded(section)).bind(3, folded(key)).run();
  }
  return done && t.commit();
}

TextList SettingsStore::appSections(TextView application) {
  // SQLite takes the bare column from the row that gives MIN(id): the section's name as
  // its first key was saved.
  Statement s(impl_->db,
              "SELECT section, MIN(id) FROM app_settings WHERE application_folded = ?1 "
              "GROUP BY section_folded ORDER BY MIN(id)");
  s.bind(1, folded(application));
  return impl_->column(s);
}

TextList SettingsStore::appKeys(TextView application, TextView section) {
  Statement s(impl_->db,
              "SELECT key FROM app_settings WHERE application_folded = ?1 AND "
              "section_folded = ?2 ORDER BY id");
  s.bind(1, folded(application)).bind(2, folded(section));
  return impl_->column(s);
}

// ---- settings of our own ----

std::optional<Text> SettingsStore::own(TextView name) {
  Statement s(impl_->db, "SELECT value FROM own_settings WHERE folded = ?1");
  s.bind(1, folded(name));
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

bool SettingsStore::setOwn(TextView name, TextView value) {
  // The note that the store holds no settings of our own goes first: a run that still
  // finds it would not look for this one.
  if (!impl_->path.empty() && ::unlink(OwnEmptyNotePath(impl_->path).c_str()) != 0 &&
      errno != ENOENT)
    return false;
  Transaction t(impl_->db);
  if (!t.ok()) return false;
  Statement s(impl_->db,
              "INSERT INTO own_settings(name, folded, value) VALUES(?1, ?2, ?3) "
              "ON CONFLICT(folded) DO UPDATE SET value = excluded.value");
  s.bind(1, toUtf8(name)).bind(2, folded(name)).bindBlob(3, toUtf8(value));
  return s.run() && t.commit();
}

bool SettingsStore::deleteOwn(TextView name) {
  Transaction t(impl_->db);
  if (!t.ok()) return false;
  Statement s(impl_->db, "DELETE FROM own_settings WHERE folded = ?1");
  return s.bind(1, folded(name)).run() && t.commit();
}

}  // namespace orv
