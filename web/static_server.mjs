// The page's folder served on 127.0.0.1 as any static web host serves it,
// for the browser test and the frame-rate benchmark; the files named in
// `missing` answer 404, as from a folder copied without them, and those in
// `replaced` (a name to bytes) answer those bytes, as a damaged copy would.
// Returns the origin and a close function.
import { createServer } from "node:http";
import { readFileSync, existsSync } from "node:fs";
import { join, extname } from "node:path";

const types = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".wasm": "application/wasm",
  ".png": "image/png", ".txt": "text/plain" };

export async function serve(site, missing = [], replaced = {}) {
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const path = join(site, name);
    if (name.split("/").includes("..") || missing.includes(name) || !(name in replaced || existsSync(path))) {
      response.writeHead(404).end();
      return;
    }
    const body = name in replaced ? replaced[name] : readFileSync(path);
    response.writeHead(200, { "Content-Type": types[extname(path)] || "application/octet-stream", "Content-Length": body.length });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}
