// The stills of docs/browser.md: the page in headless Chromium on a phone
// (390 x 844 at 3x, portrait, touch) and in a desktop window (1280 x 800),
// held at a frame of the bump scene's title.
//   node web/stills.mjs [SITE_DIR [OUT_DIR]]   (default build/web/site, docs/images)
import { fileURLToPath } from "node:url";
import { join } from "node:path";
import { serve } from "./static_server.mjs";
import { launch } from "./browsers.mjs";

const site = process.argv[2] || fileURLToPath(new URL("../build/web/site", import.meta.url));
const out = process.argv[3] || fileURLToPath(new URL("../docs/images", import.meta.url));
const Present = 600;

const server = await serve(site);
const browser = await launch("chromium", { width: 1920, height: 1080 });
try {
  for (const [name, viewport] of [
    ["web-phone.png", { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }],
    ["web-desktop.png", { width: 1280, height: 800, deviceScaleFactor: 1 }],
  ]) {
    const page = await browser.newPage(viewport);
    await page.goto(server.origin + "/index.html?stopAfter=" + Present);
    await page.waitForFunction(() => demoState.ready, { timeout: 60000 });
    if (viewport.hasTouch) await page.evaluate(() => window.dispatchEvent(new Event("touchstart")));
    await page.click("#overlay");
    await page.waitForFunction(() => demoState.stoppedAt > 0, { timeout: 60000 });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.screenshot({ path: join(out, name) });
    console.log(join(out, name));
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
