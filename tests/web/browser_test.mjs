// The page in Debian's headless Chromium and Firefox ESR, as a visitor uses
// it: served from 127.0.0.1, started with a click, a frame of the first
// scene compared with the native build's picture of the same present, the
// sound running and audible, Alt+Enter to full screen and back, Escape
// ending the run, "Play again", and the line that says the music is missing
// when the folder has no soundfont. No console error is allowed (but in that
// last visit). Each line of the report names its engine; a check an engine
// cannot run is reported as "skip:" with the reason.
//
//   node browser_test.mjs SITE_DIR NATIVE_PPM PRESENT SHOT_DIR [ENGINE...]
//   (ENGINE: chromium, firefox; both by default)
import { readFileSync } from "node:fs";
import { join } from "node:path";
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

const textOf = (page, selector) => page.$eval(selector, (e) => e.textContent.trim());
async function altEnter(page) {
  await page.keyboard.down("Alt");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Alt");
}

async function checkEngine(engine, server) {
  const ok = (text) => console.log(`ok: ${engine}: ${text}`);
  const fail = (text) => { console.log(`FAIL: ${engine}: ${text}`); failures += 1; };
  const browser = await launch(engine, { width: 1920, height: 1080 });
  console.log(`${engine}: ${browser.version}`);

  async function openPage(origin, query) {
    const page = await browser.newPage({ width: 1280, height: 720 });
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(e.message ?? String(e)));
    await page.goto(origin + "/index.html" + query);
    return { page, errors };
  }

  try {
    // A known frame of the first scene, stopped there by the test-only parameter.
    {
      const { page, errors } = await openPage(server.origin, "?stopAfter=" + present);
      const overlayText = await textOf(page, "#overlay");
      if (overlayText === "Click to start") ok("the page offers \"Click to start\"");
      else fail(`the overlay says "${overlayText}"`);
      await page.click("#overlay");
      try {
        await page.waitForFunction(() => demoState.stoppedAt > 0, { timeout: 60000 });
        const canvas = await page.$("#screen");
        const shot = Buffer.from(await canvas.screenshot({ path: join(shots, `${engine}-present-${present}.png`) }));
        const seen = decodePng(shot), native = readPpm(nativePpm);
        if (seen.width !== native.width || seen.height !== native.height) {
          fail(`the canvas shows ${seen.width} x ${seen.height}, the native client is ${native.width} x ${native.height}`);
        } else {
          let differing = 0;
          for (let i = 0; i < seen.rgb.length; i += 3)
            if (seen.rgb[i] !== native.rgb[i] || seen.rgb[i + 1] !== native.rgb[i + 1] || seen.rgb[i + 2] !== native.rgb[i + 2]) differing += 1;
          if (differing === 0) ok(`present ${present} on screen equals the native picture, all ${seen.width} x ${seen.height} pixels`);
          else fail(`present ${present}: ${differing} of ${seen.width * seen.height} pixels differ from the native picture`);
        }
      } catch (error) {
        fail(`the run did not reach present ${present}: ${error.message}; ` +
          JSON.stringify(await page.evaluate(() => ({ presents: demoState.presents, note: document.getElementById("note").textContent }))));
      }
      // The music plays on while the picture is held.
      try {
        await page.waitForFunction(() => demoState.audio === "running" && demoState.peak > 0.01, { timeout: 10000 });
        ok(`the audio context runs and the synthesizer sounds (peak ${(await page.evaluate(() => demoState.peak)).toFixed(3)})`);
      } catch {
        fail(`sound: ${JSON.stringify(await page.evaluate(() => ({ audio: demoState.audio, peak: demoState.peak })))}`);
      }
      if (errors.length === 0) ok("no console error");
      else fail("console errors: " + errors.join(" | "));
      await page.close();
    }

    // A whole visit: full screen and back, Escape, play again, Escape.
    {
      const { page, errors } = await openPage(server.origin, "");
      await page.click("#overlay");
      await page.waitForFunction(() => demoState.presents > 30, { timeout: 30000 });
      await altEnter(page);
      try {
        await page.waitForFunction(() => document.fullscreenElement !== null && demoState.presentedWidth === 1920, { timeout: 5000 });
        ok("Alt+Enter: the page goes full screen and the program draws 1920 x 1080");
      } catch {
        fail(`Alt+Enter: ${JSON.stringify(await page.evaluate(() => ({ full: !!document.fullscreenElement, width: demoState.presentedWidth })))}`);
      }
      await altEnter(page);
      try {
        await page.waitForFunction(() => document.fullscreenElement === null && demoState.presentedWidth === 640, { timeout: 5000 });
        ok("Alt+Enter again: back to the 640-wide canvas");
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
      await page.click("#overlay");
      try {
        await page.waitForFunction(() => demoState.runs === 2 && demoState.presents > 10, { timeout: 30000 });
        await page.keyboard.press("Escape");
        await page.waitForFunction(() => demoState.ended, { timeout: 10000 });
        ok("\"Play again\" runs the demonstration afresh, and Escape ends it again");
      } catch {
        fail("the second run did not start or end");
      }
      if (errors.length === 0) ok("no console error during the visit");
      else fail("console errors: " + errors.join(" | "));
      await page.close();
    }

    // A folder published without its soundfont: one line says so, the run goes on.
    {
      const bare = await serve(site, ["TimGM6mb.sf2"]);
      const { page } = await openPage(bare.origin, "");
      await page.click("#overlay");
      try {
        await page.waitForFunction(() => demoState.presents > 30, { timeout: 30000 });
        const line = await textOf(page, "#note");
        if (/^No music: the soundfont TimGM6mb\.sf2 is missing/.test(line)) ok(`without the soundfont the page says: "${line}", and the run goes on`);
        else fail(`without the soundfont the line under the picture is "${line}"`);
      } catch {
        fail("without the soundfont the run did not go on");
      }
      await page.close();
      bare.close();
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
