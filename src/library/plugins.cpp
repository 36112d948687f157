// The plug-in bridge: finds a plug-in's library in the plug-in folders, makes its object,
// and carries property reads and writes, functions and statements to it.
#include "library/plugins.h"

#include <dlfcn.h>
#include <orvanta/plugin.h>
#include <unistd.h>

#include <memory>

#include "core/dictionary.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/object_access.h"
#include "core/plugin_objects.h"
#include "core/restrictions.h"
#include "library/declarations.h"
#include "library/native_calls.h"
#include "util/japanese.h"
#include "util/paths.h"
#include "util/program_modules.h"

// A plug-in's answers go here; the host functions fill it.
struct OrvReply {
  // text accumulates over every hostReply call, while failure keeps only the last hostFail
  // message.
  orv::Text text;
  orv::Text failure;
  bool failed = false;
};

namespace orv {
namespace {

// A plug-in may answer in several pieces, each converted from UTF-8 and appended. A null reply or
// null text is ignored.
void hostReply(OrvReply* reply, const char* utf8, size_t length) {
  if (reply && utf8) reply->text += fromUtf8(std::string_view(utf8, length));
}

// A null message still marks the reply failed, with empty failure text.
void hostFail(OrvReply* reply, const char* utf8) {
  if (!reply) return;
  reply->failed = true;
  reply->failure = fromUtf8(utf8 ? utf8 : "");
}

// One plug-in object under its script name.
struct PluginObject {
  // The object is not copyable because its destructor destroys `self`; a copy would destroy the
  // same instance twice.
  Text name;
  Text componentId;
  const OrvPluginClass* cls = nullptr;
  void* self = nullptr;
  PluginObject() = default;
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;
  ~PluginObject() {
    if (cls && self && cls->destroy) cls->destroy(self);
  }
};

// Objects live until resetForRun or destruction, and both go through clear.
class PluginBridge : public Orv::ModuleState, public PluginObjects {
 public:
  ~PluginBridge() override { clear(); }
  void resetForRun(Orv&) override { clear(); }

  // Returning false tells the caller that `name` is not a plug-in's. With arguments, the read goes
  // to run_function, otherwise to get_data. `result` is cleared first, so a failed or unhandled
  // read yields empty text. `quiet` silences only the unknown-property report.
  bool get(Orv& engine, TextView name, TextView property, TextView args, Text& result,
           bool quiet) override {
    PluginObject* object = nullptr;
    if (!obtain(engine, name, object)) return false;
    result.clear();
    if (!object) return true;
    OrvReply reply;
    int answer = ORV_NOT_HANDLED;
    const std::string p = toUtf8(property);
    if (!args.empty()) {
      if (object->cls->run_function)
        answer = object->cls->run_function(object->self, p.c_str(), toUtf8(args).c_str(), &reply);
    } else if (object->cls->get_data) {
      answer = object->cls->get_data(object->self, p.c_str(), &reply);
    }
    if (answer == ORV_HANDLED) {
      result = std::move(reply.text);
    } else if (answer == ORV_FAILED) {
      reportFailure(engine, reply);
    } else if (!quiet) {
      // A function is named as it was written: 名前（引数）.
      const Text name = args.empty() ? Text(property) : Text(property) + u"（" + Text(args) + u"）";
      ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Information, name);
    }
    return true;
  }

  bool set(Orv& engine, TextView name, TextView property, TextView raw) override {
    PluginObject* object = nullptr;
    if (!obtain(engine, name, object)) return false;
    // Under the restriction switch the write is dropped, but true still tells the caller it was a
    // plug-in object.
    if (!object || RestrictedSwitchOn(engine)) return true;
    const PropRecord record = MakePropRecord(engine, property, raw);
    if (record.Name == u"プログラム") {
      // Another component under the same name.
      replace(engine, *object, record.Value);
      return true;
    }
    OrvReply reply;
    int answer = ORV_NOT_HANDLED;
    if (object->cls->set_data)
      answer = object->cls->set_data(object->self, toUtf8(record.Name).c_str(),
                                     toUtf8(record.Value).c_str(), record.Number,
                                     toUtf8(record.Raw).c_str(), &reply);
    if (answer == ORV_FAILED)
      reportFailure(engine, reply);
    else if (answer != ORV_HANDLED)
      ReportError(engine, ErrorCode::UnknownProperty, MsgIcon::Information,
                  ErrorDetailText(ErrorDetail::PropertyOfObject, object->name, property));
    return true;
  }

