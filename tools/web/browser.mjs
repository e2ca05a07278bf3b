// Debian's Chromium driven by playwright-core, with WebGL2 on SwiftShader (no GPU, no network).
import { createRequire } from 'node:module';
import fs from 'node:fs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

export const chromiumPath = process.env.VOLTLIFT_CHROMIUM || '/usr/bin/chromium';

const flags = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--autoplay-policy=user-gesture-required'];

function chromiumThere() {
  if (!fs.existsSync(chromiumPath)) throw new Error(`no Chromium at ${chromiumPath} (run ./tools/web.sh)`);
}

export async function launch() {
  chromiumThere();
  return chromium.launch({ executablePath: chromiumPath, headless: true, args: flags });
}

// A browser with a profile kept in `dir`, as a player's is: unlike the fresh contexts of
// launch() (incognito), it may install the page as an app. `options` are a context's (phone).
export async function launchProfile(dir, options) {
  chromiumThere();
  return chromium.launchPersistentContext(dir, { ...options, executablePath: chromiumPath, headless: true, args: flags });
}

// A phone held upright: 390 x 844 CSS pixels, touch, a phone's browser. One device pixel per
// CSS pixel, because SwiftShader draws every pixel on the CPU; sharper screens are checked
// with `deviceScaleFactor` set where it matters.
export const phone = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 1,
  isMobile: true,
  hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/126.0.0.0 Mobile Safari/537.36',
};
