#include "engine/preference_store_sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "engine/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Results that mean the file itself is unusable (as opposed to a lock, a permission or a full
// disk, which say nothing about the file's content).
bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The longest file name SQLite's unix layer opens, in characters.
constexpr size_t kSqliteMaxPath = 511;

// Rejected before SQLite sees them: a value no one could read back in one piece.
constexpr size_t kMaxBytes = 64u * 1024 * 1024;

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Resets a statement after use so it holds no locks and no borrowed parameter memory.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  sqlite3_stmt* s_;
};

int BindText(sqlite3_stmt* s, int index, std::string_view text) {
  // An empty view may carry a null pointer, which SQLite would store as NULL.
  const char* data = text.data() ? text.data() : "";
  return sqlite3_bind_text64(s, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// The value of the current row, as the kinds this store writes.
std::optional<PrefValue> ReadValue(sqlite3_stmt* s, std::string_view key) {
  switch (sqlite3_column_type(s, 0)) {
    case SQLITE_INTEGER: {
      sqlite3_int64 v = sqlite3_column_int64(s, 0);
      if (v >= INT_MIN && v <= INT_MAX) return PrefValue(static_cast<int>(v));
      Debug::LogWarning("The preference '" + std::string(key) + "' holds " + std::to_string(v) +
                        ", which is out of range for a whole number; it is ignored.");
      return std::nullopt;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      int bytes = sqlite3_column_bytes(s, 0);
      return PrefValue(std::string(text ? text : "", static_cast<size_t>(bytes)));
    }
    default:
      Debug::LogWarning("The preference '" + std::string(key) +
                        "' holds neither a whole number nor a text; it is ignored.");
      return std::nullopt;
  }
}

}  // namespace

struct SqlitePreferenceStore::Impl {
  fs::path directory;
  fs::path file;
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* copy = nullptr;
  // Used only when the file cannot be used at all, for the reason in `failure`.
  std::unique_ptr<MemoryPreferenceStore> memory;
  std::string failure;

  ~Impl() { Close(); }

  void Close() {
    for (sqlite3_stmt** s : {&get, &has, &set, &del, &copy}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  std::string Describe(int rc) const {
    std::string text = sqlite3_errstr(rc);
    if (db && sqlite3_errcode(db) == rc) text = sqlite3_errmsg(db);
    return text;
  }

  void FallBackToMemory(const std::string& why) {
    Close();
    failure = why;
    memory = std::make_unique<MemoryPreferenceStore>();
    Debug::LogError("The preference store '" + file.string() + "' cannot be used (" + why +
                    "); preferences are kept in memory for this launch only.");
  }

  bool EnsureDirectory(std::string& why) {
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
      if (!fs::create_directories(directory, ec) && ec) {
        why = "its directory cannot be created: " + ec.message();
        return false;
      }
      // Only the game reads its data directory.
      fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    // A linked home or data folder is the player's own choice: the folder is used where it
    // really is, so that only a link in place of the store itself is refused below.
    if (fs::path real = fs::canonical(directory, ec); !ec) {
      directory = real;
      file = directory / SqlitePreferenceStore::kFileName;
    }
    return true;
  }

  // Tightens an existing file that others can read (SQLite's journals copy its mode).
  void TightenMode() const {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
      ::chmod(file.c_str(), 0600);
  }

  // A missing store is built under a temporary name and renamed into place once it holds its
  // table, so a kill during creation never leaves an empty or half-made prefs.sqlite3 behind
  // (which the next launch would have to treat as damaged).
  bool CreateFresh(std::string& why) {
    // Journals without their file (a launch killed while moving a damaged store aside) would be
    // played back into the new one; they are kept, under another name.
    std::error_code ec;
    for (const char* suffix : {"-wal", "-journal"}) {
      std::string orphan = file.string() + suffix;
      if (!fs::exists(fs::symlink_status(orphan, ec))) continue;
      std::string target = FreeName(file.string() + ".orphan-" + UtcStamp()) + suffix;
      if (::rename(orphan.c_str(), target.c_str()) != 0) {
        why = "a journal without its store is in the way: " + std::string(std::strerror(errno));
        return false;
      }
      Debug::LogWarning("A journal without its preference store was moved aside to '" + target +
                        "'.");
    }
    ::unlink((file.string() + "-shm").c_str());  // an index of the journal, never data
    const std::string temp = file.string() + ".new";
    // Left by a launch killed while creating; it never held a value.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((temp + suffix).c_str());
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      why = std::string("it cannot be created: ") + std::strerror(errno);
      return false;
    }
    ::close(fd);
    sqlite3* fresh = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &fresh, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(fresh,
                        "PRAGMA journal_mode=WAL;"
                        "PRAGMA synchronous=FULL;"
                        "CREATE TABLE prefs(key TEXT PRIMARY KEY, value)",
                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) why = "it cannot be created: " + std::string(sqlite3_errmsg(fresh));
    sqlite3_close_v2(fresh);
    if (rc == SQLITE_OK && ::rename(temp.c_str(), file.c_str()) != 0) {
      why = std::string("it cannot be created: ") + std::strerror(errno);
      rc = SQLITE_CANTOPEN;
    }
    if (rc != SQLITE_OK) {
      ::unlink(temp.c_str());
      return false;
    }
    // The rename itself must reach the disk before values are written to the new file.
    if (int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  // Why an existing file cannot be a store before SQLite is asked; empty when it may be one.
  std::string PreCheck() const {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid != ::geteuid()) return kForeign;
    // SQLite would accept an empty file as a new database, but a store we wrote is never
    // empty: an empty one means its content was lost, and that is worth keeping for a look.
    if (st.st_size == 0) return "the file is empty";
    return {};
  }

  enum class Outcome { Ready, Damaged, Unusable };

  // Another user's store is neither written nor moved: it is not ours to touch.
  static constexpr const char* kForeign = "it belongs to another user";

  // While a file is being opened and checked, a plain error (SQLite refusing what it read, such
  // as an unsupported file format or a schema it cannot parse) says as much about the file as
  // damage does: left in place, it would keep every later launch in memory too. So does running
  // out of memory: the check of a crafted header can ask for more than any store of ours needs.
  static Outcome OutcomeOf(int rc) {
    int primary = rc & 0xff;
    if (IsDamage(rc) || primary == SQLITE_ERROR || primary == SQLITE_FORMAT ||
        primary == SQLITE_SCHEMA || primary == SQLITE_NOMEM || primary == SQLITE_TOOBIG)
      return Outcome::Damaged;
    return Outcome::Unusable;
  }

  Outcome Open(std::string& why) {
    int rc = sqlite3_open_v2(file.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
      why = Describe(rc);
      return OutcomeOf(rc);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // A crafted file must not be able to run anything through its schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    std::string check;
    if (Outcome o = Exec("PRAGMA quick_check", why, &check); o != Outcome::Ready) return o;
    if (check != "ok") {
      why = "integrity check failed: " + check;
      return Outcome::Damaged;
    }

    // Only reads until the file is known to be ours: a file that is moved aside stays as it was.
    if (Outcome o = CheckLayout(why); o != Outcome::Ready) return o;
    // A file we may write that SQLite still opens read-only says so in its header (a format
    // version newer than it writes): every save would fail, launch after launch.
    if (sqlite3_db_readonly(db, "main") == 1) {
      if (::access(file.c_str(), W_OK) == 0) {
        why = "its header allows reading only";
        return Outcome::Damaged;
      }
      // Every save of the launch would fail; better said now than after a level is lost.
      why = "it can be read but not written";
      return Outcome::Unusable;
    }

    // WAL: one fsync per commit, readers never see a half-written value, and a torn write at
    // the tail is ignored on recovery. FULL: that fsync happens at every commit, so a save made
    // when the app goes to the background is on disk even if the phone then loses power.
    std::string mode;
    if (Outcome o = Exec("PRAGMA journal_mode=WAL", why, &mode); o != Outcome::Ready) return o;
    if (mode != "wal")
      Debug::LogWarning("The preference store runs without a write-ahead log (journal mode '" +
                        mode + "').");
    if (Outcome o = Exec("PRAGMA synchronous=FULL", why); o != Outcome::Ready) return o;

    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&get, "SELECT value FROM prefs WHERE key = ?1"},
        {&has, "SELECT 1 FROM prefs WHERE key = ?1"},
        {&set,
         "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&del, "DELETE FROM prefs WHERE key = ?1"},
        // The value itself is copied, whatever its type: nothing is converted on the way.
        {&copy,
         "INSERT INTO prefs(key, value) SELECT ?2, value FROM prefs WHERE key = ?1 "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
    };
    for (auto [stmt, sql] : statements) {
      rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
      if (rc != SQLITE_OK) {
        why = Describe(rc);
        return OutcomeOf(rc);
      }
    }
    return Outcome::Ready;
  }

  // Runs `sql`, keeping the first column of the first row in `first`.
  Outcome Exec(const char* sql, std::string& why, std::string* first = nullptr) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    bool gotRow = false;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW && first && !gotRow) {
        const unsigned char* t = sqlite3_column_text(s, 0);
        *first = t ? reinterpret_cast<const char*>(t) : "";
        gotRow = true;
      }
    }
    sqlite3_finalize(s);
    if (rc == SQLITE_DONE) return Outcome::Ready;
    why = Describe(rc);
    return OutcomeOf(rc);
  }

  // The table must be exactly prefs(key TEXT PRIMARY KEY, value).
  Outcome CheckLayout(std::string& why) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1, &s,
                                nullptr);
    std::string layout;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = sqlite3_step(s);
      if (rc != SQLITE_ROW) break;
      const unsigned char* name = sqlite3_column_text(s, 0);
      const unsigned char* type = sqlite3_column_text(s, 1);
      layout += std::string(name ? reinterpret_cast<const char*>(name) : "") + ":" +
                (type ? reinterpret_cast<const char*>(type) : "") + ":" +
                std::to_string(sqlite3_column_int(s, 2)) + ";";
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
      why = Describe(rc);
      return OutcomeOf(rc);
    }
    if (layout != "key:TEXT:1;value::0;") {
      why = "its prefs table has another layout";
      return Outcome::Damaged;
    }
    return Outcome::Ready;
  }

  // `base`, or base-2, base-3 ... whichever names nothing yet.
  static std::string FreeName(const std::string& base) {
    std::string name = base;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(name, ec)) ||
                    fs::exists(fs::symlink_status(name + "-wal", ec));
         ++n)
      name = base + "-" + std::to_string(n);
    return name;
  }

  // Renames the file (and its journals) to a free name next to it. Never deletes anything.
  bool MoveAside(const std::string& why) {
    Close();
    std::string target = FreeName(file.string() + ".corrupt-" + UtcStamp());
    std::error_code ec;
    if (::rename(file.c_str(), target.c_str()) != 0) {
      FallBackToMemory(why + ", and it could not be moved aside: " + std::strerror(errno));
      return false;
    }
    // A journal left next to a fresh file would be played back into it.
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
      std::string from = file.string() + suffix;
      if (fs::exists(fs::symlink_status(from, ec)))
        ::rename(from.c_str(), (target + suffix).c_str());
    }
    Debug::LogError("The preference store '" + file.string() + "' could not be read (" + why +
                    "); it was moved aside to '" + target + "' and a fresh store is used.");
    return true;
  }

  void OpenOrRecover() {
    std::string why;
    if (!EnsureDirectory(why)) return FallBackToMemory(why);
    // SQLite opens no name of 512 characters or more, journals included; a fresh store's
    // journal is named after its temporary (".new-journal"), an existing one's ("-journal").
    struct stat there {};
    const size_t longest = kSqliteMaxPath - (::lstat(file.c_str(), &there) == 0 ? 8 : 12);
    if (file.string().size() > longest)
      return FallBackToMemory("its path is " + std::to_string(file.string().size()) +
                              " characters long, more than the " + std::to_string(longest) +
                              " the store can open");
    if (std::string bad = PreCheck(); bad == kForeign)
      return FallBackToMemory(bad);
    else if (!bad.empty() && !MoveAside(bad))
      return;
    for (int attempt = 0; attempt < 2; ++attempt) {
      struct stat st {};
      if (::lstat(file.c_str(), &st) != 0 && !CreateFresh(why)) return FallBackToMemory(why);
      TightenMode();
      Outcome o = Open(why);
      if (o == Outcome::Ready) return;
      if (o == Outcome::Unusable || attempt == 1) return FallBackToMemory(why);
      if (!MoveAside(why)) return;
    }
  }

  // Damage found while running: keep the file, start a fresh one. True if a fresh store is up.
  bool Recover(int rc) {
    if (!MoveAside(Describe(rc))) return false;
    OpenOrRecover();
    return db != nullptr;
  }

  void Report(const char* what, std::string_view key, int rc) {
    Debug::LogError(std::string("The preference store could not ") + what + " '" +
                    std::string(key) + "' : " + Describe(rc));
  }
};

