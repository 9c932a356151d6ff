// Draws the Texas map: relief tint with hill shading, the Gulf, rivers and lakes, the neighbouring
// states and Mexico, and the major cities (the largest with a star).
//
// Shorelines, lakes, rivers and the border with Mexico come from GSHHG/WDBII through GMT (Debian:
// gmt gmt-gshhg-low), states from us-atlas (US Census Bureau), Mexico from world-atlas (Natural
// Earth). The relief is interpolated from the spot heights in spot_heights.mjs. Run with
//   npm install && node texas_map.mjs
import { geoConicEqualArea, geoPath } from 'd3-geo';
import { feature, mesh } from 'topojson-client';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';
import { composite, conicEqualArea, escapeXml, gshhgLines, landMask, projectionParameters, readJson,
  renderSvg, writePng } from './map_common.mjs';
import { spotHeights } from './spot_heights.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '..', '..', 'resources', 'auxwin');
const width = 563, height = 458;
const lon0 = -100, parallels = [27.5, 35];

const us = readJson(join(here, 'node_modules/us-atlas/states-10m.json'));
const world = readJson(join(here, 'node_modules/world-atlas/countries-50m.json'));
const states = feature(us, us.objects.states).features;
const texas = states.find(f => f.id === '48');
const mexico = feature(world, world.objects.countries).features.find(f => f.id === '484');
const stateBorders = mesh(us, us.objects.states, (a, b) => a !== b);

const projection = geoConicEqualArea().parallels(parallels).rotate([-lon0, 0])
  .fitExtent([[46, 22], [width - 52, height - 30]], texas);
const params = projectionParameters(projection, lon0, parallels);
const { forward, inverse } = conicEqualArea(params);
const path = geoPath(projection);
const region = { west: -110, east: -90, south: 22, north: 39 };

// Which pixels are Texas: the state drawn white on black.
const texasMask = renderSvg(`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">
<rect width="100%" height="100%" fill="#000"/><path d="${path(texas)}" fill="#fff"/></svg>`, width);

// Heights on the pixel grid: a Gaussian-weighted mean of the spot heights, smooth enough to shade.
const rad = Math.PI / 180;
const km = ([a, b], [c, d]) => {
  const x = (c - a) * Math.cos(((b + d) / 2) * rad) * 111.2, y = (d - b) * 111.2;
  return Math.sqrt(x * x + y * y);
};
const sigma = 45;
const heights = new Float32Array(width * height);
const water = new Uint8Array(width * height);
const mask = landMask({ ...region, step: 0.01, resolution: 'h' });
for (let y = 0; y < height; ++y)
  for (let x = 0; x < width; ++x) {
    const p = inverse([x + 0.5, y + 0.5]);
    let sum = 0, weight = 0;
    for (const [lon, lat, h] of spotHeights) {
      const d = km(p, [lon, lat]);
      const w = Math.exp(-(d * d) / (2 * sigma * sigma)) + 1e-9 / (1 + d * d);
      sum += w * h;
      weight += w;
    }
    heights[y * width + x] = sum / weight;
    water[y * width + x] = mask(p) === 1 ? 0 : 1;
  }

const tints = [[0, [122, 170, 112]], [150, [160, 194, 128]], [400, [206, 211, 150]], [700, [222, 204, 146]],
  [1000, [210, 178, 122]], [1400, [188, 148, 104]], [1900, [163, 122, 90]], [2600, [140, 108, 92]], [3300, [235, 230, 225]]];
const tint = h => {
  for (let i = 1; i < tints.length; ++i)
    if (h <= tints[i][0]) {
      const [h0, c0] = tints[i - 1], [h1, c1] = tints[i];
      const t = (h - h0) / (h1 - h0);
      return c0.map((v, k) => v + (c1[k] - v) * t);
    }
  return tints[tints.length - 1][1];
};
const seaColour = [150, 196, 232];
const metresPerPixel = 1000 * km(inverse([width / 2, height / 2]), inverse([width / 2 + 1, height / 2]));
const pixels = Buffer.alloc(width * height * 4);
for (let y = 0; y < height; ++y)
  for (let x = 0; x < width; ++x) {
    const i = y * width + x;
    let colour;
    if (water[i]) {
      colour = seaColour;
    } else {
      const h = (dx, dy) => heights[Math.min(height - 1, Math.max(0, y + dy)) * width + Math.min(width - 1, Math.max(0, x + dx))];
      // Light from the north-west; slopes exaggerated so the broad rises show.
      const gx = (h(1, 0) - h(-1, 0)) / (2 * metresPerPixel) * 40, gy = (h(0, 1) - h(0, -1)) / (2 * metresPerPixel) * 40;
      const shade = Math.max(0.55, Math.min(1.25, 1 + (-gx - gy) * 0.9 / Math.sqrt(1 + gx * gx + gy * gy)));
      colour = tint(heights[i]).map(v => v * shade);
      if (texasMask.pixels[i * 4] < 128) colour = colour.map(v => v + (236 - v) * 0.45); // neighbours washed out
    }
    pixels.set([...colour.map(v => Math.max(0, Math.min(255, Math.round(v)))), 255], i * 4);
  }
