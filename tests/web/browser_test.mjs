// The page in Debian's headless Chromium and Firefox ESR, as a visitor uses
// it: served from 127.0.0.1, started with a click, the canvas's own pixels
// at a known present compared with the native build's client picture for the
// screen the web host reports, the sound running and audible, Alt+Enter to
// full screen and back, Escape ending the run, "Play again"; the viewport
// table (phones, a tablet, desktop windows, a resize during the run): the
// whole picture and the controls within the viewport, no scroll, the
// picture's size and shape, and its crispness read from a screenshot; and
// one plain line for each broken folder or browser. A normal visit writes
// no console warning or error. Each line of the report names its engine; a
// check an engine cannot run is reported as "skip:" with the reason.
//
//   node browser_test.mjs SITE_DIR NATIVE_PPM PRESENT SHOT_DIR [ENGINE...]
//   (ENGINE: chromium, firefox; both by default)
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { inflateSync } from "node:zlib";
import { serve } from "../../web/static_server.mjs";
import { launch, Engines } from "../../web/browsers.mjs";

const [site, nativePpm, presentArg, shots, ...engineArgs] = process.argv.slice(2);
const present = Number(presentArg);
const engines = engineArgs.length > 0 ? engineArgs : Engines;
let failures = 0;

// RGB pixels of a PNG as the browsers write them (8-bit RGB or RGBA, not interlaced).
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), type = bytes.toString("ascii", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error("unexpected PNG format");
    } else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels, rgb = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 255;
    }
    for (let x = 0; x < width; ++x) line.copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3);
    previous = line;
  }
  return { width, height, rgb };
}

function readPpm(path) {
  const bytes = readFileSync(path);
  const header = bytes.toString("latin1", 0, 32).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  return { width: Number(header[1]), height: Number(header[2]), rgb: bytes.subarray(header[0].length) };
}

const native = readPpm(nativePpm);
// The 320 x 200 back buffer: the native client is an exact multiple of it.
const back = (() => {
  const scale = native.width / 320, rgb = Buffer.alloc(320 * 200 * 3);
  for (let y = 0; y < 200; ++y)
    for (let x = 0; x < 320; ++x) native.rgb.copy(rgb, (y * 320 + x) * 3, (y * scale * native.width + x * scale) * 3, (y * scale * native.width + x * scale) * 3 + 3);
  return rgb;
})();

// Whether a screenshot's picture (w x h device pixels from x0, y0) shows the
// back buffer crisply: each device column and row shows one back-buffer
// column and row (the best matching of the nearest three), in order, every
// one of them, in blocks whose sizes differ by at most one, and every pixel
// is exactly the back buffer's (a blur would mix neighbours). Returns what
// is wrong, or "".
function crispness(shot, x0, y0, w, h) {
  const px = (x, y) => (((y0 + y) * shot.width) + x0 + x) * 3;
  const same = (x, y, bx, by) => {
    const a = px(x, y), b = (by * 320 + bx) * 3;
    return shot.rgb[a] === back[b] && shot.rgb[a + 1] === back[b + 1] && shot.rgb[a + 2] === back[b + 2];
  };
  const naive = (i, n, size) => Math.min(size - 1, Math.floor(((i + 0.5) * size) / n));
  const pick = (n, size, other, otherSize, matches) => {
    const map = [];
    for (let i = 0; i < n; ++i) {
      // Ties (neighbours alike over the sampled rows) go to the nearest.
      let best = -1, bestScore = -1;
      const at = ((i + 0.5) * size) / n - 0.5;
      for (let c = Math.max(0, naive(i, n, size) - 1); c <= Math.min(size - 1, naive(i, n, size) + 1); ++c) {
        let score = 0;
        for (let j = 0; j < other; j += 3) if (matches(i, j, c, naive(j, other, otherSize))) ++score;
        if (score > bestScore || (score === bestScore && Math.abs(c - at) < Math.abs(best - at))) { best = c; bestScore = score; }
      }
      map.push(best);
    }
    return map;
  };
  const cols = pick(w, 320, h, 200, (x, y, c, r) => same(x, y, c, r));
  const rows = pick(h, 200, w, 320, (y, x, r, c) => same(x, y, cols[x], r));
  for (const [map, size, what] of [[cols, 320, "column"], [rows, 200, "row"]]) {
    const runs = new Array(size).fill(0);
    for (let i = 0; i < map.length; ++i) {
      if (i > 0 && map[i] < map[i - 1]) return `${what}s out of order at ${i}`;
      runs[map[i]] += 1;
    }
    const shown = runs.filter((r) => r > 0);
    if (shown.length !== size) return `${size - shown.length} back-buffer ${what}s not shown`;
    // The edge blocks may be cut by the picture's edge: the inner ones decide.
    const inner = runs.slice(1, -1);
    if (Math.max(...inner) - Math.min(...inner) > 1) return `${what} blocks of ${Math.min(...inner)} to ${Math.max(...inner)} pixels`;
  }
  let wrong = 0;
  for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) if (!same(x, y, cols[x], rows[y])) ++wrong;
  return wrong === 0 ? "" : `${wrong} of ${w * h} pixels are not the back buffer's (blurred?)`;
}

