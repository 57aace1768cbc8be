// skarde's scenario for JavaScript: the simulation's own code, compiled to WebAssembly and run on
// a SerialRunner (a build without threads), recording every process's counters after each tick,
// each phase's throughput table as the program prints it, and the flood accounting at the end.
#include <emscripten/emscripten.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <span>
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
                  ",\"queue\":%" PRId64 ",\"overflow\":%" PRId64 ",\"injected\":%" PRId64
                  ",\"budget\":%" PRId64 "}",
                  first ? "" : ",", p.Name.c_str(), p.IsCaster ? "true" : "false",
                  domain.Open() && domain.isVictim(p) ? "true" : "false", p.UsefulWork,
                  p.VirtualQueue, p.Overflow, p.VirtualQueued, p.AttentionBudget);
    json += field;
    first = false;
  }
  json += "]}";
}

// One phase's throughput table as JSON: {"title":"...","rows":[{...}, ...]}.
void appendPhase(std::string& json, std::string_view title,
                 std::span<const skarde::PhaseResult> rows) {
  char field[200];
  std::snprintf(field, sizeof field, "%s{\"title\":\"%.*s\",\"rows\":[", json.size() > 1 ? "," : "",
                static_cast<int>(title.size()), title.data());
  json += field;
  bool first = true;
  for (const skarde::PhaseResult& r : rows) {
    // The rate as the table prints it (one decimal), so that the page shows the same text.
    std::snprintf(
        field, sizeof field,
        "%s{\"name\":\"%s\",\"role\":\"%s\",\"workPerTick\":\"%.1f\",\"workInPhase\":%" PRId64
        ",\"budget\":%" PRId64 "}",
        first ? "" : ",", r.Name.c_str(), r.Role.c_str(), r.WorkPerTick, r.WorkInPhase,
        r.BudgetPerTick);
    json += field;
    first = false;
  }
  json += "]}";
}

// The flood accounting as JSON: per process what it was sent, holds and counted as overflow.
void appendAccounting(std::string& json, const skarde::Simulation& sim) {
  char field[160];
  json += "[";
  bool first = true;
  for (const skarde::Process& p : sim.Processes()) {
    std::snprintf(field, sizeof field,
                  "%s{\"name\":\"%s\",\"injected\":%" PRId64 ",\"queue\":%" PRId64
                  ",\"overflow\":%" PRId64 "}",
                  first ? "" : ",", p.Name.c_str(), p.VirtualQueued, p.VirtualQueue, p.Overflow);
    json += field;
    first = false;
  }
  json += "]";
}

std::string transcript;
std::string ticks;
std::string phases;
std::string accounting;

}  // namespace

extern "C" {

// Runs the whole scenario; 0 when done, -1 when memory was refused. Its transcript, ticks, phase
// tables and accounting are then the answers of the four calls below.
EMSCRIPTEN_KEEPALIVE int skarde_flood_run() {
  const bool done = bindings::capture(transcript, [](std::FILE* out) {
    ticks = "[";
    phases = "[";
    accounting.clear();
    skarde::Simulation sim = skarde::NewSimulation(std::make_unique<skarde::SerialRunner>());
    skarde::runScenario(
        out, sim,
        [](const skarde::Simulation& s, std::string_view phase) { appendTick(ticks, s, phase); },
        [](std::string_view title, std::span<const skarde::PhaseResult> rows) {
          appendPhase(phases, title, rows);
        });
    ticks += "]";
    phases += "]";
    appendAccounting(accounting, sim);
  });
  return done ? 0 : -1;
}

EMSCRIPTEN_KEEPALIVE const char* skarde_flood_transcript() {
  return transcript.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* skarde_flood_ticks() {
  return ticks.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* skarde_flood_phases() {
  return phases.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* skarde_flood_accounting() {
  return accounting.c_str();
}

// The scenario's phases as JSON: [{"label", "heading", "title", "ticks", "domainOpen"}].
EMSCRIPTEN_KEEPALIVE const char* skarde_flood_plan() {
  static std::string plan;
  const auto write = [](std::FILE* out) {
    std::fputs("[", out);
    for (const skarde::PhasePlan& phase : skarde::kPhases) {
      std::fputs(&phase == skarde::kPhases.data() ? "{\"label\":" : ",{\"label\":", out);
      bindings::jsonString(out, phase.label);
      std::fputs(",\"heading\":", out);
      bindings::jsonString(out, phase.heading);
      std::fputs(",\"title\":", out);
      bindings::jsonString(out, phase.title);
      std::fprintf(out, ",\"ticks\":%" PRId64 ",\"domainOpen\":%s}", phase.ticks,
                   phase.domainOpen ? "true" : "false");
    }
    std::fputs("]", out);
  };
  return bindings::capture(plan, write) ? plan.c_str() : nullptr;
}

// The most a process's queue holds.
EMSCRIPTEN_KEEPALIVE std::int64_t skarde_queue_cap() {
  return skarde::QueueCap;
}

}  // extern "C"