  bool runCommand(Orv& engine, TextView name, TextView verb, TextView noun) override {
    // A statement that merely names a kind (メールを表示, with a variable メール) is the
    // command's or the procedure's: a kind's object is made by a statement only when
    // neither takes its verb.
    if (!objects_.count(foldKey(trim(name))) &&
        (LookupExact(engine.commands, verb) || engine.procedures.find(verb)))
      return false;
    PluginObject* object = nullptr;
    if (!obtain(engine, name, object)) return false;
    if (!object) return true;  // its creation reported why
    if (!object->cls->run_command) return false;
    OrvReply reply;
    const int answer =
        object->cls->run_command(object->self, toUtf8(verb).c_str(), toUtf8(noun).c_str(), &reply);
    if (answer == ORV_FAILED) reportFailure(engine, reply);
    // An empty handled reply leaves the previous answer in place.
    if (answer == ORV_HANDLED && !reply.text.empty()) engine.TheAnswer = std::move(reply.text);
    // A failure counts as taken, so the statement goes nowhere else after the report.
    return answer != ORV_NOT_HANDLED;
  }

 private:
  // False when `name` is neither a plug-in object nor a plug-in kind. A kind makes its
  // object now; `object` stays null when that failed (and was reported).
  bool obtain(Orv& engine, TextView name, PluginObject*& object) {
    // The key is foldKey of the trimmed name, the same key that runCommand tests.
    const Text key = foldKey(trim(name));
    if (key.empty()) return false;
    if (auto it = objects_.find(key); it != objects_.end()) {
      object = it->second.get();
      return true;
    }
    Variable* kind = PluginKinds(engine).find(trim(name));
    if (!kind) return false;
    const Text componentId = kind->Value();
    if (componentId.empty()) return false;
    // A kind's object is named after the kind. A failed creation is not cached, so the next use
    // tries again.
    auto made = make(engine, trim(name), componentId, trim(name));
    if (!made) return true;
    object = made.get();
    objects_.emplace(key, std::move(made));
    return true;
  }

  void replace(Orv& engine, PluginObject& object, const Text& componentId) {
    // The new instance is made under the old name with an empty kind name. The swap leaves the old
    // instance in `made`, which destroys it on return. When making fails, the old instance stays.
    auto made = make(engine, object.name, trim(componentId), {});
    if (!made) return;
    std::swap(object.cls, made->cls);
    std::swap(object.self, made->self);
    object.componentId = made->componentId;
  }

  void reportFailure(Orv& engine, const OrvReply& reply) {
    // The plug-in's own description of what went wrong.
    ReportError(engine, ErrorCode::UnknownCause, MsgIcon::Warning, reply.failure);
  }

