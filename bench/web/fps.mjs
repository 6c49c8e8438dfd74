// Frames a second of every scene in a headless browser, counted by the page:
// the whole run at its own pace, each scene's presents and the display's
// refreshes that passed without one. CPU_RATE slows Chromium's processor
// that many times (a slow phone's, with 4).
//   node bench/web/fps.mjs [SITE_DIR [ENGINE [CPU_RATE]]]
//   (default build/web/site, chromium, 1; ENGINE chromium or firefox; about 90 s)
import { fileURLToPath } from "node:url";
import { serve } from "../../web/static_server.mjs";
import { launch } from "../../web/browsers.mjs";

const site = process.argv[2] || fileURLToPath(new URL("../../build/web/site", import.meta.url));
const engine = process.argv[3] || "chromium";
const cpuRate = Number(process.argv[4] || 1);

const server = await serve(site);
const browser = await launch(engine, { width: 1920, height: 1080 });
try {
  console.log(browser.version);
  const page = await browser.newPage({ width: 1280, height: 720 });
  if (cpuRate > 1) {
    await page.emulateCPUThrottling(cpuRate);
    console.log(`processor slowed ${cpuRate} times`);
  }
  await page.goto(server.origin + "/index.html");
  await page.waitForFunction(() => demoState.ready, { timeout: 60000 });
  await page.click("#overlay");
  await page.waitForFunction(() => demoState.ended, { timeout: 180000, polling: 1000 });
  const scenes = await page.evaluate(() => demoScenes());
  const sound = await page.evaluate(() => [demoState.audioFrames, demoState.starved, demoState.output]);
  const names = ["bump", "bars", "blobs", "torus", "tunnel"];
  console.log(`display refresh ${(await page.evaluate(() => demoState.refresh)).toFixed(2)} ms`);
  console.log("scene   presents  seconds  frames/s  missed refreshes");
  scenes.forEach(([presents, missed, ms], i) => {
    const fps = ms > 0 ? (presents - 1) / (ms / 1000) : 0;
    console.log(`${(names[i] || "?").padEnd(7)} ${String(presents).padStart(8)} ${(ms / 1000).toFixed(2).padStart(8)} ${fps.toFixed(2).padStart(9)} ${String(missed).padStart(6)}`);
  });
  console.log(`sound (${sound[2]}): ${(sound[0] / 44100).toFixed(2)} s made, ${(sound[1] / 44100).toFixed(3)} s of silence where the page fell behind`);
} finally {
  await browser.close();
  server.close();
}
