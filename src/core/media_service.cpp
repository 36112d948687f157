// Where the engine keeps its media service.
#include "core/media_service.h"

#include "core/engine.h"

namespace orv {
namespace {

// Installed once when the libraries are opened; it outlives every run.
struct MediaServiceSlot : Orv::ModuleState {
  std::shared_ptr<MediaService> service;
};

}  // namespace

MediaService* EngineMediaService(Orv& engine) {
  return engine.moduleState<MediaServiceSlot>().service.get();
}

void SetEngineMediaService(Orv& engine, std::shared_ptr<MediaService> service) {
  engine.moduleState<MediaServiceSlot>().service = std::move(service);
}

}  // namespace orv
