// The page events of a browser element: navigation, loading, status, title and requests
// for new windows, each run as the element's event procedure.
#include "core/engine.h"
#include "objects/browser.h"
#include "objects/qt_text.h"
#include "window/qt_object_layer.h"
#include "window/script_window.h"

namespace orv {

void WatchBrowser(QtObjectLayer& layer, ObjectEntry& element) {
  BrowserHost* host = BrowserHostOf(element);
  if (!host) return;
  const ObjectId id = element.id;
  QtObjectLayer* l = &layer;
  // Each event finds its element again: a procedure may have removed it.
  host->runEvent = [l, id](TextView phrase) {
    if (ObjectEntry* e = l->entry(id)) l->runElementEvent(*e, phrase);
  };
  // A page asks for a new window: "で新しいウィンドウ" may name, in its answer, the browser
  // that shows the page instead. Any answer keeps the page from opening a window, also one
  // that names no browser.
  host->newWindow = [l, id](const QUrl& url) {
    ObjectEntry* e = l->entry(id);
    if (!e) return true;
    Orv& engine = l->engine();
    engine.TheAnswer.clear();
    l->runElementEvent(*e, u"で新しいウィンドウ");
    const Text answer = trim(engine.TheAnswer.text());
    if (answer.empty()) return false;
    if (ObjectEntry* target = l->entry(l->resolve(answer, true)))
      if (BrowserHost* other = BrowserHostOf(*target)) other->navigate(url);
    return true;
  };
}

}  // namespace orv