const picture = { width, height, pixels };

const polyline = line => line.map(p => forward(p)).map(([x, y], i) => `${i ? 'L' : 'M'}${x.toFixed(1)},${y.toFixed(1)}`).join('');
const rivers = [
  ...gshhgLines(region, '-I1', 'h').map(l => ({ l, w: 1.3 })),
  ...gshhgLines(region, '-I2', 'h').map(l => ({ l, w: 0.9 })),
  ...gshhgLines(region, '-I3', 'h').map(l => ({ l, w: 0.6 })),
];
const border = gshhgLines(region, '-N1', 'h');

const cities = [
  // [lon, lat, name, star, label dx, label dy, anchor]
  [-95.37, 29.76, 'Houston', true, 7, 4, 'start'], [-96.8, 32.78, 'Dallas', true, 7, 4, 'start'],
  [-98.49, 29.42, 'San Antonio', true, -2, 15, 'middle'], [-97.74, 30.27, 'Austin', true, 7, 4, 'start'],
  [-97.33, 32.75, 'Fort Worth', true, -7, 4, 'end'], [-106.44, 31.76, 'El Paso', true, 4, -7, 'start'],
  [-97.4, 27.8, 'Corpus Christi', false, 5, 4, 'start'], [-101.85, 33.58, 'Lubbock', false, 5, 4, 'start'],
  [-101.83, 35.2, 'Amarillo', false, 5, 4, 'start'], [-99.5, 27.53, 'Laredo', false, 5, 4, 'start'],
  [-97.5, 25.9, 'Brownsville', false, -5, 4, 'end'], [-102.08, 32.0, 'Midland', false, 5, 4, 'start'],
  [-102.37, 31.85, 'Odessa', false, -5, 9, 'end'], [-99.73, 32.45, 'Abilene', false, 5, 4, 'start'],
  [-97.15, 31.55, 'Waco', false, 5, 4, 'start'], [-94.1, 30.08, 'Beaumont', false, 5, 4, 'start'],
  [-98.49, 33.91, 'Wichita Falls', false, 5, 4, 'start'], [-100.44, 31.46, 'San Angelo', false, 5, 4, 'start'],
  [-95.3, 32.35, 'Tyler', false, 5, 4, 'start'], [-98.23, 26.2, 'McAllen', false, -5, 4, 'end'],
  [-100.9, 29.36, 'Del Rio', false, 5, 4, 'start'], [-97.0, 28.8, 'Victoria', false, 5, 4, 'start'],
  [-102.88, 30.89, 'Fort Stockton', false, 5, 4, 'start'], [-103.66, 30.36, 'Alpine', false, 5, 4, 'start'],
  [-96.37, 30.67, 'Bryan', false, 5, 4, 'start'], [-94.05, 33.43, 'Texarkana', false, -5, -4, 'end'],
  [-94.8, 29.3, 'Galveston', false, 5, 6, 'start'],
  [-97.52, 35.47, 'Oklahoma City', true, 7, 4, 'start'], [-93.75, 32.5, 'Shreveport', false, 5, 4, 'start'],
  [-100.31, 25.67, 'Monterrey', true, 7, 4, 'start'], [-106.07, 28.63, 'Chihuahua', false, 5, 4, 'start'],
  [-104.52, 33.39, 'Roswell', false, 5, 4, 'start'], [-106.78, 32.31, 'Las Cruces', false, -5, 4, 'end'],
];
const star = (x, y, r) => Array.from({ length: 10 }, (_, k) => {
  const a = -Math.PI / 2 + (k * Math.PI) / 5, rr = k % 2 ? r * 0.45 : r;
  return `${(x + rr * Math.cos(a)).toFixed(1)},${(y + rr * Math.sin(a)).toFixed(1)}`;
}).join(' ');
const cityMarks = cities.map(([lon, lat, name, big, dx, dy, anchor]) => {
  const [x, y] = forward([lon, lat]);
  const mark = big ? `<polygon points="${star(x, y, 6)}" fill="#c8102e" stroke="#3a0000" stroke-width="0.6"/>`
    : `<circle cx="${x.toFixed(1)}" cy="${y.toFixed(1)}" r="2.2" fill="#1a1a1a"/>`;
  return `${mark}<text x="${(x + dx).toFixed(1)}" y="${(y + dy).toFixed(1)}" text-anchor="${anchor}" font-weight="${big ? 'bold' : 'normal'}">${escapeXml(name)}</text>`;
});
const place = ([lon, lat], text, size, extra = '') => {
  const [x, y] = forward([lon, lat]);
  return `<text x="${x.toFixed(1)}" y="${y.toFixed(1)}" font-size="${size}" ${extra}>${escapeXml(text)}</text>`;
};
const areaNames = [
  place([-99.6, 31.2], 'T E X A S', 26, 'font-weight="bold" fill="#5a1a10" fill-opacity="0.55" letter-spacing="3"'),
  place([-105.3, 34.2], 'NEW MEXICO', 13, 'fill="#4a4a4a"'), place([-97.6, 34.9], 'OKLAHOMA', 13, 'fill="#4a4a4a"'),
  place([-92.9, 31.3], 'LOUISIANA', 11, 'fill="#4a4a4a"'), place([-93.1, 34.2], 'ARKANSAS', 11, 'fill="#4a4a4a"'),
  place([-103.6, 27.2], 'M E X I C O', 16, 'fill="#4a4a4a" letter-spacing="2"'),
  place([-95.9, 27.1], 'Gulf of Mexico', 14, 'font-style="italic" fill="#1f4f8a"'),
];
const riverNames = [
  [[-101.0, 29.75], 'Rio Grande'], [[-102.3, 30.75], 'Pecos R.'], [[-96.75, 29.65], 'Colorado R.'],
  [[-96.15, 30.2], 'Brazos R.'], [[-98.3, 34.05], 'Red R.'], [[-95.4, 31.05], 'Trinity R.'], [[-101.2, 35.75], 'Canadian R.'],
].map(([p, name]) => place(p, name, 9, 'font-style="italic" fill="#1f4f8a"'));

