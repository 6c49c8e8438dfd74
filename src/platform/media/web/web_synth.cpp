// FluidSynth for the browser build: each call goes to the page's FluidSynth
// module (globalThis.demoFluid, loaded by web/page.js), whose memory is not
// ours, so names, soundfont bytes and samples are copied across. Handles are
// that module's addresses, never dereferenced here. Without the module (under
// Node) nothing can be made and the sequencer's open fails: the run is silent.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fluidsynth/fluidsynth.h"

namespace {

// Reads a whole file of our file system; empty when it cannot.
std::vector<unsigned char> ReadFile(const char* name) {
  std::vector<unsigned char> bytes;
  if (std::FILE* f = std::fopen(name, "rb")) {
    unsigned char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

EM_JS(int, web_fluid_available, (), { return globalThis.demoFluid ? 1 : 0; });

EM_JS(int, web_fluid_call, (const char* name, int a, int b, int c, int d), {
  const f = globalThis.demoFluid;
  return f ? f["_" + UTF8ToString(name)](a, b, c, d) : -1;
});

// A setting by name: the name is copied into the module's memory for the call.
EM_JS(int, web_fluid_call_named, (const char* fn, int handle, const char* setting, double value), {
  const f = globalThis.demoFluid;
  if (!f) return -1;
  const text = UTF8ToString(setting);
  const size = lengthBytesUTF8(text) + 1;
  const name = f._malloc(size);
  f.stringToUTF8(text, name, size);
  const result = f["_" + UTF8ToString(fn)](handle, name, value);
  f._free(name);
  return result;
});

// Puts the soundfont's bytes into the module's file system and loads it there.
EM_JS(int, web_fluid_sfload, (int synth, const unsigned char* bytes, int size, int reset), {
  const f = globalThis.demoFluid;
  if (!f) return -1;
  const path = "/soundfont.sf2";
  f.FS.writeFile(path, HEAPU8.subarray(bytes, bytes + size));
  const size2 = lengthBytesUTF8(path) + 1;
  const name = f._malloc(size2);
  f.stringToUTF8(path, name, size2);
  const id = f._fluid_synth_sfload(synth, name, reset);
  f._free(name);
  return id;
});

// Renders `len` frames in the module, then copies them to our buffers.
EM_JS(int, web_fluid_write_float, (int synth, int len, float* lout, int loff, int lincr, float* rout, int roff,
                                   int rincr), {
  const f = globalThis.demoFluid;
  if (!f) return -1;
  if (!f.demoScratch || f.demoScratchFrames < len) {
    if (f.demoScratch) f._free(f.demoScratch);
    f.demoScratch = f._malloc(len * 8);
    f.demoScratchFrames = len;
  }
  const scratch = f.demoScratch;
  const result = f._fluid_synth_write_float(synth, len, scratch, 0, 2, scratch, 1, 2);
  const from = f.HEAPF32.subarray(scratch >> 2, (scratch >> 2) + 2 * len);
  const l = (lout >> 2) + loff, r = (rout >> 2) + roff;
  for (let i = 0; i < len; ++i) {
    HEAPF32[l + i * lincr] = from[2 * i];
    HEAPF32[r + i * rincr] = from[2 * i + 1];
  }
  return result;
});

namespace {

template <typename T>
T* Handle(int address) {
  return address > 0 ? reinterpret_cast<T*>(static_cast<std::uintptr_t>(address)) : nullptr;
}

int Address(const void* handle) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(handle)); }

}  // namespace

extern "C" {

// Only "no log function" crosses over: the module cannot call into ours.
fluid_log_function_t fluid_set_log_function(int level, fluid_log_function_t fun, void*) {
  if (fun == nullptr) web_fluid_call("fluid_set_log_function", level, 0, 0, 0);
  return nullptr;
}

fluid_settings_t* new_fluid_settings(void) {
  return web_fluid_available() ? Handle<fluid_settings_t>(web_fluid_call("new_fluid_settings", 0, 0, 0, 0)) : nullptr;
}

void delete_fluid_settings(fluid_settings_t* settings) {
  web_fluid_call("delete_fluid_settings", Address(settings), 0, 0, 0);
}

int fluid_settings_setint(fluid_settings_t* settings, const char* name, int value) {
  return web_fluid_call_named("fluid_settings_setint", Address(settings), name, value);
}

int fluid_settings_setnum(fluid_settings_t* settings, const char* name, double value) {
  return web_fluid_call_named("fluid_settings_setnum", Address(settings), name, value);
}

// No configured default soundfont in the page: the search goes on to the
// file the page put into our file system.
int fluid_settings_dupstr(fluid_settings_t*, const char*, char** value) {
  if (value) *value = nullptr;
  return FLUID_FAILED;
}

void fluid_free(void* p) { std::free(p); }

// The soundfont lives in our file system; its RIFF header names the kind.
int fluid_is_soundfont(const char* filename) {
  std::FILE* f = std::fopen(filename, "rb");
  if (!f) return 0;
  unsigned char header[12] = {};
  const bool whole = std::fread(header, 1, sizeof header, f) == sizeof header;
  std::fclose(f);
  return whole && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "sfbk", 4) == 0;
}

fluid_synth_t* new_fluid_synth(fluid_settings_t* settings) {
  return Handle<fluid_synth_t>(web_fluid_call("new_fluid_synth", Address(settings), 0, 0, 0));
}

void delete_fluid_synth(fluid_synth_t* synth) { web_fluid_call("delete_fluid_synth", Address(synth), 0, 0, 0); }

int fluid_synth_sfload(fluid_synth_t* synth, const char* filename, int reset_presets) {
  const std::vector<unsigned char> bytes = ReadFile(filename);
  if (bytes.empty()) return FLUID_FAILED;
  return web_fluid_sfload(Address(synth), bytes.data(), static_cast<int>(bytes.size()), reset_presets);
}

int fluid_synth_noteon(fluid_synth_t* s, int chan, int key, int vel) {
  return web_fluid_call("fluid_synth_noteon", Address(s), chan, key, vel);
}
int fluid_synth_noteoff(fluid_synth_t* s, int chan, int key) {
  return web_fluid_call("fluid_synth_noteoff", Address(s), chan, key, 0);
}
int fluid_synth_cc(fluid_synth_t* s, int chan, int ctrl, int val) {
  return web_fluid_call("fluid_synth_cc", Address(s), chan, ctrl, val);
}
int fluid_synth_program_change(fluid_synth_t* s, int chan, int program) {
  return web_fluid_call("fluid_synth_program_change", Address(s), chan, program, 0);
}
int fluid_synth_key_pressure(fluid_synth_t* s, int chan, int key, int val) {
  return web_fluid_call("fluid_synth_key_pressure", Address(s), chan, key, val);
}
int fluid_synth_channel_pressure(fluid_synth_t* s, int chan, int val) {
  return web_fluid_call("fluid_synth_channel_pressure", Address(s), chan, val, 0);
}
int fluid_synth_pitch_bend(fluid_synth_t* s, int chan, int val) {
  return web_fluid_call("fluid_synth_pitch_bend", Address(s), chan, val, 0);
}
int fluid_synth_all_notes_off(fluid_synth_t* s, int chan) {
  return web_fluid_call("fluid_synth_all_notes_off", Address(s), chan, 0, 0);
}

int fluid_synth_write_float(fluid_synth_t* s, int len, void* lout, int loff, int lincr, void* rout, int roff,
                            int rincr) {
  return web_fluid_write_float(Address(s), len, static_cast<float*>(lout), loff, lincr, static_cast<float*>(rout),
                               roff, rincr);
}

}  // extern "C"
