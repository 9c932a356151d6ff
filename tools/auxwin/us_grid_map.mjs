// Draws the US grid-square map: the contiguous United States in a conic equal-area projection with
// the Maidenhead grid over it, and writes the projection beside the picture so tests can check
// that every square lies where it belongs.
//
// Needs GMT with the GSHHG shorelines (Debian: gmt gmt-gshhg-low) for lakes; run with
//   npm install && node us_grid_map.mjs
import { geoConicEqualArea, geoPath } from 'd3-geo';
import { feature, mesh } from 'topojson-client';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';
import { composite, conicEqualArea, escapeXml, landMask, projectionParameters, readJson, renderSvg,
  writePng } from './map_common.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '..', '..', 'resources', 'auxwin');
const width = 955, height = 612;
// The window shows columns 14..934 and rows 11..604 of the picture.
const view = { left: 14, top: 11, right: 935, bottom: 605 };
const lon0 = -96, parallels = [29.5, 45.5];

const colours = {
  water: '#a9cbe8', foreign: '#dedbd2', land: '#f6efcf', stateBorder: '#9c8b6a', nationBorder: '#6b5a3c',
  square: '#c80000', field: '#c80000', number: '#3a3a3a', fieldLetters: '#1a2f8a', degree: '#1a2f8a',
};

const us = readJson(join(here, 'node_modules/us-atlas/states-10m.json'));
const world = readJson(join(here, 'node_modules/world-atlas/countries-50m.json'));
const outside48 = new Set(['02', '15', '60', '66', '69', '72', '78']);
const lower48 = {
  type: 'FeatureCollection',
  features: feature(us, us.objects.states).features.filter(f => !outside48.has(f.id)),
};
const stateBorders = mesh(us, {
  type: 'GeometryCollection', geometries: us.objects.states.geometries.filter(g => !outside48.has(g.id)),
}, (a, b) => a !== b);
const neighbours = feature(world, world.objects.countries).features.filter(f => ['124', '484', '192', '044'].includes(f.id));

const projection = geoConicEqualArea().parallels(parallels).rotate([-lon0, 0])
  .fitExtent([[view.left + 34, view.top + 16], [view.right - 16, view.bottom - 30]], lower48);
const params = projectionParameters(projection, lon0, parallels);
const { forward, inverse } = conicEqualArea(params);
const path = geoPath(projection);