const textOf = (page, selector) => page.$eval(selector, (e) => e.textContent.trim());
async function altEnter(page) {
  await page.keyboard.down("Alt");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Alt");
}
const ready = (page) => page.waitForFunction(() => demoState.ready, { timeout: 30000 });

// Where the picture, the controls and the visible buttons are, in CSS pixels.
const geometry = (page) => page.evaluate(() => {
  const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; };
  const visible = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== "hidden";
  return {
    vw: document.documentElement.clientWidth, vh: document.documentElement.clientHeight, dpr: devicePixelRatio,
    scrollW: document.documentElement.scrollWidth, scrollH: document.documentElement.scrollHeight,
    picture: box(document.getElementById("frame")),
    controls: [...document.querySelectorAll("#controls button, #keys")].filter(visible).map((e) => ({ id: e.id, ...box(e) })),
    layout: demoState.layout,
  };
});

// What is wrong with the page's layout in its viewport, or "".
function layoutFaults(g) {
  const faults = [];
  const inside = (b) => b.x >= -0.01 && b.y >= -0.01 && b.x + b.w <= g.vw + 0.01 && b.y + b.h <= g.vh + 0.01;
  if (g.scrollW > g.vw || g.scrollH > g.vh) faults.push(`the page scrolls (${g.scrollW} x ${g.scrollH})`);
  if (!inside(g.picture)) faults.push(`the picture ${JSON.stringify(g.picture)} leaves the viewport`);
  for (const c of g.controls) if (!inside(c)) faults.push(`${c.id} ${JSON.stringify(c)} leaves the viewport`);
  const share = Math.max(g.picture.w / g.vw, g.picture.h / g.vh);
  if (share < 0.85) faults.push(`the picture fills only ${(100 * share).toFixed(1)} % of the binding side`);
  const w = Math.round(g.picture.w * g.dpr), h = Math.round(g.picture.h * g.dpr);
  if (Math.abs(w * 200 - h * 320) > 320) faults.push(`the picture is ${w} x ${h} device pixels, not 8:5`);
  return faults.join("; ");
}

