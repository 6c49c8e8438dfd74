// Makes the page's favicon and share image from one of the program's own
// frames (the native client picture of a present, as tests/web/frame_hashes
// writes it); the two PNGs are committed in web/images.
//   (cd build/release/tests/web && ./frame_hashes 32 0 --client N /tmp/frame.ppm)
//   node web/make_images.mjs /tmp/frame.ppm web/images
// (share.png from present 600, the bump's title; favicon.png from present 2500, the torus;
// each run writes both, so keep the one wanted from each.)
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";

const [ppm, out] = process.argv.slice(2);
const bytes = readFileSync(ppm);
const header = bytes.toString("latin1", 0, 32).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
const width = Number(header[1]), height = Number(header[2]), rgb = bytes.subarray(header[0].length);

function crc32(buffer) {
  let c, crc = 0xffffffff;
  for (const b of buffer) {
    c = (crc ^ b) & 0xff;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, "ascii");
  body.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
  return out;
}
// RGB rows, each with the "up" filter, which suits the program's smooth pictures.
function png(w, h, pixel) {
  const raw = Buffer.alloc(h * (1 + 3 * w));
  for (let y = 0; y < h; ++y) {
    raw[y * (1 + 3 * w)] = 2;
    for (let x = 0; x < w; ++x)
      for (let c = 0; c < 3; ++c) {
        const v = pixel(x, y, c), up = y > 0 ? pixel(x, y - 1, c) : 0;
        raw[y * (1 + 3 * w) + 1 + 3 * x + c] = (v - up) & 255;
      }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}
// The back buffer: every second pixel of the 2x client.
const scale = width / 320;
const back = (x, y, c) => rgb[(y * scale * width + x * scale) * 3 + c];
writeFileSync(join(out, "share.png"), png(320, 200, back));
// The favicon: the middle 200 x 200 of the back buffer, averaged down to 32 x 32.
const box = 200 / 32;
writeFileSync(join(out, "favicon.png"), png(32, 32, (x, y, c) => {
  let sum = 0, n = 0;
  for (let yy = Math.floor(y * box); yy < Math.floor((y + 1) * box); ++yy)
    for (let xx = Math.floor(x * box); xx < Math.floor((x + 1) * box); ++xx) { sum += back(60 + xx, yy, c); ++n; }
  return Math.round(sum / n);
}));
