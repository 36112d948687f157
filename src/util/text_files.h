// Writing files: whole files replaced through a temporary file, appends that lose
// nothing when processes write at once, and the encoding and line ends of text files.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/encoding.h"
#include "util/text.h"

namespace orv {

// A file written whole. The new content goes into a temporary file beside the target,
// private (mode 0600) while it is written, which takes the target's place only when it
// is complete, so a failure never leaves half a file. The target keeps its mode and,
// where the process may, its owner and group; a target with other names (hard links),
// or one whose owner the process could not give back, is rewritten in place instead,
// after its old content is safe in a copy that is put back if the rewrite fails. That
// copy (".orvanta-PID-N.old") records which file it keeps, so that when the process dies
// midway the next write into that folder puts the old content back first and removes it.
// Symbolic links are followed to the file they name, even when it does not exist yet (a
// dangling link): the link stays and the file it names is made, as for a live link. A read-only
// target (no write bit for its owner: what scripts from Windows expect to hold even for an
// administrator) or one the process may not write is refused with EACCES. An existing target stays
// locked (flock) from the start to the end, so that appends of other processes are not lost.
// Temporary files that processes now gone left in the folder are removed first.
class ReplacingFile {
 public:
  // With `createLocked`, a missing target is made (empty) and locked at once, so that a
  // rewrite that reads the file first (an insert at a line) cannot race another process
  // that appends to it or rewrites it.
  explicit ReplacingFile(const std::string& target, bool createLocked = false);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Where the new content goes; -1 when nothing can be written (error() tells why).
  int fd() const { return fd_; }
  int error() const { return error_; }
  // The file that is replaced (the one a symbolic link names).
  const std::string& target() const { return target_; }

  // The mode the file is to have, instead of the target's own (a copy takes its
  // source's).
  void setMode(mode_t mode) { mode_ = mode; }
  // Adds bytes to the new content; false with error() set when they cannot be written.
  bool write(std::string_view bytes);
  // Puts the new content in place; false with error() set when it fails, the target
  // then being as it was.
  bool commit();

 private:
  bool rewriteInPlace();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int lock_ = -1;  // the existing target, locked
  int error_ = 0;
  bool existed_ = false;
  bool created_ = false;  // made empty here (createLocked), to be removed if nothing comes
  struct stat old_ {};
  std::optional<mode_t> mode_;
  bool committed_ = false;
};

// Writes `bytes` in place of the file at `path` through a ReplacingFile. False on
// failure (errno tells why).
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

// Copies the file `from` in place of the file `to` through a ReplacingFile; the copy
// takes the source's mode, and its modification time too when `keepTime` is set (so
// that a backup sees it as current). False on failure (errno tells why).
bool CopyFileReplacing(const std::string& from, const std::string& to, bool keepTime);

// Adds bytes at the end of the file at `path` (made when missing), under an exclusive
// lock and with O_APPEND, so that two processes appending at once lose nothing.
// `addition` gets the file's bytes as they are and returns what to add, so that the
// addition can follow the file's own encoding and line ends. A read-only file is refused
// as ReplacingFile refuses it. When the addition cannot be written whole (a full disk),
// the file is cut back to its old length under the lock, so it stays exactly as it was.
// False on failure (errno tells why).
bool AppendToFile(const std::string& path,
                  const std::function<Bytes(std::string_view existing)>& addition);

// How new text files are written: UTF-8 with LF line ends (the default), or CP932 with
// CR LF for files that go back to Windows. ORVANTA_TEXT_ENCODING=cp932 selects the second
// at start; the command line can set it too.
enum class TextFileStyle { Utf8Lf, Cp932CrLf };
TextFileStyle NewTextFileStyle();
void SetNewTextFileStyle(TextFileStyle style);

// Script text (CR LF line breaks) as the bytes of a new text file in the chosen style.
Bytes EncodeNewTextFile(TextView text);

// Script text as the bytes to append to an existing text file whose bytes are `existing`:
// the file's encoding (UTF-8 when it has a byte-order mark or is valid UTF-8, CP932
// otherwise) and its line ends (CR LF when it holds any, LF otherwise) are kept; an empty
// file takes the new-file style.
Bytes EncodeForAppend(TextView text, std::string_view existing);

}  // namespace orv
