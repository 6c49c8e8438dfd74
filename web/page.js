// The page around the program: the start overlay, the canvas as the window,
// keys, animation frames, the clock, the sound, and "Play again". The web
// host (src/platform/host/web_host.cpp) calls the `page` object below.
"use strict";

const canvas = document.getElementById("screen");
const stage = document.getElementById("stage");
const overlay = document.getElementById("overlay");
const startButton = document.getElementById("start");
const note = document.getElementById("note");
const params = new URLSearchParams(location.search);

// What a test or a benchmark reads from outside.
const state = (globalThis.demoState = {
  runs: 0, running: false, ended: false, presents: 0, presentedWidth: 0, stoppedAt: 0, peak: 0,
  get audio() { return audio ? audio.state : "none"; },
});

// host::EventKind's values (src/platform/host/host.h) for the events the page sends.
const EventKind = { Close: 2, FocusGained: 3, FocusLost: 4 };
let demo = null;        // the running program's module instance
let audio = null;       // one AudioContext for every run, made at the first click
let audioNode = null;
let waiter = null;      // resolves the program's wait for input
let woken = false;
let wantFull = false;   // the program's window covers the screen
let context2d = null;
let soundTrouble = "";  // why the sound could not start, for the line under the picture

function say(text) { note.textContent = text; }

function release() {
  if (waiter) { const w = waiter; waiter = null; w(); } else woken = true;
}

const page = {
  // Test only: the run stops after this many presents and stays on that frame.
  stopAfter: Number(params.get("stopAfter")) || 0,

  screenSize() { return [screen.width, screen.height]; },

  placeWindow(title, x, y, width, height, framed) {
    if (title) document.title = title;
    canvas.width = width;
    canvas.height = height;
    wantFull = !framed;
    // Full screen: the screen-sized canvas fills the screen (the browser's
    // window, should it be smaller), its shape kept.
    canvas.style.width = wantFull ? "100vw" : width + "px";
    canvas.style.height = wantFull ? "100vh" : height + "px";
    canvas.style.objectFit = wantFull ? "contain" : "";
    context2d = canvas.getContext("2d");
    if (wantFull && !document.fullscreenElement && stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    } else if (!wantFull && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    }
  },
  showWindow(visible) { canvas.hidden = !visible; },
  // The program destroys its window last in its teardown: the run is over.
  // (Asyncify's main gives no exit notice of its own.)
  closeWindow() {
    canvas.hidden = true;
    wantFull = false;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    setTimeout(ended, 0);
  },
  showCursor(visible) { canvas.style.cursor = visible ? "" : "none"; },

  present(bytes, width, height) {
    if (!context2d) return;
    if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
    const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length);
    context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
    state.presents += 1;
    state.presentedWidth = width;
  },

  ticks() { return Math.floor(performance.now()); },
  nextAnimationFrame() { return new Promise((resolve) => requestAnimationFrame(() => resolve())); },
  eventOrWake() {
    if (woken) { woken = false; return Promise.resolve(); }
    return new Promise((resolve) => { waiter = resolve; });
  },
  wake: release,

  stoppedAt(presents) {
    state.stoppedAt = presents;
    return new Promise(() => {});
  },

  messageBox(caption, text) {
    const box = document.getElementById("box");
    document.getElementById("box-caption").textContent = caption;
    document.getElementById("box-text").textContent = text;
    box.showModal();
    return new Promise((resolve) => box.addEventListener("close", () => resolve(), { once: true }));
  },

  audioOpen(rate) {
    if (!audio || audio.state !== "running" || audio.sampleRate !== rate) return false;
    const frames = 4096;
    audioNode = audio.createScriptProcessor(frames, 0, 2);
    const instance = demo;
    audioNode.onaudioprocess = (e) => {
      const left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
      const at = instance._web_audio_fill(left.length) >> 2;
      const samples = instance.HEAPF32;
      let peak = state.peak;
      for (let i = 0; i < left.length; ++i) {
        left[i] = samples[at + 2 * i];
        right[i] = samples[at + 2 * i + 1];
        peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
      }
      state.peak = peak;
    };
    audioNode.connect(audio.destination);
    return true;
  },
  // host::SoundProblem: FileNotFound, FileUnreadable, NoSoundFont, SoundFontCorrupt, NoAudioDevice, SystemLimit.
  soundUnavailable(problem, detail) {
    const what = [
      "music.mid is missing from the page's folder",
      "music.mid could not be read (" + detail + ")",
      "the soundfont TimGM6mb.sf2 is missing from the page's folder",
      "the soundfont is damaged (" + detail + ")",
      "the browser's sound did not start" + (soundTrouble ? " (" + soundTrouble + ")" : ""),
      "a limit of the browser was reached (" + detail + ")",
    ][problem] || detail;
    say("No music: " + what + "; the demonstration runs silent.");
  },
  audioClose() {
    if (!audioNode) return;
    audioNode.onaudioprocess = null;
    audioNode.disconnect();
    audioNode = null;
  },
};

