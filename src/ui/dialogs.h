// The common dialogs, boxes on a display and printing, as the engine reaches them: the
// window module implements them; a program without one has none.
#pragma once

#include <optional>

#include "ui/object_layer.h"
#include "util/text.h"

namespace orv {

enum class MsgIcon;
enum class MsgButtons;
struct FileDialogResult;

// The dialogs "選択" opens by name.
enum class DialogKind { OpenFile, SaveFile, Folder, Colour, Font, PageSetup };

class CommonDialogs {
 public:
  virtual ~CommonDialogs() = default;

  // Boxes as windows of the display.
  virtual int messageBox(TextView text, TextView title, MsgButtons buttons, MsgIcon icon) = 0;
  virtual std::optional<Text> inputBox(TextView prompt, TextView title, TextView defaultText) = 0;
  // The open dialog of the program start.
  virtual FileDialogResult openFile(TextView title, TextView filter) = 0;

  // Opens one of the dialogs of "選択"; its results stay in the dialog object, and its
  // flags are 0 again afterwards.
  virtual void choose(DialogKind kind) = 0;
  // The find dialog (`replace` off) or the find-and-replace dialog on a text element,
  // filled with the sought text and the replacement; returns once it is closed.
  virtual void find(ObjectId textObject, TextView sought, TextView replacement, bool replace) = 0;

  // "印刷": a text (on the open document when `nextPage`, else as a document of its own)
  // or an object. Reports its own errors (301, 302, 303).
  virtual void printText(TextView text, bool nextPage) = 0;
  virtual void printObject(ObjectId object) = 0;
};

}  // namespace orv
