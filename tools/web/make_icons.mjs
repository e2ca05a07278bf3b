// Draws the page's PNG icons from app/web/favicon.svg's design with Chromium, into app/web/icons:
//  - icon-192.png, icon-512.png: the rounded tile as the favicon shows it, on transparency;
//  - maskable-512.png: the tile's colour to every edge and the battery inside the middle 80%
//    circle, since a launcher may cut any shape out of it;
//  - apple-touch-icon.png (180): full-bleed and opaque, the phone rounds its corners itself.
// The PNGs are committed; run this after changing the favicon.
//
//   node tools/web/make_icons.mjs
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from './browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const svg = fs.readFileSync(path.join(root, 'app/web/favicon.svg'), 'utf8');
const out = path.join(root, 'app/web/icons');
fs.mkdirSync(out, { recursive: true });

const tile = svg.match(/<rect width="32" height="32"[^>]*fill="(#[0-9a-f]+)"\/>/i);
if (!tile) throw new Error('favicon.svg no longer starts with its 32 x 32 tile');
const inner = svg.replace(/^<svg[^>]*>/, '').replace(/<\/svg>\s*$/, '').replace(tile[0], '');
// The battery is 16 x 23 units about (16, 16.5): scaled by 0.75 it fits the 12.8-unit circle.
const fullBleed = (scale) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">` +
  `<rect width="32" height="32" fill="${tile[1]}"/>` +
  `<g transform="translate(16 16) scale(${scale}) translate(-16 -16.5)">${inner}</g></svg>`;

const icons = [
  ['icon-192.png', 192, svg, true],
  ['icon-512.png', 512, svg, true],
  ['maskable-512.png', 512, fullBleed(0.75), false],
  ['apple-touch-icon.png', 180, fullBleed(0.85), false],
];

const browser = await launch();
try {
  const page = await browser.newPage();
  for (const [name, size, source, transparent] of icons) {
    await page.setViewportSize({ width: size, height: size });
    const url = `data:image/svg+xml;base64,${Buffer.from(source).toString('base64')}`;
    await page.setContent(`<html><body style="margin:0;background:transparent">` +
      `<img src="${url}" width="${size}" height="${size}" style="display:block"></body></html>`);
    await page.waitForFunction(() => document.images[0].complete);
    await page.screenshot({ path: path.join(out, name), omitBackground: transparent });
    console.log(`${name} (${size} x ${size})`);
  }
} finally {
  await browser.close();
}