// Water first, then the neighbouring countries and the states.
const base = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">
<rect width="100%" height="100%" fill="${colours.water}"/>
${neighbours.map(f => `<path d="${path(f)}" fill="${colours.foreign}" stroke="${colours.nationBorder}" stroke-width="0.6"/>`).join('\n')}
${lower48.features.map(f => `<path d="${path(f)}" fill="${colours.land}"/>`).join('\n')}
</svg>`;
const picture = renderSvg(base, width);

// The lakes (the Great Lakes above all) from the GSHHG shorelines, on both sides of the border.
const mask = landMask({ west: -135, east: -55, south: 15, north: 56, step: 0.02 });
const [wr, wg, wb] = [1, 3, 5].map(i => parseInt(colours.water.slice(i, i + 2), 16));
for (let y = 0; y < height; ++y)
  for (let x = 0; x < width; ++x)
    if (mask(inverse([x + 0.5, y + 0.5])) === 2)
      picture.pixels.set([wr, wg, wb, 255], (y * width + x) * 4);

// A line of constant latitude or longitude, sampled finely enough to follow the projection's curves.
const polyline = points => points.map(([x, y], i) => `${i ? 'L' : 'M'}${x.toFixed(2)},${y.toFixed(2)}`).join('');
const parallel = (lat, w, e) => polyline(Array.from({ length: 121 }, (_, i) => forward([w + (e - w) * i / 120, lat])));
const meridian = (lon, s, n) => polyline([forward([lon, s]), forward([lon, n])]);

const west = -140, east = -56, south = 18, north = 56;
const lines = [];
for (let lon = west; lon <= east; lon += 2)
  lines.push(`<path d="${meridian(lon, south, north)}" stroke="${colours.square}" stroke-width="${lon % 20 === 0 ? 2 : 1.1}" fill="none"/>`);
for (let lat = south; lat <= north; ++lat)
  lines.push(`<path d="${parallel(lat, west, east)}" stroke="${colours.square}" stroke-width="${lat % 10 === 0 ? 2 : 1.1}" fill="none"/>`);

const inView = ([x, y], margin = 0) =>
  x >= view.left + margin && x < view.right - margin && y >= view.top + margin && y < view.bottom - margin;

// Every square's two digits at its centre: longitude digit first, then latitude.
const labels = [];
for (let lon = west; lon < east; lon += 2)
  for (let lat = south; lat < north; ++lat) {
    const [x, y] = forward([lon + 1, lat + 0.5]);
    if (!inView([x, y], 6)) continue;
    const digits = `${Math.floor(((lon + 180) % 20) / 2)}${(lat + 90) % 10}`;
    labels.push(`<text x="${x.toFixed(1)}" y="${(y + 3).toFixed(1)}">${digits}</text>`);
  }

// Field letters in the middle of each field's part of the map.
const fieldNames = ['CN', 'DN', 'EN', 'FN', 'CM', 'DM', 'EM', 'FM', 'DL', 'EL'];
const fields = fieldNames.map(name => {
  const lonW = (name.charCodeAt(0) - 65) * 20 - 180;
  const latS = (name.charCodeAt(1) - 65) * 10 - 90;
  // A spot inside the field that stays on the map: the middle, pulled towards the US where the
  // field hangs over the edge of the picture.
  const spot = { CN: [-121.9, 44.3], CM: [-121.9, 36.3], DL: [-108, 28.5], EL: [-90, 28.5], FN: [-73, 45], FM: [-75, 36] }[name]
    ?? [lonW + 10, latS + 5];
  const [x, y] = forward([spot[0] + (name === 'DN' || name === 'EN' || name === 'DM' || name === 'EM' ? 1 : 0), spot[1] + 0.5]);
  return `<text x="${x.toFixed(1)}" y="${(y + 12).toFixed(1)}">${name}</text>`;
});

// Degrees along the bottom and the left side of the window.
const degrees = [];
for (let lon = -124; lon <= -68; lon += 4) {
  // Where the meridian meets the bottom of the view.
  let lat = south;
  while (forward([lon, lat])[1] > view.bottom - 4 && lat < north) lat += 0.01;
  const [x, y] = forward([lon, lat]);
  if (x > view.left + 30 && x < view.right - 20)
    degrees.push(`<text x="${x.toFixed(1)}" y="${(y - 2).toFixed(1)}" text-anchor="middle">${-lon}°W</text>`);
}
for (let lat = 26; lat <= 50; lat += 2) {
  let lon = west;
  while (forward([lon, lat])[0] < view.left + 2 && lon < east) lon += 0.01;
  const [x, y] = forward([lon, lat]);
  if (y > view.top + 10 && y < view.bottom - 14)
    degrees.push(`<text x="${(x + 2).toFixed(1)}" y="${(y - 2).toFixed(1)}">${lat}°N</text>`);
}

const overlay = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">
<path d="${path(stateBorders)}" fill="none" stroke="${colours.stateBorder}" stroke-width="0.7"/>
${lines.join('\n')}
<g font-family="DejaVu Sans Condensed" font-size="9" font-weight="bold" fill="${colours.number}" text-anchor="middle">
${labels.join('\n')}</g>
<g font-family="DejaVu Sans" font-size="30" font-weight="bold" fill="${colours.fieldLetters}" fill-opacity="0.5" text-anchor="middle">
${fields.join('\n')}</g>
<g font-family="DejaVu Sans Condensed" font-size="10" font-weight="bold" fill="${colours.degree}" stroke="#ffffff" stroke-width="2.5" paint-order="stroke">
${degrees.join('\n')}</g>
<g font-family="DejaVu Sans" font-size="11" fill="#1a1a1a">
<rect x="${view.left + 12}" y="${view.bottom - 66}" width="238" height="50" fill="#ffffff" fill-opacity="0.85" stroke="${colours.square}"/>
<text x="${view.left + 20}" y="${view.bottom - 49}" font-weight="bold">${escapeXml('US Maidenhead Grid Squares')}</text>
<text x="${view.left + 20}" y="${view.bottom - 35}">${escapeXml('Field (letters) + square (digits), e.g. EM12')}</text>
<text x="${view.left + 20}" y="${view.bottom - 21}">${escapeXml('Square: 2° longitude × 1° latitude')}</text>
</g>
</svg>`;
composite(picture, renderSvg(overlay, width));

writePng(join(out, 'us_grid_map.png'), picture);
writeFileSync(join(out, 'us_grid_map.json'), JSON.stringify({
  ...params, width, height,
  note: 'px = x0 + scale*r*sin(n*(lon-lon0)), py = y0 - scale*(r0 - r*cos(n*(lon-lon0))); Snyder conic equal-area',
  squareLineColour: colours.square,
  // Points as d3-geo projects them, [lon, lat, x, y], so a reimplementation can be checked.
  samples: [[-104.99, 39.74], [-96.8, 32.78], [-122.33, 47.61], [-73.97, 40.78], [-80.19, 25.76], [-87.63, 41.88],
    [-67.0, 44.8], [-117.16, 32.72]].map(p => [...p, ...projection(p).map(v => +v.toFixed(6))]),
}, null, 2) + '\n');
console.log('wrote us_grid_map.png and us_grid_map.json', params);
