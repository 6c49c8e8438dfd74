// What a hidden page costs: the run is started, then its window is
// minimised for a while. While hidden the program draws nothing (an
// inactive window), the music plays on and the clock runs; the page's main
// thread then does only the synthesizer's work of filling the sound's
// blocks. Prints the main thread's busy share (Chromium's TaskDuration)
// visible and hidden, the presents, and the sound made, in both periods.
//   node bench/web/hidden.mjs [SITE_DIR [SECONDS]]   (default build/web/site, 10)
import { fileURLToPath } from "node:url";
import { serve } from "../../web/static_server.mjs";
import { launch } from "../../web/browsers.mjs";

const site = process.argv[2] || fileURLToPath(new URL("../../build/web/site", import.meta.url));
const seconds = Number(process.argv[3] || 10);

const server = await serve(site);
const browser = await launch("chromium", { width: 1920, height: 1080 });
try {
  console.log(browser.version);
  const page = await browser.newPage({ width: 1280, height: 720 });
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  const busy = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  const reading = () => page.evaluate(() => ({ presents: demoState.presents, audio: demoState.audioFrames, hidden: document.hidden }));
  await page.goto(server.origin + "/index.html");
  await page.waitForFunction(() => demoState.ready, { timeout: 60000 });
  await page.click("#overlay");
  await page.waitForFunction(() => demoState.presents > 60, { timeout: 30000 });
  const period = async (what) => {
    const [b0, r0, t0] = [await busy(), await reading(), Date.now()];
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const [b1, r1, t1] = [await busy(), await reading(), Date.now()];
    const wall = (t1 - t0) / 1000;
    console.log(`${what.padEnd(8)} hidden=${r1.hidden}  main thread busy ${(100 * (b1 - b0) / wall).toFixed(1)} %  ` +
      `presents ${r1.presents - r0.presents}  sound ${((r1.audio - r0.audio) / 44100).toFixed(2)} s in ${wall.toFixed(2)} s`);
  };
  await period("visible");
  const { windowId } = await cdp.send("Browser.getWindowForTarget");
  await cdp.send("Browser.setWindowBounds", { windowId, bounds: { windowState: "minimized" } });
  await period("hidden");
  await cdp.send("Browser.setWindowBounds", { windowId, bounds: { windowState: "normal" } });
  await period("visible");
} finally {
  await browser.close();
  server.close();
}