// Keys go to the program; the browser keeps those the program does not own.
function key(e, down) {
  if (!demo || !state.running) return;
  if (demo._web_keep_from_browser(e.keyCode, e.altKey)) e.preventDefault();
  demo._web_key(down ? 1 : 0, e.keyCode, e.altKey ? 1 : 0, e.repeat ? 1 : 0);
  release();
}
addEventListener("keydown", (e) => key(e, true));
addEventListener("keyup", (e) => key(e, false));
addEventListener("blur", () => { if (demo && state.running) { demo._web_event(EventKind.FocusLost); release(); } });
addEventListener("focus", () => { if (demo && state.running) { demo._web_event(EventKind.FocusGained); release(); } });

// Leaving full screen by the browser's own means switches the program back too.
document.addEventListener("fullscreenchange", () => {
  if (!document.fullscreenElement && wantFull && state.running) tapKeys([[1, 18, 1], [1, 13, 1], [0, 13, 1], [0, 18, 0]]);
});

function tapKeys(keys) {
  for (const [down, code, alt] of keys) demo._web_key(down, code, alt, 0);
  release();
}
document.getElementById("fullscreen").addEventListener("click", () => {
  if (demo && state.running) tapKeys([[1, 18, 1], [1, 13, 1], [0, 13, 1], [0, 18, 0]]);
});
document.getElementById("stop").addEventListener("click", () => {
  if (demo && state.running) tapKeys([[1, 27, 0], [0, 27, 0]]);
});
// Touch screens have no Escape or Alt+Enter: buttons stand in for them.
if (matchMedia("(pointer: coarse)").matches) document.body.classList.add("touch");
addEventListener("touchstart", () => document.body.classList.add("touch"), { once: true, passive: true });

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(name + ": " + response.status);
  return new Uint8Array(await response.arrayBuffer());
}

// Sound needs the click that started the run; without it the run is silent.
async function startSound() {
  try {
    if (!audio) audio = new AudioContext({ sampleRate: 44100 });
    await audio.resume();
    const fluid = await Promise.race([demoFluidReady.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
    if (!fluid) throw new Error("the synthesizer did not load");
    globalThis.demoFluid = globalThis.demoFluidModule;
    return true;
  } catch (error) {
    soundTrouble = error.message;
    say("No music: the browser's sound did not start (" + error.message + "); the demonstration runs silent.");
    return false;
  }
}

async function start() {
  overlay.hidden = true;
  say("");
  soundTrouble = "";
  const sound = startSound();
  const [music, soundFont] = await Promise.all([fetchBytes("music.mid"), fetchBytes("TimGM6mb.sf2").catch(() => null)]);
  await sound;
  state.peak = 0;
  state.presents = 0;
  demo = await createDemo({
    page,
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onExit: () => ended(),
  });
  demo.FS.writeFile("/music.mid", music);
  if (soundFont) {
    demo.FS.mkdirTree("/usr/share/sounds/sf2");
    demo.FS.writeFile("/usr/share/sounds/sf2/TimGM6mb.sf2", soundFont);
  }
  requestAnimationFrame(function count(t) {
    if (!state.running) return;
    demo._web_animation_frame(t);
    requestAnimationFrame(count);
  });
  state.runs += 1;
  state.running = true;
  state.ended = false;
  demo.callMain([]);
}

function ended() {
  if (!state.running) return;
  state.running = false;
  state.ended = true;
  page.audioClose();
  canvas.hidden = true;
  startButton.textContent = "Play again";
  overlay.hidden = false;
}

// The whole overlay is the button: a click or a tap anywhere on it starts.
overlay.addEventListener("click", () => { start().catch((e) => { say("The demonstration could not start: " + e.message); overlay.hidden = false; }); });

// Scene counts for the frame-rate benchmark: [presents, missed, ms] per scene.
globalThis.demoScenes = () => {
  if (!demo) return [];
  const scenes = [];
  for (let i = 0; i < demo._web_scene_count(); ++i) scenes.push([0, 1, 2].map((f) => demo._web_scene_value(i, f)));
  return scenes;
};
