// The page around the program: loading its files as soon as the page opens,
// the start overlay, the canvas as the window scaled to any viewport, keys,
// animation frames, the clock, the sound, and "Play again". The web host
// (src/platform/host/web/web_host.cpp) calls the `page` object below.
"use strict";

const $ = (id) => document.getElementById(id);
const canvas = $("screen");
const frame = $("frame");
const controls = $("controls");
const overlay = $("overlay");
const startButton = $("start");
const progress = $("progress");
const note = $("note");
const params = new URLSearchParams(location.search);

// The folder's files. The soundfont holds only what music.mid plays.
const Files = { synth: "libfluidsynth-2.4.6.js", program: "demo.js", wasm: "demo.wasm", music: "music.mid",
  soundFont: "music.sf2" };
// Where the program's sequencer looks for a General MIDI soundfont.
const SoundFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// The back buffer's shape, which the canvas keeps (640 x 400 windowed, 1280 x 800 in full screen).
const PictureWidth = 320, PictureHeight = 200;
// Bounds on waits that a browser may never settle (Firefox's resume() with no sound device).
const AudioResumeMs = 2000, SynthStartMs = 10000;
// Samples the audio worklet is kept ahead by (about 0.37 s at 44.1 kHz), in
// blocks of BlockFrames: the program's thread is busy while a scene prepares.
// Below LowFrames the page makes more at once; above it, it waits for the
// program's paced frames, whose 15 ms wait is time the thread spends anyway.
const AheadFrames = 16384, LowFrames = 8192, BlockFrames = 1024;
// Two tick readings closer than this are the program's paced wait (ms).
const WaitReadMs = 1;
// The paced wait ends 15 ms after the frame's first tick reading, which
// starts the wait's run of readings or the run before it (the drawing
// between may take more than WaitReadMs); whole milliseconds are read, so
// it may end 14 ms after it. A block is made in it only if it ends
// WaitEndMarginMs before that.
const WaitMs = 14, WaitEndMarginMs = 0.5;

// What a test or a benchmark reads from outside.
const state = (globalThis.demoState = {
  runs: 0, running: false, ended: false, ready: false, presents: 0, presentedWidth: 0, stoppedAt: 0, peak: 0,
  audioFrames: 0, starved: 0,
  openedAt: performance.now(), readyAt: 0, firstPresentAt: 0, layout: "", output: "",
  get audio() { return audio ? audio.state : "none"; },
});

let demo = null;        // the running program's module instance
let audio = null;       // one AudioContext for every run, made at the first click
let audioNode = null;
let workletReady = null;  // the worklet's module, added once
let waiter = null;      // resolves the program's wait for input
let woken = false;
let wantFull = false;   // the program's window covers the screen
let requestedFull = false;  // what the page last asked the browser for
let context2d = null;
let feedWorklet = null;  // (frames ahead wanted, until) => makes blocks for the worklet while time allows
// performance.now() of the last tick reading; the starts of the last two runs
// of readings (each less than WaitReadMs after the one before), and how many
// readings the last run has had.
let lastRead = 0, runStart = 0, previousRunStart = 0, runLength = 0;
let small = null, smallContext = null;  // the picture at its own size, for presentScaled
let soundTrouble = "";  // why the sound could not start, for the line under the picture
let files = null;       // the loaded files, once every one has settled
let fatal = "";         // why the demonstration cannot start at all

function say(text) {
  note.textContent = text;
  fit();
}
// The line under the picture when the run goes without its music, and why.
function saySilent(why) { say("No music: " + why + "; the demonstration runs silent."); }

// The events, keys and sound problems the page exchanges with the program
// are numbers that the module names itself (demo.names, set by
// web_host.cpp), so the page refers to them by name only. A name the
// module lacks is the page's mistake: it throws, and the browser test sees it.
function named(group, name) {
  const value = demo.names[group]?.[name];
  if (value === undefined) throw new Error(`the program names no ${group} ${name}`);
  return value;
}

