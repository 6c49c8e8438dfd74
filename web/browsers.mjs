// Debian's own browsers, headless, for the browser test and the frame-rate
// benchmark: Chromium over the DevTools protocol and Firefox ESR over
// WebDriver BiDi, both driven by puppeteer-core (whose Node.js floor is 18,
// the Node.js Debian 12 ships). Nothing is downloaded: each engine is the
// binary on PATH (or CHROMIUM, FIREFOX), and its background traffic is off,
// since here only the package registries can be reached.
//
//   const browser = await launch("firefox", { width: 1920, height: 1080 });
//   const page = await browser.newPage({ width: 1280, height: 720 });
//
// The screen is the launch's, for every page; each page gets a fresh
// browser context (no cookies or storage shared with the page before),
// which its close() closes too.
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";

const require = createRequire(new URL("./package.json", import.meta.url));
const puppeteer = require("puppeteer-core");

export const Engines = ["chromium", "firefox"];

// Prefs of Firefox's fresh profile, beside the ones puppeteer-core writes
// (updates, safe browsing, telemetry reporting, remote settings): every
// other service that fetches on its own.
const FirefoxPrefs = {
  "app.update.auto": false,
  "app.update.enabled": false,
  "browser.aboutHomeSnippets.updateUrl": "",
  "browser.newtabpage.activity-stream.feeds.section.topstories": false,
  "browser.newtabpage.activity-stream.feeds.snippets": false,
  "browser.newtabpage.activity-stream.showSponsored": false,
  "browser.newtabpage.activity-stream.showSponsoredTopSites": false,
  "browser.ping-centre.telemetry": false,
  "browser.region.network.url": "",
  "browser.region.update.enabled": false,
  "browser.safebrowsing.provider.google.updateURL": "",
  "browser.safebrowsing.provider.google4.updateURL": "",
  "browser.safebrowsing.provider.mozilla.updateURL": "",
  "browser.topsites.contile.enabled": false,
  "captivedetect.canonicalURL": "",
  "datareporting.policy.firstRunURL": "",
  "dom.push.connection.enabled": false,
  "dom.push.enabled": false,
  "extensions.blocklist.enabled": false,
  "extensions.systemAddon.update.enabled": false,
  "media.gmp-gmpopenh264.enabled": false,
  "media.gmp-manager.url": "",
  "media.gmp-provider.enabled": false,
  "network.captive-portal-service.enabled": false,
  "network.connectivity-service.enabled": false,
  "network.dns.disablePrefetch": true,
  "network.predictor.enabled": false,
  "network.prefetch-next": false,
  "network.trr.mode": 5,
  // Firefox honours a remote settings server of ours only with
  // MOZ_DISABLE_NONLOCAL_CONNECTIONS (below), and then skips this one.
  "services.settings.server": "data:,#remote-settings-dummy/v1",
  "toolkit.telemetry.enabled": false,
  "toolkit.telemetry.server": "",
  "toolkit.telemetry.unified": false,
  // Our machines have no sound card, and there Firefox keeps every
  // AudioContext suspended (resume() never settles); its mock backend runs
  // the audio graph in real time instead, as headless Chromium's own silent
  // output does.
  "media.cubeb.force_mock_context": true,
};

function onPath(name) {
  try {
    return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
  } catch {
    throw new Error(`${name} is not installed (tests/web/packages.txt lists it)`);
  }
}

async function start(engine, screen) {
  if (engine === "chromium") {
    const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--force-color-profile=srgb",
      `--screen-info={${screen.width}x${screen.height}}`,
      // Even so it looks up its sign-in and update hosts at start: every
      // name but the test's own address resolves to nothing, unasked.
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"];
    // Chromium refuses to run as root inside its sandbox.
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    return puppeteer.launch({ browser: "chrome", executablePath: process.env.CHROMIUM || onPath("chromium"),
      headless: true, args, defaultViewport: null });
  }
  if (engine === "firefox") {
    // Headless Firefox takes its screen from these; puppeteer-core makes a
    // fresh profile in a temporary folder and removes it at close.
    return puppeteer.launch({ browser: "firefox", executablePath: process.env.FIREFOX || onPath("firefox-esr"),
      headless: true, extraPrefsFirefox: FirefoxPrefs, defaultViewport: null,
      env: { ...process.env, MOZ_HEADLESS_WIDTH: String(screen.width), MOZ_HEADLESS_HEIGHT: String(screen.height),
        MOZ_DISABLE_NONLOCAL_CONNECTIONS: "1" } });
  }
  throw new Error(`no such engine "${engine}" (${Engines.join(", ")})`);
}

export async function launch(engine, screen = { width: 1920, height: 1080 }) {
  const browser = await start(engine, screen);
  return {
    engine,
    version: await browser.version(),
    async newPage(viewport) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(viewport);
      const close = page.close.bind(page);
      page.close = async () => { await close(); await context.close(); };
      return page;
    },
    close: () => browser.close(),
  };
}
