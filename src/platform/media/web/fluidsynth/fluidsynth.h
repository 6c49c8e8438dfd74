// The part of FluidSynth's C interface that our sequencer calls, for the
// browser build, where FluidSynth is not linked into the program but runs in
// the page as a WebAssembly module of its own (web/page.js loads it).
// web_synth.cpp forwards each call to that module; without it (under Node)
// no synthesizer can be made and the music stays silent.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct web_fluid_settings fluid_settings_t;
typedef struct web_fluid_synth fluid_synth_t;
typedef void (*fluid_log_function_t)(int level, const char* message, void* data);

enum { FLUID_OK = 0, FLUID_FAILED = -1 };
enum fluid_log_level { FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG, LAST_LOG_LEVEL };

fluid_log_function_t fluid_set_log_function(int level, fluid_log_function_t fun, void* data);

fluid_settings_t* new_fluid_settings(void);
void delete_fluid_settings(fluid_settings_t* settings);
int fluid_settings_setint(fluid_settings_t* settings, const char* name, int value);
int fluid_settings_setnum(fluid_settings_t* settings, const char* name, double value);
int fluid_settings_dupstr(fluid_settings_t* settings, const char* name, char** value);
void fluid_free(void* p);

int fluid_is_soundfont(const char* filename);

fluid_synth_t* new_fluid_synth(fluid_settings_t* settings);
void delete_fluid_synth(fluid_synth_t* synth);
int fluid_synth_sfload(fluid_synth_t* synth, const char* filename, int reset_presets);

int fluid_synth_noteon(fluid_synth_t* synth, int chan, int key, int vel);
int fluid_synth_noteoff(fluid_synth_t* synth, int chan, int key);
int fluid_synth_cc(fluid_synth_t* synth, int chan, int ctrl, int val);
int fluid_synth_program_change(fluid_synth_t* synth, int chan, int program);
int fluid_synth_key_pressure(fluid_synth_t* synth, int chan, int key, int val);
int fluid_synth_channel_pressure(fluid_synth_t* synth, int chan, int val);
int fluid_synth_pitch_bend(fluid_synth_t* synth, int chan, int val);
int fluid_synth_all_notes_off(fluid_synth_t* synth, int chan);

int fluid_synth_write_float(fluid_synth_t* synth, int len, void* lout, int loff, int lincr, void* rout,
                            int roff, int rincr);

#ifdef __cplusplus
}
#endif