function release() {
  if (waiter) { const w = waiter; waiter = null; w(); } else woken = true;
}

// ---- Layout: the picture as large as the viewport allows, crisp, with the
// controls beside or below it, whichever leaves the larger picture.

// The largest 8:5 picture in whole device pixels within a device-pixel area.
function pictureSize(width, height) {
  let w = Math.min(Math.floor(width), Math.floor((Math.floor(height) * PictureWidth) / PictureHeight));
  w = Math.max(8, w - (w % 8));
  return { w, h: (w * PictureHeight) / PictureWidth };
}

function fit() {
  const vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
  const dpr = devicePixelRatio || 1;
  let best = null;
  for (const mode of ["below", "beside"]) {
    controls.className = mode;
    controls.style.cssText = mode === "below" ? `width:${vw}px` : `height:${vh}px`;
    const box = controls.getBoundingClientRect();
    const areaW = mode === "below" ? vw : vw - box.width, areaH = mode === "below" ? vh - box.height : vh;
    const size = pictureSize(areaW * dpr, areaH * dpr);
    if (!best || size.w > best.w) best = { mode, box, ...size };
  }
  const { mode, box, w, h } = best;
  controls.className = mode;
  // Whole device pixels for the picture's place as for its size.
  const snap = (css) => Math.floor(css * dpr) / dpr;
  let left, top;
  if (mode === "below") {
    left = snap((vw - w / dpr) / 2);
    top = snap(Math.max(0, (vh - h / dpr - box.height) / 2));
    controls.style.cssText = `left:0;width:${vw}px;top:${top + h / dpr}px`;
  } else {
    left = snap(Math.max(0, (vw - w / dpr - box.width) / 2));
    top = snap((vh - h / dpr) / 2);
    controls.style.cssText = `top:0;height:${vh}px;left:${left + w / dpr}px`;
  }
  frame.style.cssText = `left:${left}px;top:${top}px;width:${w / dpr}px;height:${h / dpr}px`;
  state.layout = mode;
}
let fitPending = false;
function fitSoon() {
  if (fitPending) return;
  fitPending = true;
  requestAnimationFrame(() => { fitPending = false; fit(); });
}
addEventListener("resize", fitSoon);
screen.orientation?.addEventListener?.("change", fitSoon);

// ---- Full screen: the whole page, so that touch screens keep their buttons.

function lockLandscape() {
  if (document.body.classList.contains("touch")) screen.orientation?.lock?.("landscape").catch(() => {});
}
function browserFull(full) {
  if (full === requestedFull) return;
  requestedFull = full;
  if (full) document.documentElement.requestFullscreen?.().then(lockLandscape, () => {});
  else if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
}
// Leaving full screen by the browser's own means switches the program back too.
document.addEventListener("fullscreenchange", () => {
  if (!document.fullscreenElement && requestedFull) {
    requestedFull = false;
    if (wantFull && state.running) tapKeys(AltEnter);
  }
  fitSoon();
});

// The canvas at the present's size; resizing clears it, so only on a change.
function sizeCanvas(width, height) {
  if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
}
// A present is on the canvas, `width` pixels wide: what a test or a benchmark reads.
function presented(width) {
  if (state.presents === 0) state.firstPresentAt = performance.now();
  state.presents += 1;
  state.presentedWidth = width;
}