SqlitePreferenceStore::SqlitePreferenceStore(const fs::path& directory)
    : impl_(std::make_unique<Impl>()) {
  impl_->directory = directory;
  impl_->file = directory / kFileName;
  impl_->OpenOrRecover();
}

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

const fs::path& SqlitePreferenceStore::path() const {
  return impl_->file;
}
bool SqlitePreferenceStore::persistent() const {
  return impl_->db != nullptr;
}
const std::string& SqlitePreferenceStore::failure() const {
  return impl_->failure;
}

std::optional<PrefValue> SqlitePreferenceStore::Get(std::string_view key) {
  Impl& d = *impl_;
  if (!d.db) return d.memory->Get(key);
  int rc;
  {
    sqlite3_stmt* s = d.get;
    Use use(s);
    rc = BindText(s, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc == SQLITE_ROW) return ReadValue(s, key);
  }
  // Outside the statement's scope: recovery finalizes it.
  d.Report("read", key, rc);
  if (IsDamage(rc)) d.Recover(rc);
  return std::nullopt;
}

bool SqlitePreferenceStore::Set(std::string_view key, const PrefValue& value) {
  Impl& d = *impl_;
  if (!d.db) return d.memory->Set(key, value);
  const std::string* text = std::get_if<std::string>(&value);
  if (key.size() > kMaxBytes || (text && text->size() > kMaxBytes)) {
    Debug::LogError("The preference '" + std::string(key.substr(0, 64)) +
                    "' is too large to store; it was not saved.");
    return false;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3_stmt* s = d.set;
    int rc;
    {
      Use use(s);
      rc = BindText(s, 1, key);
      if (rc == SQLITE_OK)
        rc = text ? BindText(s, 2, *text) : sqlite3_bind_int64(s, 2, std::get<int>(value));
      // A single statement in autocommit mode: its own transaction.
      if (rc == SQLITE_OK) rc = sqlite3_step(s);
    }
    if (rc == SQLITE_DONE) return true;
    d.Report("store", key, rc);
    if (!IsDamage(rc) || !d.Recover(rc)) return false;
  }
  return false;
}

