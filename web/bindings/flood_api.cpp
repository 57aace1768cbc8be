// skarde's scenario for JavaScript: the simulation's own code, compiled to WebAssembly and run on
// a SerialRunner (a build without threads), recording every process's counters after each tick.
#include <emscripten/emscripten.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "capture.hpp"
#include "skarde/scenario.hpp"
#include "skarde/serial_runner.hpp"

namespace {

// One tick as JSON: {"tick":n,"phase":"...","processes":[{...}, ...]}.
void appendTick(std::string& json, const skarde::Simulation& sim, std::string_view phase) {
  char field[160];
  std::snprintf(field, sizeof field, "%s{\"tick\":%" PRId64 ",\"phase\":\"%.*s\",\"processes\":[",
                json.size() > 1 ? "," : "", sim.Processes().front().Ticks,
                static_cast<int>(phase.size()), phase.data());
  json += field;
  const skarde::Domain& domain = sim.Domain();
  bool first = true;
  for (const skarde::Process& p : sim.Processes()) {
    std::snprintf(field, sizeof field,
                  "%s{\"name\":\"%s\",\"caster\":%s,\"flooded\":%s,\"work\":%" PRId64
                  ",\"queue\":%" PRId64 ",\"overflow\":%" PRId64 ",\"injected\":%" PRId64 "}",
                  first ? "" : ",", p.Name.c_str(), p.IsCaster ? "true" : "false",
                  domain.Open() && domain.isVictim(p) ? "true" : "false", p.UsefulWork,
                  p.VirtualQueue, p.Overflow, p.VirtualQueued);
    json += field;
    first = false;
  }
  json += "]}";
}

std::string transcript;
std::string ticks;

}  // namespace

extern "C" {

// Runs the whole scenario; 0 when done, -1 when memory was refused. Its transcript and ticks
// are then skarde_flood_transcript's and skarde_flood_ticks's answers.
EMSCRIPTEN_KEEPALIVE int skarde_flood_run() {
  const bool done = bindings::capture(transcript, [](std::FILE* out) {
    ticks = "[";
    skarde::Simulation sim = skarde::NewSimulation(std::make_unique<skarde::SerialRunner>());
    skarde::runScenario(out, sim, [](const skarde::Simulation& s, std::string_view phase) {
      appendTick(ticks, s, phase);
    });
    ticks += "]";
  });
  return done ? 0 : -1;
}

EMSCRIPTEN_KEEPALIVE const char* skarde_flood_transcript() {
  return transcript.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* skarde_flood_ticks() {
  return ticks.c_str();
}

// The most a process's queue holds.
EMSCRIPTEN_KEEPALIVE std::int64_t skarde_queue_cap() {
  return skarde::QueueCap;
}

}  // extern "C"