const page = {
  // Test only: the run stops after this many presents and stays on that frame.
  stopAfter: Number(params.get("stopAfter")) || 0,
  // Test only: every present stretched by the web host, never scaled here.
  plainPresent: params.has("plainPresent"),

  placeWindow(title, x, y, width, height, framed) {
    if (title) document.title = title;
    canvas.width = width;
    canvas.height = height;
    wantFull = !framed;
    context2d = canvas.getContext("2d");
    browserFull(wantFull);
  },
  showWindow(visible) { canvas.hidden = !visible; },
  // The program destroys its window last in its teardown: the run is over.
  // (Asyncify's main gives no exit notice of its own.)
  closeWindow() {
    canvas.hidden = true;
    wantFull = false;
    browserFull(false);
    setTimeout(ended, 0);
  },
  showCursor(visible) { canvas.style.cursor = visible ? "" : "none"; },

  present(bytes, width, height) {
    if (!context2d) return;
    sizeCanvas(width, height);
    const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length);
    context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
    presented(width);
  },

  // The picture, `factor` times in each direction, filling the whole canvas:
  // drawn without smoothing, each pixel becomes a block of factor x factor.
  presentScaled(bytes, width, height, factor) {
    if (!context2d) return;
    if (!small || small.width !== width || small.height !== height) {
      small = document.createElement("canvas");
      small.width = width;
      small.height = height;
      smallContext = small.getContext("2d");
    }
    const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length);
    smallContext.putImageData(new ImageData(pixels, width, height), 0, 0);
    sizeCanvas(width * factor, height * factor);
    context2d.imageSmoothingEnabled = false;
    context2d.drawImage(small, 0, 0, width * factor, height * factor);
    presented(width * factor);
  },

  ticks() {
    const now = performance.now(), value = Math.floor(now);
    if (now - lastRead >= WaitReadMs) {
      previousRunStart = runStart;
      runStart = now;
      runLength = 1;
    } else {
      runLength += 1;
    }
    lastRead = now;
    // The third reading in a row is inside the paced wait, after the frame's
    // drawing: the sound is made there, while it leaves time to spare.
    if (runLength >= 3 && feedWorklet) {
      const frameStart = runStart - previousRunStart < 15 ? previousRunStart : runStart;
      feedWorklet(AheadFrames, frameStart + WaitMs - WaitEndMarginMs);
      lastRead = performance.now();
    }
    return value;
  },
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
    const box = $("box");
    $("box-caption").textContent = caption;
    $("box-text").textContent = text;
    box.showModal();
    return new Promise((resolve) => box.addEventListener("close", () => resolve(), { once: true }));
  },

  audioOpen(rate) {
    if (!audio || audio.state !== "running" || audio.sampleRate !== rate) return false;
    const instance = demo;
    // `frames` stereo frames from the program, interleaved; the peak for the
    // tests. `unplayed`: frames the worklet had to play as silence meanwhile
    // (-1 from the older node, whose lateness the host reads from the clock).
    const fill = (frames, unplayed) => {
      const at = instance._web_audio_fill(frames, unplayed) >> 2;
      const block = instance.HEAPF32.slice(at, at + 2 * frames);
      state.audioFrames += frames;
      let peak = state.peak;
      for (let i = 0; i < block.length; ++i) peak = Math.max(peak, Math.abs(block[i]));
      state.peak = peak;
      return block;
    };
    if (workletReady && workletReady.ok) {
      // Blocks posted to the audio thread; it says how much it played, and
      // the page tops it up.
      const node = new AudioWorkletNode(audio, "demo-feed", { numberOfInputs: 0, outputChannelCount: [2] });
      let queued = 0, blockMs = 1;  // what a block took to make, lately
      let unplayed = 0;             // silence the worklet played since the last block
      const feed = (ahead, until = Infinity) => {
        while (queued < ahead && performance.now() + 1.25 * blockMs < until) {
          const start = performance.now();
          const block = fill(BlockFrames, unplayed);
          unplayed = 0;
          node.port.postMessage(block, [block.buffer]);
          queued += BlockFrames;
          blockMs = 0.8 * blockMs + 0.2 * (performance.now() - start);
        }
      };
      node.port.onmessage = (e) => {
        queued -= e.data[0];
        unplayed += e.data[1];
        state.starved += e.data[1];  // the page fell behind
        if (audioNode === node && queued < LowFrames) feed(AheadFrames);
      };
      feed(AheadFrames);
      feedWorklet = feed;
      node.connect(audio.destination);
      audioNode = node;
      state.output = "AudioWorklet";
      return true;
    }
    // Outside a secure context there is no AudioWorklet: the older node pulls.
    const node = audio.createScriptProcessor(4096, 0, 2);
    node.onaudioprocess = (e) => {
      const left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
      const block = fill(left.length, -1);
      for (let i = 0; i < left.length; ++i) { left[i] = block[2 * i]; right[i] = block[2 * i + 1]; }
    };
    node.connect(audio.destination);
    audioNode = node;
    state.output = "ScriptProcessor";
    return true;
  },
  soundUnavailable(problem, detail) {
    const code = (name) => named("SoundProblem", name);
    const what = {
      [code("FileNotFound")]: Files.music + " is missing from the page's folder",
      [code("FileUnreadable")]: Files.music + " could not be read (" + detail.replace(/^.*?: /, "") + ")",
      [code("NoSoundFont")]: "the soundfont " + Files.soundFont + " is missing from the page's folder",
      [code("SoundFontCorrupt")]: "the soundfont " + Files.soundFont + " is damaged",
      [code("NoAudioDevice")]: "the browser's sound did not start" + (soundTrouble ? " (" + soundTrouble + ")" : ""),
      [code("SystemLimit")]: "a limit of the browser was reached (" + detail + ")",
    }[problem] || detail;
    saySilent(what);
  },
  audioClose() {
    feedWorklet = null;
    if (!audioNode) return;
    if (audioNode.port) { audioNode.port.onmessage = null; audioNode.port.postMessage("stop"); }
    else audioNode.onaudioprocess = null;
    audioNode.disconnect();
    audioNode = null;
  },
};