  // The class a component identifier names: one that comes with the program, or one of
  // a library in the plug-in folders. Reports 606, 603 or 607 and answers nullptr.
  const OrvPluginClass* findClass(Orv& engine, const Text& componentId, TextView kindName) {
    // "library.Class" splits at the first dot. Without a dot, the class name passed to the entry
    // point is empty.
    if (const OrvPluginClass* builtIn = BuiltInPluginClass(componentId)) return builtIn;
    const size_t dot = componentId.find(u'.');
    const Text library = componentId.substr(0, dot);
    const std::string className =
        dot == Text::npos ? std::string() : toUtf8(TextView(componentId).substr(dot + 1));
    const Text missingName = kindName.empty() ? library : Text(kindName);
    // A library is looked for only in the plug-in folders, by its bare name.
    if (library.empty() || library.find_first_of(u"/\\") != Text::npos || library == u"." ||
        library == u"..") {
      ReportError(engine, ErrorCode::PluginNotFound, MsgIcon::Error, missingName);
      return nullptr;
    }
    const std::string base = toUtf8(library);
    std::string found;
    // Folders are tried in PluginFolders order, and within each folder base.so comes before
    // libbase.so. The first readable file wins.
    for (const std::string& folder : PluginFolders(engine)) {
      for (const std::string& file : {base + ".so", "lib" + base + ".so"}) {
        const std::string path = folder + "/" + file;
        if (::access(path.c_str(), R_OK) == 0) {
          found = path;
          break;
        }
      }
      if (!found.empty()) break;
    }
    if (found.empty()) {
      ReportError(engine, ErrorCode::PluginNotFound, MsgIcon::Error, missingName);
      return nullptr;
    }
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the library's symbols out
    // of the global namespace.
    void* handle = ::dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      ReportError(engine, ErrorCode::PluginUnavailable, MsgIcon::Error, componentId);
      return nullptr;
    }
    // The handle is kept even when a later check fails, and it is closed only in clear. Each
    // dlopen gets its own entry, matching one dlclose.
    libraries_.push_back(handle);
    auto entry = reinterpret_cast<OrvPluginEntry>(::dlsym(handle, ORVANTA_PLUGIN_ENTRY));
    if (!entry) {
      ReportError(engine, ErrorCode::NotAPlugin, MsgIcon::Error, componentId);
      return nullptr;
    }
    const OrvPluginClass* cls = entry(className.c_str());
    // The plug-in's ABI version must equal the host's exactly.
    if (!cls || cls->abi_version != ORVANTA_PLUGIN_ABI_VERSION) {
      ReportError(engine, ErrorCode::PluginUnavailable, MsgIcon::Error, componentId);
      return nullptr;
    }
    return cls;
  }

  std::unique_ptr<PluginObject> make(Orv& engine, TextView name, const Text& componentId,
                                     TextView kindName) {
    const OrvPluginClass* cls = findClass(engine, componentId, kindName);
    if (!cls) return nullptr;
    if (!cls->set_orv_class) {
      ReportError(engine, ErrorCode::NotAPlugin, MsgIcon::Error, componentId);
      return nullptr;
    }
    // host_.script_folder points into this string, so it is refreshed only while no object exists.
    if (objects_.empty()) scriptFolder_ = ScriptFolder(engine) + "/";
    // All objects share one host table, refilled on each make; host_data carries the engine.
    host_.abi_version = ORVANTA_PLUGIN_ABI_VERSION;
    host_.reply = hostReply;
    host_.fail = hostFail;
    host_.script_folder = scriptFolder_.c_str();
    host_.host_data = &engine;
    void* self = cls->set_orv_class(&host_);
    if (!self) {
      ReportError(engine, ErrorCode::PluginUnavailable, MsgIcon::Error, componentId);
      return nullptr;
    }
    auto object = std::make_unique<PluginObject>();
    object->name = Text(name);
    object->componentId = componentId;
    object->cls = cls;
    object->self = self;
    if (cls->set_data) {
      OrvReply reply;
      const std::string n = toUtf8(name);
      // The new instance learns its script name through set_data, and its answer is ignored.
      cls->set_data(self, "オブジェクト名", n.c_str(), 0, n.c_str(), &reply);
    }
    return object;
  }

  void clear() {
    objects_.clear();  // before their libraries go
    // Libraries close in load order, after every object's destroy has run.
    for (void* handle : libraries_) ::dlclose(handle);
    libraries_.clear();
  }

  TextMap<std::unique_ptr<PluginObject>> objects_;
  std::vector<void*> libraries_;
  OrvHost host_{};
  std::string scriptFolder_;
};

}  // namespace

std::vector<std::string> PluginFolders(const Orv& engine) {
  // The order here is the search order: the script folder, then the program folder, then the
  // plug-ins folder under the data home.
  return {ScriptFolder(engine), ProgramFolder(),
          toSystemPath(DataHomeFolder()) + "orvanta/plugins"};
}

void RegisterPlugins(Orv& engine) {
  // The engine owns both module states. The slot only points at the bridge.
  engine.moduleState<PluginObjectsSlot>().bridge = &engine.moduleState<PluginBridge>();
}

}  // namespace orv