// Legend of the tint, in the Gulf.
const legendSteps = [0, 500, 1000, 1500, 2000];
const legend = `<g font-size="9" fill="#1a1a1a">
<rect x="${width - 150}" y="${height - 62}" width="142" height="54" fill="#ffffff" fill-opacity="0.8" stroke="#5a5a5a" stroke-width="0.6"/>
<text x="${width - 144}" y="${height - 50}" font-weight="bold">Elevation (m)</text>
${legendSteps.map((h, k) => `<rect x="${width - 144 + k * 26}" y="${height - 45}" width="26" height="9" fill="rgb(${tint(h + 100).map(Math.round).join(',')})"/><text x="${width - 144 + k * 26}" y="${height - 28}">${h}${k === legendSteps.length - 1 ? '+' : ''}</text>`).join('')}
<polygon points="${star(width - 140, height - 15, 4.5)}" fill="#c8102e"/><text x="${width - 132}" y="${height - 12}">major city</text>
<circle cx="${width - 78}" cy="${height - 15}" r="2" fill="#1a1a1a"/><text x="${width - 72}" y="${height - 12}">city</text>
</g>`;

const overlay = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">
${rivers.map(({ l, w }) => `<path d="${polyline(l)}" fill="none" stroke="#2f6fb5" stroke-width="${w}" stroke-linejoin="round"/>`).join('\n')}
<path d="${path(stateBorders)}" fill="none" stroke="#6b5d50" stroke-width="0.8" stroke-dasharray="4 2"/>
${border.map(l => `<path d="${polyline(l)}" fill="none" stroke="#6b5d50" stroke-width="1" stroke-dasharray="5 2 1 2"/>`).join('\n')}
<path d="${path(texas)}" fill="none" stroke="#7a1f1f" stroke-width="1.6"/>
<g font-family="DejaVu Sans Condensed">${areaNames.join('\n')}${riverNames.join('\n')}</g>
<g font-family="DejaVu Sans Condensed" font-size="10" fill="#111" stroke="#fffbe8" stroke-width="2.4" stroke-opacity="0.85" paint-order="stroke">
${cityMarks.join('\n')}</g>
<g font-family="DejaVu Sans Condensed">${legend}</g>
</svg>`;
composite(picture, renderSvg(overlay, width));
writePng(join(out, 'texas_map.png'), picture);
writeFileSync(join(out, 'texas_map.json'), JSON.stringify({
  ...params, width, height,
  starColour: '#c8102e',
  // The cities drawn with a star, [lon, lat], so tests can find them through the projection.
  stars: cities.filter(c => c[3]).map(([lon, lat, name]) => ({ name, lon, lat })),
}, null, 2) + '\n');
console.log('wrote texas_map.png and texas_map.json', params);