// The audio thread's half: plays the posted blocks in order, silence when
// none is there, and reports every BlockFrames frames what it played and
// how much of that was such silence.
const WorkletSource = `
class Feed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = []; this.at = 0; this.played = 0; this.starved = 0; this.begun = false; this.live = true;
    this.port.onmessage = (e) => { if (e.data === "stop") this.live = false; else this.blocks.push(e.data); };
  }
  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let i = 0;
    while (i < left.length && this.blocks.length > 0) {
      const block = this.blocks[0], n = Math.min(left.length - i, block.length / 2 - this.at);
      for (let k = 0; k < n; ++k) { left[i + k] = block[2 * (this.at + k)]; right[i + k] = block[2 * (this.at + k) + 1]; }
      i += n; this.at += n;
      if (2 * this.at >= block.length) { this.blocks.shift(); this.at = 0; }
    }
    // Silence before the first block is the start, not a gap.
    this.begun = this.begun || i > 0;
    this.played += left.length;
    if (this.begun) this.starved += left.length - i;
    if (this.played >= ${BlockFrames}) { this.port.postMessage([this.played, this.starved]); this.played = this.starved = 0; }
    return this.live;
  }
}
registerProcessor("demo-feed", Feed);`;

// ---- Keys, focus and the touch buttons.

// [down, key, Alt held] for each key the buttons press.
const AltEnter = [[1, "Alt", 1], [1, "Return", 1], [0, "Return", 1], [0, "Alt", 0]];
const Escape = [[1, "Escape", 0], [0, "Escape", 0]];
function tapKeys(keys) {
  for (const [down, name, alt] of keys) demo._web_key(down, named("key", name), alt, 0);
  release();
}

// Keys go to the program; the browser keeps those the program does not own.
function key(e, down) {
  if (!demo || !state.running) return;
  if (demo._web_keep_from_browser(e.keyCode, e.altKey)) e.preventDefault();
  // The program switches at its next frame, when the key is no longer a
  // gesture the browser grants full screen for: ask for it now.
  if (down && e.keyCode === named("key", "Return") && e.altKey && !e.repeat) browserFull(!wantFull);
  demo._web_key(down ? 1 : 0, e.keyCode, e.altKey ? 1 : 0, e.repeat ? 1 : 0);
  release();
}
addEventListener("keydown", (e) => key(e, true));
addEventListener("keyup", (e) => key(e, false));
function focusEvent(kind) { if (demo && state.running) { demo._web_event(named("EventKind", kind)); release(); } }
addEventListener("blur", () => focusEvent("FocusLost"));
addEventListener("focus", () => focusEvent("FocusGained"));
// A hidden page is an inactive window: the program waits, the music plays on.
document.addEventListener("visibilitychange", () => {
  if (document.hidden) focusEvent("FocusLost");
  else if (document.hasFocus()) focusEvent("FocusGained");
});