bool SqlitePreferenceStore::Delete(std::string_view key) {
  Impl& d = *impl_;
  if (!d.db) return d.memory->Delete(key);
  sqlite3_stmt* s = d.del;
  int rc;
  {
    Use use(s);
    rc = BindText(s, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
  }
  if (rc == SQLITE_DONE) return sqlite3_changes(d.db) > 0;
  d.Report("delete", key, rc);
  if (IsDamage(rc)) d.Recover(rc);
  return false;
}

bool SqlitePreferenceStore::Copy(std::string_view from, std::string_view to) {
  Impl& d = *impl_;
  if (!d.db) return d.memory->Copy(from, to);
  if (from == to) return Has(from);
  sqlite3_stmt* s = d.copy;
  int rc;
  {
    Use use(s);
    rc = BindText(s, 1, from);
    if (rc == SQLITE_OK) rc = BindText(s, 2, to);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
  }
  if (rc == SQLITE_DONE) return sqlite3_changes(d.db) > 0;
  d.Report("copy", from, rc);
  if (IsDamage(rc)) d.Recover(rc);
  return false;
}

bool SqlitePreferenceStore::Save() {
  Impl& d = *impl_;
  if (!d.db) return d.memory->Save();
  // Every write is committed already; this only moves the log's pages into the main file.
  int rc = sqlite3_wal_checkpoint_v2(d.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  Debug::LogWarning("The preference store could not fold its log into its file: " + d.Describe(rc));
  return false;
}

bool SqlitePreferenceStore::Has(std::string_view key) {
  Impl& d = *impl_;
  if (!d.db) return d.memory->Has(key);
  int rc;
  {
    sqlite3_stmt* s = d.has;
    Use use(s);
    rc = BindText(s, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
  }
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  d.Report("look up", key, rc);
  if (IsDamage(rc)) d.Recover(rc);
  return false;
}

std::shared_ptr<SqlitePreferenceStore> InstallDefaultPreferenceStore() {
  auto store = std::make_shared<SqlitePreferenceStore>(DataDirectory());
  Prefs::Install(store);
  return store;
}

}  // namespace engine
