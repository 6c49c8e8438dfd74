// How quickly the page shows its first picture on slow connections, under
// headless Chromium's network throttling, served uncompressed by the page's
// own server: for each profile, the first words on the page ("Loading… N %"),
// the moment the start button allows a click, and the first picture after a
// click made then, all from the moment the page was asked for.
//   node bench/web/load.mjs [SITE_DIR]   (default build/web/site; about a minute)
import { fileURLToPath } from "node:url";
import { serve } from "../../web/static_server.mjs";
import { launch } from "../../web/browsers.mjs";

const site = process.argv[2] || fileURLToPath(new URL("../../build/web/site", import.meta.url));
const Mbit = 1e6 / 8;  // bytes a second
const profiles = [
  { name: "unthrottled", conditions: null },
  { name: "40 Mbit/s, 20 ms", conditions: { download: 40 * Mbit, upload: 10 * Mbit, latency: 20 } },
  { name: "10 Mbit/s, 40 ms", conditions: { download: 10 * Mbit, upload: 5 * Mbit, latency: 40 } },
  { name: "1.6 Mbit/s, 150 ms", conditions: { download: 1.6 * Mbit, upload: 0.75 * Mbit, latency: 150 } },
];

const server = await serve(site);
const browser = await launch("chromium", { width: 1920, height: 1080 });
try {
  console.log(browser.version);
  console.log("connection            first words  button ready  first picture  (seconds after the page was asked for)");
  for (const p of profiles) {
    const page = await browser.newPage({ width: 1280, height: 720 });
    if (p.conditions) await page.emulateNetworkConditions(p.conditions);
    const asked = Date.now();
    const navigation = page.goto(server.origin + "/index.html", { waitUntil: "domcontentloaded", timeout: 120000 });
    await page.waitForFunction(() => /Loading|Click/.test(document.getElementById("start")?.textContent || ""), { polling: 10, timeout: 120000 });
    const words = (Date.now() - asked) / 1000;
    await page.waitForFunction(() => globalThis.demoState?.ready, { timeout: 120000, polling: 10 });
    const ready = (Date.now() - asked) / 1000;
    await navigation;
    await page.click("#overlay");
    await page.waitForFunction(() => demoState.presents > 0, { timeout: 60000, polling: 10 });
    const picture = (Date.now() - asked) / 1000;
    console.log(`${p.name.padEnd(20)} ${words.toFixed(2).padStart(11)} ${ready.toFixed(2).padStart(13)} ${picture.toFixed(2).padStart(14)}`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
