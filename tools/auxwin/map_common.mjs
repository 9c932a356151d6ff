// Pieces both map generators share: the conic equal-area projection written out as plain formulas
// (so the program's tests can repeat it), GSHHG land/water masks through GMT, SVG rendering and a
// small PNG writer.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { Resvg } from '@resvg/resvg-js';

const rad = Math.PI / 180;

// Snyder's conic equal-area (Albers) projection, as d3.geoConicEqualArea computes it, followed by
// the scale and pixel offsets: px = x0 + scale * X, py = y0 - scale * Y.
export function conicEqualArea({ lon0, parallels: [p1, p2], scale, x0, y0 }) {
  const sy0 = Math.sin(p1 * rad);
  const n = (sy0 + Math.sin(p2 * rad)) / 2;
  const c = 1 + sy0 * (2 * n - sy0);
  const r0 = Math.sqrt(c) / n;
  const forward = ([lon, lat]) => {
    const r = Math.sqrt(c - 2 * n * Math.sin(lat * rad)) / n;
    const a = n * (lon - lon0) * rad;
    return [x0 + scale * r * Math.sin(a), y0 - scale * (r0 - r * Math.cos(a))];
  };
  const inverse = ([px, py]) => {
    const x = (px - x0) / scale;
    const r0y = r0 - (y0 - py) / scale;
    const lon = lon0 + Math.atan2(x, r0y) / n / rad;
    const s = (c - (x * x + r0y * r0y) * n * n) / (2 * n);
    return [lon, Math.asin(Math.max(-1, Math.min(1, s))) / rad];
  };
  return { forward, inverse };
}

// Reads scale and offsets back from a fitted d3 projection, and checks the plain formulas agree.
export function projectionParameters(d3projection, lon0, parallels) {
  const scale = d3projection.scale();
  const [x0] = d3projection([lon0, 40]);
  const sy0 = Math.sin(parallels[0] * rad);
  const n = (sy0 + Math.sin(parallels[1] * rad)) / 2;
  const c = 1 + sy0 * (2 * n - sy0);
  const yRaw = Math.sqrt(c) / n - Math.sqrt(c - 2 * n * Math.sin(40 * rad)) / n;
  const y0 = d3projection([lon0, 40])[1] + scale * yRaw;
  const params = { projection: 'conicEqualArea', lon0, parallels, scale, x0, y0 };
  const mine = conicEqualArea(params);
  for (const p of [[-124, 48], [-70, 44], [-80, 25], [-117, 32.5], [lon0 + 3, 37]]) {
    const [a, b] = [d3projection(p), mine.forward(p)];
    if (Math.hypot(a[0] - b[0], a[1] - b[1]) > 1e-6) throw new Error(`projection mismatch at ${p}`);
    const back = mine.inverse(b);
    if (Math.hypot(back[0] - p[0], back[1] - p[1]) > 1e-9) throw new Error(`inverse mismatch at ${p}`);
  }
  return params;
}

// GSHHG land/water classes on a lon/lat grid (0 ocean, 1 land, 2 lake), made with GMT's grdlandmask.
export function landMask({ west, east, south, north, step, resolution = 'i' }) {
  const dir = mkdtempSync(join(tmpdir(), 'sparvane-mask-'));
  try {
    const grid = join(dir, 'mask.nc');
    execFileSync('gmt', ['grdlandmask', `-R${west}/${east}/${south}/${north}`, `-I${step}`,
      `-D${resolution}`, '-N0/1/2/1/2', `-G${grid}`], { cwd: dir });
    const bytes = execFileSync('gmt', ['grd2xyz', grid, '-ZTLc'], { cwd: dir, maxBuffer: 1 << 28 });
    const cols = Math.round((east - west) / step) + 1;
    const rows = Math.round((north - south) / step) + 1;
    if (bytes.length !== cols * rows) throw new Error('unexpected mask size');
    return ([lon, lat]) => {
      const i = Math.round((lon - west) / step);
      const j = Math.round((north - lat) / step);
      if (i < 0 || j < 0 || i >= cols || j >= rows) return 0;
      return bytes[j * cols + i];
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// GSHHG lines in a region as lists of [lon, lat]: rivers ("-I1", "-I2"...) or borders ("-N1", "-N2").
export function gshhgLines(region, option, resolution = 'i') {
  const { west, east, south, north } = region;
  const text = execFileSync('gmt', ['coast', `-R${west}/${east}/${south}/${north}`, `-D${resolution}`,
    option, '-M'], { cwd: tmpdir(), maxBuffer: 1 << 28 }).toString();
  const lines = [];
  let current = null;
  for (const row of text.split('\n')) {
    if (row.startsWith('>')) {
      current = [];
      lines.push(current);
    } else if (row.trim() && current) {
      current.push(row.trim().split(/\s+/).map(Number));
    }
  }
  return lines.filter(l => l.length > 1);
}

// Renders an SVG document to RGBA pixels.
export function renderSvg(svg, width) {
  const resvg = new Resvg(svg, {
    fitTo: { mode: 'width', value: width },
    font: { loadSystemFonts: true, defaultFontFamily: 'DejaVu Sans' },
    shapeRendering: 2, textRendering: 1,
  });
  const image = resvg.render();
  return { width: image.width, height: image.height, pixels: Buffer.from(image.pixels) };
}

// Lays RGBA pixels over an RGBA image ("source over").
export function composite(under, over) {
  const a = under.pixels, b = over.pixels;
  for (let i = 0; i < a.length; i += 4) {
    const alpha = b[i + 3] / 255;
    if (alpha === 0) continue;
    for (let k = 0; k < 3; ++k) a[i + k] = Math.round(b[i + k] + a[i + k] * (1 - alpha));
    a[i + 3] = 255;
  }
}


const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// Writes an opaque RGB PNG.
export function writePng(path, { width, height, pixels }) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) {
    raw[y * (width * 3 + 1)] = 0;
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) raw[y * (width * 3 + 1) + 1 + x * 3 + k] = pixels[(y * width + x) * 4 + k];
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  writeFileSync(path, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]));
}

export function readJson(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

export const escapeXml = s => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
