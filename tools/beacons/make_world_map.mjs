// Draws the beacon monitor's world map (540 x 349 pixels): white land from Natural Earth on a blue
// sea, a latitude/longitude grid and a dot at each beacon's site. The projection is fitted to the
// beacon labels, which lie on the window at fixed places, so that each label sits on or right
// beside its dot; the fit's residuals are printed. The fitted projection is written beside the
// picture (world_map.json), with the beacons' sites as samples, for the programs that draw on it.
// Run: npm install && node make_world_map.mjs <output.png> [land-50m|land-110m]
import {readFileSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {feature} from 'topojson-client';
import {geoGraticule10, geoPath, geoProjection} from 'd3-geo';
import {Resvg} from '@resvg/resvg-js';

const require = createRequire(import.meta.url);
const Width = 540;
const Height = 349;
const MapLeft = 45; // twips: the map's place on the window
const MapTop = 45;
const TwipsPerPixel = 15;

const output = process.argv[2] ?? 'world_map.png';
const landSet = process.argv[3] ?? 'land-50m';

// --- the beacons -------------------------------------------------------------------------------
function readSites() {
    const lines = readFileSync(new URL('./beacon-sites.csv', import.meta.url), 'utf8')
        .split(/\r?\n/).filter(l => l && !l.startsWith('#'));
    const head = lines.shift().split(',');
    return lines.map(line => {
        const cells = Object.fromEntries(line.split(',').map((v, i) => [head[i], v]));
        const num = k => Number(cells[k]);
        const left = (num('left') - MapLeft) / TwipsPerPixel;
        const top = (num('top') - MapTop) / TwipsPerPixel;
        return {
            call: cells.call,
            lat: num('lat'), lon: num('lon'),
            labelLat: cells.label_lat ? num('label_lat') : num('lat'),
            labelLon: cells.label_lon ? num('label_lon') : num('lon'),
            rect: {left, top, right: left + num('width') / TwipsPerPixel, bottom: top + num('height') / TwipsPerPixel},
        };
    });
}

// --- projections: x linear in longitude, y a function of latitude --------------------------------
const rad = d => d * Math.PI / 180;
const deg = r => r * 180 / Math.PI;
const clampLat = d => Math.max(-85, Math.min(85, d));
const latitudeScales = {
    equirectangular: lat => lat,
    miller: lat => deg(1.25 * Math.log(Math.tan(Math.PI / 4 + 0.4 * rad(lat)))),
    gall: lat => deg((1 + Math.SQRT2 / 2) * Math.tan(rad(lat) / 2)),
    mercator: lat => deg(Math.log(Math.tan(Math.PI / 4 + rad(clampLat(lat)) / 2))),
};

// p = [pixels per degree of longitude, x of longitude 0, pixels per unit of f(lat), y of the equator]
const place = (f, p, lon, lat) => [p[0] * lon + p[1], p[3] - p[2] * f(lat)];

function distanceToRect([x, y], r) {
    const dx = Math.max(r.left - x, 0, x - r.right);
    const dy = Math.max(r.top - y, 0, y - r.bottom);
    return Math.hypot(dx, dy);
}
const centre = r => [(r.left + r.right) / 2, (r.top + r.bottom) / 2];

// A dot under or touching its label costs nothing; past the edge the distance counts in full.
// The small pull to the centre keeps the fit from sliding along flat ground.
function cost(f, p, sites) {
    let sum = 0;
    for (const s of sites) {
        const at = place(f, p, s.labelLon, s.labelLat);
        const [cx, cy] = centre(s.rect);
        sum += distanceToRect(at, s.rect) ** 2 + 0.01 * ((at[0] - cx) ** 2 + (at[1] - cy) ** 2);
    }
    return sum;
}

function leastSquaresLine(xs, ys) {
    const n = xs.length, mx = xs.reduce((a, b) => a + b) / n, my = ys.reduce((a, b) => a + b) / n;
    let sxy = 0, sxx = 0;
    xs.forEach((x, i) => { sxy += (x - mx) * (ys[i] - my); sxx += (x - mx) ** 2; });
    const a = sxy / sxx;
    return [a, my - a * mx];
}

function nelderMead(fn, start, step, iterations = 4000) {
    let simplex = [start, ...start.map((_, i) => start.map((v, j) => (i === j ? v + step[j] : v)))]
        .map(p => ({p, v: fn(p)}));
    const combine = (a, b, t) => a.map((v, i) => v + t * (b[i] - v));
    for (let it = 0; it < iterations; ++it) {
        simplex.sort((a, b) => a.v - b.v);
        const worst = simplex[simplex.length - 1];
        const mid = simplex.slice(0, -1).reduce((acc, s) => acc.map((v, i) => v + s.p[i] / (simplex.length - 1)),
                                               start.map(() => 0));
        const reflected = combine(mid, worst.p, -1), rv = fn(reflected);
        if (rv < simplex[0].v) {
            const expanded = combine(mid, worst.p, -2), ev = fn(expanded);
            simplex[simplex.length - 1] = ev < rv ? {p: expanded, v: ev} : {p: reflected, v: rv};
        } else if (rv < simplex[simplex.length - 2].v) {
            simplex[simplex.length - 1] = {p: reflected, v: rv};
        } else {
            const contracted = combine(mid, worst.p, 0.5), cv = fn(contracted);
            if (cv < worst.v) simplex[simplex.length - 1] = {p: contracted, v: cv};
            else simplex = simplex.map(s => (s === simplex[0] ? s : {p: combine(simplex[0].p, s.p, 0.5), v: fn(combine(simplex[0].p, s.p, 0.5))}));
        }
    }
    simplex.sort((a, b) => a.v - b.v);
    return simplex[0];
}

function fit(sites) {
    let best;
    for (const [name, f] of Object.entries(latitudeScales)) {
        const cxs = sites.map(s => centre(s.rect)[0]), cys = sites.map(s => centre(s.rect)[1]);
        const [kx, tx] = leastSquaresLine(sites.map(s => s.labelLon), cxs);
        const [ky, ty] = leastSquaresLine(sites.map(s => f(s.labelLat)), cys);
        const start = [kx, tx, -ky, ty];
        let result = nelderMead(p => cost(f, p, sites), start, [0.1, 10, 0.1, 10]);
        result = nelderMead(p => cost(f, p, sites), result.p, [0.02, 2, 0.02, 2]);
        console.log(`${name.padEnd(16)} cost ${result.v.toFixed(1)}  p ${result.p.map(v => v.toFixed(3)).join(' ')}`);
        if (!best || result.v < best.v) best = {name, f, ...result};
    }
    return best;
}

// --- drawing -----------------------------------------------------------------------------------
function svgFor(fitted, sites) {
    const [kx, tx, ky, ty] = fitted.p;
    const f = fitted.f;
    // d3 projects through a raw function in radians and scales uniformly; the aspect goes into raw.
    const aspect = ky / kx;
    const raw = (lambda, phi) => [lambda, aspect * rad(f(deg(phi)))];
    const paths = [];
    const worldWidth = 360 * kx;
    const land = feature(require(`world-atlas/${landSet}.json`), require(`world-atlas/${landSet}.json`).objects.land);
    const graticule = geoGraticule10();
    for (const shift of [-worldWidth, 0, worldWidth]) {
        const projection = geoProjection(raw).scale(deg(kx)).translate([tx + shift, ty]).precision(0.2);
        const path = geoPath(projection);
        paths.push({grid: path(graticule), land: path(land)});
    }
    const dots = sites.map(s => place(f, fitted.p, s.lon, s.lat));
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${Width}" height="${Height}" viewBox="0 0 ${Width} ${Height}">
<rect width="${Width}" height="${Height}" fill="#1F4E9C"/>
${paths.map(p => `<path d="${p.grid}" fill="none" stroke="#5D86C8" stroke-width="0.6"/>`).join('\n')}
${paths.map(p => `<path d="${p.land}" fill="#FFFFFF" stroke="#9FB3D1" stroke-width="0.5"/>`).join('\n')}
${dots.map(([x, y]) => `<circle cx="${x.toFixed(2)}" cy="${y.toFixed(2)}" r="3" fill="#FFD000" stroke="#202020" stroke-width="1"/>`).join('\n')}
<rect x="0.5" y="0.5" width="${Width - 1}" height="${Height - 1}" fill="none" stroke="#10305F"/>
</svg>`;
}

const sites = readSites();
const fitted = fit(sites);
console.log(`chosen: ${fitted.name}`);
console.log('beacon   label centre offset (px)  gap label-to-dot (px)');
for (const s of sites) {
    const forLabel = place(fitted.f, fitted.p, s.labelLon, s.labelLat);
    const dot = place(fitted.f, fitted.p, s.lon, s.lat);
    const [cx, cy] = centre(s.rect);
    const note = s.labelLon !== s.lon ? `  (dot at today's site: gap ${distanceToRect(dot, s.rect).toFixed(1)})` : '';
    console.log(`${s.call.padEnd(8)} ${(forLabel[0] - cx).toFixed(1).padStart(6)} ${(forLabel[1] - cy).toFixed(1).padStart(6)}`
                + `   ${distanceToRect(forLabel, s.rect).toFixed(1).padStart(6)}${note}`);
}
const png = new Resvg(svgFor(fitted, sites), {fitTo: {mode: 'original'}}).render().asPng();
writeFileSync(output, png);
console.log(`wrote ${output}`);

// px = x0 + kx*lon, py = y0 - ky*f(lat), degrees; f is Miller's (or the other fitted) latitude scale.
const [kx, x0, ky, y0] = fitted.p;
const round = v => Number(v.toFixed(6));
const projectionFile = output.replace(/\.png$/, '') + '.json';
writeFileSync(projectionFile, JSON.stringify({
    projection: fitted.name, kx, x0, ky, y0, width: Width, height: Height,
    note: 'px = x0 + kx*lon, py = y0 - ky*f(lat) in degrees; miller f(lat) = 1.25*ln(tan(45deg + 0.4*lat)) in degrees',
    samples: sites.map(s => [s.lon, s.lat, ...place(fitted.f, fitted.p, s.lon, s.lat).map(round)]),
}, null, 2) + '\n');
console.log(`wrote ${projectionFile}`);