async function checkEngine(engine, server) {
  const ok = (text) => console.log(`ok: ${engine}: ${text}`);
  const fail = (text) => { console.log(`FAIL: ${engine}: ${text}`); failures += 1; };
  const skip = (text) => console.log(`skip: ${engine}: ${text}`);
  const browser = await launch(engine, { width: 1920, height: 1080 });
  console.log(`${engine}: ${browser.version}`);

  async function openPage(origin, query, viewport = { width: 1280, height: 720 }, before = null) {
    const page = await browser.newPage(viewport);
    const messages = [];
    page.on("console", (m) => { if (["error", "warn", "warning"].includes(m.type())) messages.push(`${m.type()}: ${m.text()}`); });
    page.on("pageerror", (e) => messages.push(e.message ?? String(e)));
    if (before) await page.evaluateOnNewDocument(before);
    await page.goto(origin + (origin.startsWith("file:") ? "" : "/index.html") + query);
    return { page, messages };
  }
  const quiet = (messages, what) => {
    if (messages.length === 0) ok(`no console warning or error ${what}`);
    else fail(`console ${what}: ${messages.join(" | ")}`);
  };

  // The canvas's own pixels against the native client's.
  async function compareCanvas(page, how) {
    const seen = await page.evaluate(() => {
      const c = document.getElementById("screen");
      const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      let rgb = "";
      for (let i = 0; i < data.length; i += 4) rgb += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
      return { width: c.width, height: c.height, rgb: btoa(rgb) };
    });
    const rgb = Buffer.from(seen.rgb, "base64");
    if (seen.width !== native.width || seen.height !== native.height) {
      fail(`${how}: the canvas is ${seen.width} x ${seen.height}, the native client ${native.width} x ${native.height}`);
      return;
    }
    let differing = 0;
    for (let i = 0; i < rgb.length; i += 3)
      if (rgb[i] !== native.rgb[i] || rgb[i + 1] !== native.rgb[i + 1] || rgb[i + 2] !== native.rgb[i + 2]) differing += 1;
    if (differing === 0) ok(`present ${present}, ${how}: the canvas's ${seen.width} x ${seen.height} pixels equal the native client's`);
    else fail(`present ${present}, ${how}: ${differing} of ${seen.width * seen.height} canvas pixels differ from the native client's`);
  }

  try {
    // A known frame of the first scene, held there by the test-only parameter.
    {
      const { page, messages } = await openPage(server.origin, "?stopAfter=" + present);
      await ready(page);
      const overlayText = await textOf(page, "#overlay");
      if (overlayText === "Click to start") ok("the files load as the page opens, then it offers \"Click to start\"");
      else fail(`the overlay says "${overlayText}"`);
      await page.click("#overlay");
      try {
        await page.waitForFunction(() => demoState.stoppedAt > 0, { timeout: 60000 });
        await compareCanvas(page, "scaled by the page");
      } catch (error) {
        fail(`the run did not reach present ${present}: ${error.message}; ` +
          JSON.stringify(await page.evaluate(() => ({ presents: demoState.presents, note: document.getElementById("note").textContent }))));
      }
      // The music plays on while the picture is held.
      try {
        await page.waitForFunction(() => demoState.audio === "running" && demoState.peak > 0.01, { timeout: 10000 });
        const { peak, output } = await page.evaluate(() => ({ peak: demoState.peak, output: demoState.output }));
        ok(`the audio context runs and the synthesizer sounds through the ${output} (peak ${peak.toFixed(3)})`);
        if (output !== "AudioWorklet") fail(`served on 127.0.0.1 the sound goes through the ${output}`);
      } catch {
        fail(`sound: ${JSON.stringify(await page.evaluate(() => ({ audio: demoState.audio, peak: demoState.peak })))}`);
      }
      quiet(messages, "while held at a frame");
      await page.close();
    }

    // The same frame through the web host's own stretch, the page's
    // scaling's plain twin.
    {
      const { page } = await openPage(server.origin, "?plainPresent&stopAfter=" + present);
      try {
        await ready(page);
        await page.click("#overlay");
        await page.waitForFunction(() => demoState.stoppedAt > 0, { timeout: 60000 });
        await compareCanvas(page, "stretched by the web host");
      } catch (error) {
        fail(`the plain present: ${error.message}`);
      }
      await page.close();
    }

    // Outside a secure context (plain HTTP on another address) the older
    // node plays the sound instead of the worklet.
    {
      const { page } = await openPage(server.origin, "", undefined, () => {
        Object.defineProperty(globalThis, "isSecureContext", { get: () => false });
      });
      try {
        await ready(page);
        await page.click("#overlay");
        await page.waitForFunction(() => demoState.peak > 0.01 && demoState.presents > 30, { timeout: 30000 });
        const output = await page.evaluate(() => demoState.output);
        if (output === "ScriptProcessor") ok("outside a secure context the sound comes through the older ScriptProcessor node");
        else fail(`outside a secure context the sound goes through the ${output}`);
      } catch (error) {
        fail(`outside a secure context: ${error.message}; ${JSON.stringify(await page.evaluate(() => ({ audio: demoState.audio, peak: demoState.peak, output: demoState.output })))}`);
      }
      await page.close();
    }

    // A whole visit: full screen and back, Escape, play again, Escape.
    {
      const { page, messages } = await openPage(server.origin, "");
      await ready(page);
      await page.click("#overlay");
      await page.waitForFunction(() => demoState.presents > 30, { timeout: 30000 });
      await altEnter(page);
      try {
        await page.waitForFunction(() => document.fullscreenElement !== null && demoState.presentedWidth === 1280, { timeout: 5000 });
        ok("Alt+Enter: the page goes full screen and the program draws the reported 1280 x 800 screen");
      } catch {
        fail(`Alt+Enter: ${JSON.stringify(await page.evaluate(() => ({ full: !!document.fullscreenElement, width: demoState.presentedWidth })))}`);
      }
      await altEnter(page);
      try {
        await page.waitForFunction(() => document.fullscreenElement === null && demoState.presentedWidth === 640, { timeout: 5000 });
        ok("Alt+Enter again: back to the 640 x 400 client");
      } catch {
        fail(`Alt+Enter again: ${JSON.stringify(await page.evaluate(() => ({ full: !!document.fullscreenElement, width: demoState.presentedWidth })))}`);
      }
      await page.keyboard.press("Escape");
      try {
        await page.waitForFunction(() => demoState.ended && !demoState.running, { timeout: 10000 });
        const again = await textOf(page, "#overlay");
        if (again === "Play again") ok("Escape ends the run and the page offers \"Play again\"");
        else fail(`after Escape the overlay says "${again}"`);
      } catch {
        fail("Escape did not end the run");
      }
      await page.screenshot({ path: join(shots, `${engine}-ended.png`) });
      // The keyboard alone starts it again.
      await page.keyboard.press("Enter");
      try {
        await page.waitForFunction(() => demoState.runs === 2 && demoState.presents > 10, { timeout: 30000 });
        const cursor = await page.$eval("#screen", (c) => getComputedStyle(c).cursor);
        if (cursor !== "none") ok(`the pointer shows in the second, windowed run (cursor: ${cursor})`);
        else fail("the pointer stays hidden in the second, windowed run");
        await page.keyboard.press("Escape");
        await page.waitForFunction(() => demoState.ended, { timeout: 10000 });
        ok("\"Play again\", taken with Enter, runs the demonstration afresh, and Escape ends it again");
      } catch {
        fail("the second run did not start or end");
      }
      quiet(messages, "during the visit");
      await page.close();
    }

    // The viewport table: every screen shape, the picture large, crisp and whole.
    const viewports = [
      { name: "phone, portrait", width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
      { name: "phone, landscape", width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
      { name: "small phone, portrait", width: 320, height: 480, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      { name: "small phone, landscape", width: 480, height: 320, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      { name: "tablet, portrait", width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      { name: "small desktop window", width: 800, height: 600, deviceScaleFactor: 1 },
      { name: "desktop, 1.25 zoom", width: 1536, height: 864, deviceScaleFactor: 1.25 },
      { name: "large desktop", width: 3840, height: 2160, deviceScaleFactor: 1 },
    ];
    for (const v of viewports) {
      const label = `${v.name} ${v.width} x ${v.height} at ${v.deviceScaleFactor}x`;
      const { page } = await openPage(server.origin, "?stopAfter=" + present, v);
      try {
        await ready(page);
        if (v.hasTouch) await page.evaluate(() => window.dispatchEvent(new Event("touchstart")));
        await page.click("#overlay");
        await page.waitForFunction(() => demoState.stoppedAt > 0, { timeout: 60000 });
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const g = await geometry(page);
        const faults = layoutFaults(g);
        const size = `${Math.round(g.picture.w * g.dpr)} x ${Math.round(g.picture.h * g.dpr)}`;
        if (faults) fail(`${label}: ${faults}`);
        else ok(`${label}: the picture is ${size} device pixels (controls ${g.layout}), all of it and ${g.controls.map((c) => c.id).join(", ")} in view, no scroll`);
        const shot = decodePng(Buffer.from(await page.screenshot({ path: join(shots, `${engine}-${v.width}x${v.height}.png`) })));
        const k = shot.width / g.vw;
        const x0 = Math.round(g.picture.x * k), y0 = Math.round(g.picture.y * k);
        const w = Math.round(g.picture.w * k), h = Math.round(g.picture.h * k);
        if (Math.abs(k - g.dpr) > 0.01) skip(`${label}: the screenshot is at ${k.toFixed(2)}x, not the device's pixels, so crispness is not read`);
        else {
          // The page places the picture at whole device pixels; the rect read
          // back may round the other way, so a pixel either side is tried.
          let wrong = crispness(shot, x0, y0, w, h);
          for (let dy = -1; wrong && dy <= 1; ++dy)
            for (let dx = -1; dx <= 1; ++dx)
              if ((dx || dy) && x0 + dx >= 0 && y0 + dy >= 0 && x0 + dx + w <= shot.width && y0 + dy + h <= shot.height &&
                  crispness(shot, x0 + dx, y0 + dy, w, h) === "") { wrong = ""; break; }
          if (wrong) fail(`${label}: the picture is not crisp: ${wrong}`);
          else ok(`${label}: every back-buffer pixel is a block of ${Math.floor(w / 320)} to ${Math.ceil(w / 320)} screen pixels across, unblurred`);
        }
      } catch (error) {
        fail(`${label}: ${error.message}`);
      }
      await page.close();
    }

    // A resize during the run: only the scaling changes, at the next frame.
    {
      const { page } = await openPage(server.origin, "", { width: 1280, height: 720 });
      try {
        await ready(page);
        await page.click("#overlay");
        await page.waitForFunction(() => demoState.presents > 30, { timeout: 30000 });
        await page.setViewport({ width: 600, height: 900 });
        await page.waitForFunction(() => demoState.layout !== "" && document.getElementById("frame").getBoundingClientRect().width <= 600, { timeout: 5000 });
        const g = await geometry(page);
        const faults = layoutFaults(g);
        const width = await page.evaluate(() => demoState.presentedWidth);
        if (faults) fail(`resized to 600 x 900 during the run: ${faults}`);
        else if (width !== 640) fail(`resized during the run, the program now draws ${width} wide`);
        else ok(`resized to 600 x 900 during the run: the picture is ${g.picture.w} x ${g.picture.h}, the program still draws 640 x 400`);
      } catch (error) {
        fail(`resize during the run: ${error.message}`);
      }
      await page.close();
    }

    // Touch screens in full screen keep a way to stop.
    {
      const v = { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
      const { page } = await openPage(server.origin, "", v);
      try {
        await ready(page);
        await page.evaluate(() => window.dispatchEvent(new Event("touchstart")));
        await page.click("#overlay");
        await page.waitForFunction(() => demoState.presents > 30, { timeout: 30000 });
        await page.click("#fullscreen");
        await page.waitForFunction(() => document.fullscreenElement !== null && demoState.presentedWidth === 1280, { timeout: 5000 });
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const g = await geometry(page);
        const stop = g.controls.find((c) => c.id === "stop");
        const faults = layoutFaults(g);
        if (!stop || faults) fail(`touch full screen: ${stop ? faults : "no Stop button"}`);
        else {
          await page.click("#stop");
          await page.waitForFunction(() => demoState.ended, { timeout: 10000 });
          ok("a touch screen's full screen keeps the Stop button in view, and it stops the run");
        }
      } catch (error) {
        fail(`touch full screen: ${error.message}`);
      }
      await page.close();
    }

    // Broken folders and browsers: one plain line each.
    const music = readFileSync(join(site, "music.mid"));
    const errors = [
      { what: "without its soundfont", missing: ["music.sf2"], runs: true, line: /^No music: the soundfont music\.sf2 is missing from the page's folder/ },
      { what: "without music.mid", missing: ["music.mid"], runs: true, line: /^No music: music\.mid is missing from the page's folder; the demonstration runs silent\.$/ },
      { what: "with a damaged music.mid", replaced: { "music.mid": music.subarray(0, 40) }, runs: true, line: /^No music: music\.mid could not be read/ },
      { what: "without the synthesizer", missing: ["libfluidsynth-2.4.6.js"], runs: true, line: /^No music: libfluidsynth-2\.4\.6\.js is missing from the page's folder/ },
      { what: "without demo.wasm", missing: ["demo.wasm"], button: /^demo\.wasm is missing from the page's folder$/ },
      { what: "with a damaged demo.wasm", replaced: { "demo.wasm": Buffer.from("<html>not found</html>") }, button: /^demo\.wasm is damaged$/ },
      { what: "without demo.js", missing: ["demo.js"], button: /^demo\.js is missing from the page's folder$/ },
      { what: "without page.js", missing: ["page.js"], button: /^page\.js is missing from the page's folder$/ },
      { what: "opened as a file", file: true, button: /^This page must be served over HTTP$/, note: /web\/serve\.sh/ },
      { what: "in a browser without WebAssembly", before: () => { delete globalThis.WebAssembly; }, button: /^This browser cannot run WebAssembly$/ },
      // As Firefox does on a machine with no sound device: resume() never settles.
      { what: "when the sound never starts", before: () => {
        AudioContext.prototype.resume = () => new Promise(() => {});
        Object.defineProperty(AudioContext.prototype, "state", { get: () => "suspended" });
      }, runs: true, line: /^No music: the browser's sound did not start \(it gave no answer; is there a sound device\?\); the demonstration runs silent\.$/ },
      { what: "in a browser without Web Audio", before: () => { delete globalThis.AudioContext; }, runs: true, line: /^No music: this browser has no Web Audio; the demonstration runs silent\.$/ },
    ];
    for (const c of errors) {
      const bare = c.file ? null : await serve(site, c.missing || [], c.replaced || {});
      const { page } = await openPage(c.file ? "file://" + resolve(site, "index.html") : bare.origin, "", undefined, c.before);
      try {
        if (c.runs) {
          await ready(page);
          await page.click("#overlay");
          await page.waitForFunction(() => demoState.presents > 30, { timeout: 30000 });
          const line = await textOf(page, "#note");
          if (c.line.test(line)) ok(`${c.what} the page says "${line}", and the run goes on`);
          else fail(`${c.what} the line under the picture is "${line}"`);
        } else {
          await page.waitForFunction((re) => new RegExp(re).test(document.getElementById("start").textContent), { timeout: 15000 }, c.button.source);
          const [button, line] = [await textOf(page, "#start"), await textOf(page, "#note")];
          if (c.note && !c.note.test(line)) fail(`${c.what} the page says "${button}" but "${line}"`);
          else ok(`${c.what} the page says "${button}${line ? " " + line : ""}"`);
        }
      } catch (error) {
        fail(`${c.what}: ${error.message}; the page shows "${await textOf(page, "#start").catch(() => "?")}" / "${await textOf(page, "#note").catch(() => "?")}"`);
      }
      await page.close();
      bare?.close();
    }
  } catch (error) {
    fail(`the check stopped: ${error.message}`);
  } finally {
    await browser.close();
  }
}

const server = await serve(site);
try {
  for (const engine of engines) {
    try {
      await checkEngine(engine, server);
    } catch (error) {
      console.log(`FAIL: ${engine}: the browser did not start: ${error.message}`);
      failures += 1;
    }
  }
} finally {
  server.close();
}
process.exit(failures === 0 ? 0 : 1);