$("fullscreen").addEventListener("click", () => {
  if (!demo || !state.running) return;
  browserFull(!wantFull);
  tapKeys(AltEnter);
});
$("stop").addEventListener("click", () => {
  if (demo && state.running) tapKeys(Escape);
});
// Touch screens have no Escape or Alt+Enter: buttons stand in for them.
function touchScreen() { document.body.classList.add("touch"); fit(); }
if (matchMedia("(pointer: coarse)").matches) document.body.classList.add("touch");
addEventListener("touchstart", touchScreen, { once: true, passive: true });

// ---- Loading, from the moment the page opens.

const arrived = {}, expected = {};
function showProgress() {
  const total = Object.values(expected).reduce((a, b) => a + b, 0);
  const got = Object.values(arrived).reduce((a, b) => a + b, 0);
  const percent = total > 0 ? Math.min(100, Math.floor((100 * got) / total)) : 0;
  progress.firstElementChild.style.width = percent + "%";
  progress.setAttribute("aria-valuenow", String(percent));
  if (!state.ready && !fatal) startButton.textContent = `Loading… ${percent} %`;
}

// A file's bytes, or { missing } when the folder lacks it; throws on a network failure.
async function load(name) {
  const response = await fetch(name);
  if (!response.ok) return { missing: response.status };
  expected[name] = Number(response.headers.get("Content-Length")) || 0;
  arrived[name] = 0;
  const chunks = [];
  const reader = response.body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    arrived[name] += value.length;
    showProgress();
  }
  const bytes = new Uint8Array(arrived[name]);
  let at = 0;
  for (const c of chunks) { bytes.set(c, at); at += c.length; }
  return { bytes };
}

// Runs a loaded script as the page's own.
function runScript(bytes) {
  const script = document.createElement("script");
  script.textContent = new TextDecoder().decode(bytes);
  document.head.appendChild(script);
}

function stopWith(text, help) {
  fatal = text;
  startButton.textContent = text;
  startButton.disabled = true;
  progress.hidden = true;
  say(help);
}
const Recopy = "Copy the whole folder to the web server again.";

// FluidSynth's module names itself Module; it is kept apart as demoFluid.
async function startSynth(bytes) {
  const ready = new Promise((resolve) => { globalThis.Module = { onRuntimeInitialized: () => resolve(true) }; });
  runScript(bytes);
  const module = globalThis.Module;
  return (await Promise.race([ready, new Promise((r) => setTimeout(() => r(false), SynthStartMs))])) ? module : null;
}

async function loadAll() {
  if (location.protocol === "file:") {
    stopWith("This page must be served over HTTP",
      "Browsers do not run it from a file: serve its folder with any web server, for example " +
      "`python3 -m http.server` in the folder, or `bash web/serve.sh` in the source tree.");
    return;
  }
  if (typeof WebAssembly !== "object") {
    stopWith("This browser cannot run WebAssembly",
      "The demonstration needs WebAssembly: use a current Chrome, Edge, Firefox or Safari.");
    return;
  }
  const names = Object.values(Files);
  const results = await Promise.all(names.map((name) => load(name).catch((e) => ({ failed: e.message }))));
  const got = Object.fromEntries(Object.keys(Files).map((key, i) => [key, results[i]]));
  for (const key of ["program", "wasm"]) {
    if (got[key].missing) return stopWith(Files[key] + " is missing from the page's folder", Recopy);
    if (got[key].failed) return stopWith(Files[key] + " did not load", "The connection failed: reload the page.");
  }
  runScript(got.program.bytes);
  if (typeof createDemo !== "function") return stopWith(Files.program + " is damaged", Recopy);
  if (!WebAssembly.validate(got.wasm.bytes)) return stopWith(Files.wasm + " is damaged", Recopy);
  let fluid = null, silent = "";
  if (typeof AudioContext !== "function") silent = "this browser has no Web Audio";
  else if (got.synth.missing) silent = Files.synth + " is missing from the page's folder";
  else if (got.synth.failed) silent = Files.synth + " did not load";
  else if (!(fluid = await startSynth(got.synth.bytes))) silent = "the synthesizer " + Files.synth + " did not start";
  files = { wasm: got.wasm.bytes, music: got.music.bytes, soundFont: got.soundFont.bytes, fluid, silent };
  state.ready = true;
  state.readyAt = performance.now();
  progress.hidden = true;
  startButton.textContent = "Click to start";
  startButton.disabled = false;
  startButton.focus();  // Enter or Space starts it too
  if (silent) saySilent(silent);
}

