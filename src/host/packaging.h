// Packaged programs: a copy of the orvalis executable with a container appended after
// its image, holding a start script and attached files. This module reads and writes the
// container, extracts the attachments into a private folder made for the run, and starts
// the packaged program.
//
// The container, read as single-byte characters: "INFO:", the start script, then for each
// attachment "//FILE:", its name, ",", its byte count in decimal, "/\", the bytes, "/END/"
// and two zero bytes. The start script is the hexadecimal digits of its CP932 bytes,
// written backwards, with each line break as the one byte 0x1E.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/encoding.h"
#include "util/text.h"

namespace orv {

class Orv;

struct Attachment {
  Text name;  // as recorded: may name sub-folders
  Bytes data;
};

struct PackagedProgram {
  Text startScript;  // lines joined with CR LF
  std::vector<Attachment> attachments;
};

// What reading a packaged executable found: a program, or the message that says why not.
struct ContainerReading {
  std::optional<PackagedProgram> program;
  Text error;  // the message shown to the user when `program` is empty
};

// The start script in its container form; nullopt (with `unwritable` set to the first
// character that cannot be written) when the script holds characters CP932 lacks.
std::optional<Bytes> EncodeStartScript(TextView script, Text* unwritable = nullptr);
// The start script back from its container form; nullopt when the digits are damaged.
std::optional<Text> DecodeStartScript(std::string_view digits);

// The container (everything that comes after the image) of an encoded start script and
// attachments; attachment names are written in CP932.
Bytes BuildContainer(std::string_view encodedScript, const std::vector<Attachment>& attachments);
// Reads a container (the bytes after the image). `path` only goes into the messages.
ContainerReading ParseContainer(std::string_view appended, TextView path);
// Reads the container of a packaged executable file (its image as ELF or as PE).
ContainerReading ReadPackagedProgram(const std::string& executablePath);

// Where an attachment of this name goes, relative to the attachment folder ("/"
// separators). A name given with a full path keeps its last component; a relative one
// keeps its sub-folders. nullopt when the name would leave the folder ("..") or is empty.
std::optional<std::string> AttachmentPath(TextView name);

// The folder that holds the attachments of one packaged run: made with mkdtemp (mode
// 0700) under the system's temporary folder, removed with all it holds when the run ends.
class AttachmentFolder {
 public:
  AttachmentFolder() = default;
  ~AttachmentFolder() { remove(); }
  AttachmentFolder(const AttachmentFolder&) = delete;
  AttachmentFolder& operator=(const AttachmentFolder&) = delete;

  // Makes the folder; false (errno set) when it cannot be made.
  bool create();
  // Writes an attachment under its path; false when it cannot be written.
  bool extract(const std::string& relativePath, std::string_view data);
  // Removes the folder and everything in it.
  void remove();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Deletes the attachments this process extracted (a no-op when there are none); the
// commands that end the session call it too.
void RemoveAttachments();

// A scrambled script (".orx") named to be run whose check line does not match: the
// message is shown and true returned, and the caller ends with status 2 without running
// any of it. False for any other file.
bool RefuseDamagedScript(Orv& engine, TextView path);

// Runs a packaged program in this process: the restriction switch, the script's command
// line, the attachments extracted (into `folder` when one is given, else into a folder
// made here), the start script run with the attachment folder as its temporary folder,
// the attachments removed. Returns the exit status.
int RunPackagedProgram(Orv& engine, const std::string& executablePath, TextView commandLine,
                       AttachmentFolder* folder = nullptr);

// Starts a packaged program as the executable does: the attachment folder is made first,
// the program runs in a child process, and this process removes the folder when the child
// has ended, however it ended (Ctrl-C, a signal, a crash). Returns the exit status.
int StartPackagedProgram(Orv& engine, const std::string& executablePath, TextView commandLine);

// `orvalis --pack`: writes `output` as a packaged program (the running executable's
// image and a container of `script` and `files`), or, when `output` ends in ".orx", the
// scrambled form of `script`. Returns the exit status; messages go to `errors`.
int PackProgram(const std::string& script, const std::vector<std::string>& files,
                const std::string& output, std::FILE* errors);

}  // namespace orv