// ---- A run.

// The display's refresh interval, from the animation frames while the page
// is idle (the median, which a slow frame or two does not move): the frame
// counter measures presents against it.
const idleFrames = [];
requestAnimationFrame(function sample(t) {
  idleFrames.push(t);
  if (idleFrames.length < 31 && !state.running) requestAnimationFrame(sample);
});
function refreshInterval() {
  const deltas = idleFrames.slice(1).map((t, i) => t - idleFrames[i]).sort((a, b) => a - b);
  return deltas.length > 0 ? deltas[deltas.length >> 1] : 1000 / 60;
}

function bounded(promise, ms, what) {
  return Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(what)), ms))]);
}

// Sound needs the click that started the run; without it the run is silent.
async function startSound() {
  if (!files.fluid) return;
  try {
    if (!audio) audio = new AudioContext({ sampleRate: 44100 });
    await bounded(audio.resume(), AudioResumeMs, "it gave no answer; is there a sound device?");
    if (isSecureContext && audio.audioWorklet && !workletReady) {
      const url = URL.createObjectURL(new Blob([WorkletSource], { type: "text/javascript" }));
      workletReady = audio.audioWorklet.addModule(url).then(() => ({ ok: true }), () => ({ ok: false }));
    }
    if (workletReady) workletReady = await workletReady;
  } catch (error) {
    soundTrouble = error.message;
  }
}

async function start() {
  if (!state.ready || state.running) return;
  overlay.hidden = true;
  soundTrouble = "";
  if (files.silent) saySilent(files.silent);
  else say("");
  canvas.style.cursor = "";
  const sound = startSound();
  globalThis.demoFluid = files.fluid || undefined;
  await sound;
  state.peak = 0;
  state.starved = 0;
  state.presents = 0;
  state.firstPresentAt = 0;
  demo = await createDemo({
    page,
    noInitialRun: true,
    wasmBinary: files.wasm,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onExit: () => ended(),
  });
  // Without its music the program runs silent and says so, as natively.
  if (files.music) demo.FS.writeFile("/music.mid", files.music);
  if (files.soundFont) {
    demo.FS.mkdirTree(SoundFontPath.replace(/\/[^/]*$/, ""));
    demo.FS.writeFile(SoundFontPath, files.soundFont);
  }
  state.refresh = refreshInterval();
  demo._web_refresh_interval(state.refresh);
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
  canvas.style.cursor = "";
  startButton.textContent = "Play again";
  overlay.hidden = false;
  startButton.focus();
}

// The whole overlay is the button: a click or a tap anywhere on it starts.
overlay.addEventListener("click", () => {
  start().catch((e) => {
    say("The demonstration could not start: " + e.message + ". Reload the page.");
    overlay.hidden = false;
  });
});

// Scene counts for the frame-rate benchmark: [presents, missed refreshes, ms] per scene.
globalThis.demoScenes = () => {
  if (!demo) return [];
  const scenes = [];
  for (let i = 0; i < demo._web_scene_count(); ++i) scenes.push([0, 1, 2].map((f) => demo._web_scene_value(i, f)));
  return scenes;
};

fit();
loadAll().catch((e) => stopWith("The page could not load", e.message));
