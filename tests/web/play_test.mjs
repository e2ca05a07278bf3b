// The browser build played in Chromium as on a phone: portrait viewport, touch, a phone's
// browser, with a profile of its own as a player's browser has. A first launch from empty
// storage: the page loads without a console error (a missing icon counts), a touch on Accept
// passes the policy, the loading bar fills, one tap (quick or held) or one click on the sound
// switch switches it exactly once, a swipe starts the run and a drag moves the chain (a second
// finger resting on the screen does not take it over), the level finishes and pays, a drag in
// the idle scene works the joystick, and a reload keeps the coins. The page is then installable
// (Chromium finds nothing missing in its manifest, icons and service worker), its service
// worker is active, and with the network cut and the server gone a reload plays a level to its
// finish. In fresh browsers: the page's own loading bar fills on a slow connection, a browser
// without WebGL2 says so on the page, a phone turned sideways is asked to turn back, and the
// canvas fits a sharp phone screen, its turns and a desktop window. A page that settled on a low
// quality tier starts there after a reload.
//
// The game is read back through the page's hooks (tools/web/game_page.mjs). What reaches the
// screen is judged from the browser's screenshots of the canvas at each key moment: a picture,
// not a black or one-coloured frame, with the colours that moment shows where it shows them
// (sky above and track below mid-run), different from the moment before; the policy screen,
// the loading screen and the consent form cover the whole canvas on phones of several sizes.
// The screenshots are kept in the artifacts folder (first argument, default build/web/artifacts)
// for whoever changes the page to look at.
//
//   node tests/web/play_test.mjs [ARTIFACTS]      (after ./tools/web.sh)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../tools/web/serve.mjs';
import { launch, launchProfile, phone } from '../../tools/web/browser.mjs';
import { state, poll, buttonAt, tapButton, openGame, Finger } from '../../tools/web/game_page.mjs';
import { decodePng, crop, changedShare, problems, edgeStrips, colourAt, colourDistance, rgb } from './pixels.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build/web/web');
const artifacts = path.resolve(process.argv[2] || path.join(root, 'build/web/artifacts'));
fs.mkdirSync(artifacts, { recursive: true });
const debug = !!process.env.VOLTLIFT_TEST_DEBUG;

let step = 'start';
// How long each step took, printed at the end (the machine's speed varies; nothing is asserted).
let stepStart = Date.now();
const stepTimes = [];
function begin(name) {
  stepTimes.push(`${step} ${((Date.now() - stepStart) / 1000).toFixed(1)} s`);
  step = name;
  stepStart = Date.now();
}
function fail(message) {
  throw new Error(`${step}: ${message}`);
}

async function waitFor(page, what, test, seconds) {
  const s = await poll(page, test, seconds);
  if (!s) fail(`${what} did not happen within ${seconds} s (last state ${JSON.stringify(await state(page))})`);
  return s;
}

async function waitForButton(page, name, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const at = await buttonAt(page, name);
    if (at) return at;
    await page.waitForTimeout(100);
  }
  fail(`the button ${name} was not shown within ${seconds} s`);
}

async function tap(page, name, seconds = 10) {
  if (!(await tapButton(page, name, seconds))) fail(`the button ${name} was not shown within ${seconds} s`);
}

// What each key moment shows: [colour, top, bottom, least share] (rows as fractions of the
// canvas from the top; the banner advert takes the bottom 7%).
const looks = {
  policy: [['go', 0.5, 0.85, 0.03]],
  consent: [['paper', 0.25, 0.75, 0.3]],
  loading: [['gold', 0, 0.3, 0.01]],
  start: [['track', 0.5, 0.9, 0.5]],
  run: [['sky', 0, 0.25, 0.35], ['track', 0.5, 0.9, 0.5]],
  // The band under the title: the rocket's nose and the trees take a varying part of the half.
  finale: [['sky', 0.1, 0.3, 0.5]],
  complete: [['gold', 0.1, 0.5, 0.005]],
  idle: [['ground', 0.3, 0.75, 0.4]],  // the upright board's grass, framed whole with its fence
};

// The canvas as the screen shows it, from a screenshot of the page (in device pixels).
async function canvasFrame(page, png) {
  const box = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    const r = devicePixelRatio;
    return { left: b.left, top: b.top, ratio: r, x: b.left * r, y: b.top * r, w: b.width * r, h: b.height * r };
  });
  const frame = crop(decodePng(png), box);
  // A point of the page (CSS pixels) in the frame's pixels.
  frame.pixelOf = (p) => ({ x: (p.x - box.left) * box.ratio, y: (p.y - box.top) * box.ratio });
  return frame;
}

// Waits for two of the page's animation frames, so the game has drawn one since.
const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Keeps a screenshot under `name` and judges the canvas in it by `look` (see looks); `covers`
// also asks for no strips at its top and bottom edges. The frame, decoded.
async function judgedShot(page, name, look = [], { covers = false } = {}) {
  const png = await page.screenshot({ path: path.join(artifacts, `${name}.png`) });
  const frame = await canvasFrame(page, png);
  const wrong = [...problems(frame, look), ...(covers ? edgeStrips(frame) : [])];
  if (wrong.length) fail(`the picture ${name}.png is wrong: ${wrong.join('; ')}`);
  return frame;
}

// The key moments in order: each must look different from the one before (a frozen canvas
// does not).
let lastMoment = null;
async function shot(page, name, look = [], options = {}) {
  const frame = await judgedShot(page, name, look, options);
  // The idle scene's camera holds still, so a moment there may differ only around the finger.
  if (lastMoment && changedShare(lastMoment.frame, frame) < 0.005)
    fail(`the picture ${name}.png is the same as ${lastMoment.name}.png`);
  lastMoment = { name, frame };
  return frame;
}

// The screen shown now covers the canvas, as it does on the phone, on other phones' screens and
// on a 540 x 960 window too; the page is left at the phone's size.
async function coversOtherScreens(page, name, look) {
  for (const size of [{ width: 360, height: 800 }, { width: 412, height: 915 }, { width: 540, height: 960 }]) {
    await page.setViewportSize(size);
    await checkGeometry(page, size, `a ${size.width} x ${size.height} screen`);
    await nextFrame(page);
    await judgedShot(page, `${name}-${size.width}x${size.height}`, look, { covers: true });
  }
  await page.setViewportSize(phone.viewport);
  await checkGeometry(page, phone.viewport, 'the phone');
  await nextFrame(page);
}

// The canvas: the whole screen on a phone held upright, a centred portrait frame on a wide
// screen, drawn at the device's pixels up to two per CSS pixel and a million in all (CSS
// stretches the rest); the page itself never scrolls.
async function checkGeometry(page, viewport, what) {
  // A resize reaches the game with the page's next events; a slow machine may take a moment.
  const end = Date.now() + 10000;
  for (;;) {
    try {
      return await geometryHolds(page, viewport, what);
    } catch (e) {
      if (Date.now() > end) throw e;
      await page.waitForTimeout(250);
    }
  }
}

async function geometryHolds(page, viewport, what) {
  const g = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const b = c.getBoundingClientRect();
    return { w: c.width, h: c.height, left: b.left, top: b.top, cssW: b.width, cssH: b.height,
      ratio: devicePixelRatio, scrollable: document.scrollingElement.scrollHeight > innerHeight };
  });
  const text = JSON.stringify(g);
  if (g.cssH !== viewport.height || g.top !== 0) fail(`on ${what} the canvas is not the screen's height: ${text}`);
  if (viewport.width < viewport.height) {
    if (g.cssW !== viewport.width || g.left !== 0) fail(`on ${what} the canvas does not fill the screen: ${text}`);
  } else {
    if (Math.abs(g.cssW - viewport.height * 9 / 16) > 1) fail(`on ${what} the frame is not portrait: ${text}`);
    if (Math.abs(g.left - (viewport.width - g.cssW) / 2) > 1) fail(`on ${what} the frame is not centred: ${text}`);
  }
  const drawn = Math.min(g.ratio, 2, Math.sqrt(1e6 / (g.cssW * g.cssH)));
  if (g.w !== Math.round(g.cssW * drawn) || g.h !== Math.round(g.cssH * drawn))
    fail(`on ${what} the canvas does not draw at the device's pixels (capped): ${text}`);
  if (g.scrollable) fail(`on ${what} the page scrolls`);
}

// The battery offer may cover the start screen: it is declined.
async function skipOffer(page) {
  const skip = await buttonAt(page, 'BatteryUpgradeSkipBtn');
  if (skip) {
    await page.touchscreen.tap(skip.x, skip.y);
    await page.waitForTimeout(800);
  }
}

// A swipe on the start screen starts the run; the state once the chain moves.
async function startRun(page, finger, mid) {
  const before = await state(page);
  await finger.down(mid.x, mid.y);
  await finger.move(mid.x + 60, mid.y, 10, 16);
  await finger.up();
  return waitFor(page, 'the run', (s) => s.chain > 0 && s.time > before.time, 5);
}

// From the end of the track to the scene after the level: the finale's offers are declined; the
// plain payout is claimed; the rocket unlock screen that follows is passed with its Continue
// (or, once the picture is full, its Next). The coins land while the level-complete screen is
// still up or as it gives way to the unlock screen, so the level is over only when both have
// happened and the game scene has been left. `complete` names the level-complete screenshot.
async function finishLevel(page, startCoins, complete) {
  const end = Date.now() + 90000;
  let paid = null, left = false, claimShown = false;
  while (Date.now() < end && !(paid && left)) {
    for (const name of ['ExtraBatteryDeclineBtn', 'ClaimBtn', 'UnlockSkipBtn', 'UnlockNextBtn']) {
      const at = await buttonAt(page, name);
      if (!at) continue;
      if (debug) console.log(`tap ${name}`);
      if (name === 'ClaimBtn' && !claimShown) {
        claimShown = true;
        if (complete) await shot(page, complete, looks.complete);
      }
      await page.touchscreen.tap(at.x, at.y);
      await page.waitForTimeout(700);
    }
    const s = await state(page);
    if (debug) console.log(JSON.stringify(s));
    if (s.coins > startCoins && !paid) paid = s;
    left = s.scene !== 2;
    if (!(paid && left)) await page.waitForTimeout(200);
  }
  if (!paid) fail(`the level paid nothing (coins stayed ${startCoins})`);
  if (!left) fail(`the game scene was never left after the payout (last state ${JSON.stringify(await state(page))})`);
  return (await state(page)).coins;
}

// Whether the page's own screen `id` shows, covering the canvas's frame, and its text.
async function pageScreen(page, id) {
  return page.evaluate((name) => {
    const e = document.getElementById(name);
    const b = e.getBoundingClientRect();
    const c = document.getElementById('canvas').getBoundingClientRect();
    const shown = getComputedStyle(e).display !== 'none' && !e.hidden && b.width > 0;
    return { shown, covers: shown && b.left <= c.left && b.right >= c.right && b.top <= c.top && b.bottom >= c.bottom,
      text: e.innerText.replace(/\s+/g, ' ').trim() };
  }, id);
}

// A browser without WebGL2, as a stub of getContext makes one: for `all`, the page's own probe
// finds none; otherwise only the game's request is refused, after the page's probe passed.
const noWebGL2 = (all) => {
  const real = HTMLCanvasElement.prototype.getContext;
  let asked = 0;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    if (kind === 'webgl2' && (all || ++asked > 1)) return null;
    return real.call(this, kind, ...rest);
  };
};

// The pictures are judged at the full look: the quality tier is held at the top, where on its
// own a slow machine would step it down.
const pinned = (served) => ({ server: served.server, url: `${served.url}?quality-tier=0` });
let { server, url } = pinned(await serve(site));
// Cuts the network from under the page: the server stops and drops its open connections.
function stopServer() {
  server.close();
  server.closeAllConnections();
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'voltlift-profile-'));
let browser = null, context = null;
const lines = [];
let exitCode = 0;
try {
  context = await launchProfile(profile, phone);
  for (const blank of context.pages()) await blank.close();
  let page = await openGame(context, url, lines);
  const cdp = await context.newCDPSession(page);
  begin('policy');
  await waitFor(page, 'the launch scene', (s) => s.scene === 0, 20);
  await waitForButton(page, 'AcceptButton', 20);
  await shot(page, '1-policy', looks.policy, { covers: true });
  for (const screen of ['loading', 'message', 'turn'])
    if ((await pageScreen(page, screen)).shown) fail(`the page's own screen "${screen}" shows over the game`);
  await checkGeometry(page, phone.viewport, 'the phone');
  await coversOtherScreens(page, '1-policy', looks.policy);
  await tap(page, 'AcceptButton');

  begin('loading');
  const loading = await waitFor(page, 'the loading bar', (s) => s.scene === 1 && s.loading > 0.2 && s.loading < 0.9, 15);
  await shot(page, '2-loading', looks.loading, { covers: true });
  let filled = loading.loading;
  const entered = await waitFor(page, 'the game scene', (s) => {
    if (s.scene === 1) filled = Math.max(filled, s.loading);
    return s.scene === 2;
  }, 30);
  if (filled < 0.85) fail(`the loading bar reached only ${filled} before the game came in`);
  const startCoins = entered.coins;

  begin('settings');
  await page.waitForTimeout(800);
  await tap(page, 'SettingsBtn');
  await waitForButton(page, 'SoundToggle', 10);
  await page.waitForTimeout(500);
  const soundBefore = (await state(page)).sound;
  // Each press switches the sound once: the setting changes, and is still changed a second
  // later (a second press would have switched it back by then); the switch on the screen
  // changes with it (its face beside the caption). A finger's tap as the test tools send it
  // (down and up at once), a finger held a moment, a click and a held mouse button.
  const finger = new Finger(cdp);
  const toggle = await buttonAt(page, 'SoundToggle');
  const switchFace = async (name) => {
    const frame = await judgedShot(page, name);
    const at = frame.pixelOf({ x: toggle.x - 40, y: toggle.y });
    return colourAt(frame, at.x, at.y, 4);
  };
  const presses = [
    ['tap', () => page.touchscreen.tap(toggle.x, toggle.y)],
    ['held tap', async () => {
      await finger.down(toggle.x, toggle.y);
      await page.waitForTimeout(250);
      await finger.up();
    }],
    ['click', () => page.mouse.click(toggle.x, toggle.y)],
    ['held click', () => page.mouse.click(toggle.x, toggle.y, { delay: 250 })],
  ];
  const faces = [await switchFace('3a-sound-before')];
  let sound = soundBefore;
  for (const [i, [how, press]] of presses.entries()) {
    await press();
    sound = !sound;
    await waitFor(page, `the sound switch (${how})`, (s) => s.sound === sound, 5);
    await page.waitForTimeout(1000);
    if ((await state(page)).sound !== sound) fail(`one ${how} switched the sound more than once`);
    const face = await switchFace(`3${'bcde'[i]}-sound-${how.replace(' ', '-')}`);
    const [last, before] = [faces[faces.length - 1], faces[faces.length - 2]];
    if (colourDistance(face, last) < 40)
      fail(`the sound switch looks the same after the ${how} switched it (${rgb(last)}, then ${rgb(face)})`);
    if (before && colourDistance(face, before) > 20)
      fail(`the sound switch does not look as it did two presses ago after the ${how} (${rgb(before)}, now ${rgb(face)})`);
    faces.push(face);
  }
  await tap(page, 'SettingCloseBtn');
  await page.waitForTimeout(600);

  begin('start screen');
  const mid = { x: phone.viewport.width / 2, y: phone.viewport.height * 0.72 };
  await skipOffer(page);
  await shot(page, '4-start', looks.start);

  begin('run');
  const running = await startRun(page, finger, mid);
  await page.waitForTimeout(700);
  const x0 = (await state(page)).headX;
  // A second finger resting on the screen must not take the drag over.
  await finger.down(mid.x, mid.y);
  finger.others = [{ x: 40, y: 300, id: 2 }];
  await finger.down(mid.x, mid.y);
  await finger.move(mid.x - 108, mid.y, 12);
  await page.waitForTimeout(300);
  const x1 = (await state(page)).headX;
  await shot(page, '5-drag-left', looks.run);
  await finger.move(mid.x + 108, mid.y, 24);
  await page.waitForTimeout(300);
  const x2 = (await state(page)).headX;
  await finger.up();
  await shot(page, '6-drag-right', looks.run);
  if (!(x1 < x0 - 0.3)) fail(`dragging left did not move the chain left (x ${x0} -> ${x1})`);
  if (!(x2 > x1 + 0.3)) fail(`dragging right did not move the chain right (x ${x1} -> ${x2})`);
  console.log(`chain ${running.chain} batteries, head x ${x0.toFixed(2)} -> ${x1.toFixed(2)} -> ${x2.toFixed(2)}`);

  begin('finish');
  await waitFor(page, 'the end of the track', (s) => s.reachEnd, 120);
  await shot(page, '7-finish', looks.finale);
  const paidCoins = await finishLevel(page, startCoins, '8-level-complete');
  console.log(`level paid: coins ${startCoins} -> ${paidCoins}`);

  begin('idle scene');
  // The idle visit after the level: a finger drag works the joystick and walks the character.
  await waitFor(page, 'the idle scene', (s) => s.scene === 4, 30);
  await page.waitForTimeout(1500);
  await shot(page, '9-paid', looks.idle);
  const standing = await state(page);
  await finger.down(mid.x, mid.y - 100);
  await finger.move(mid.x + 70, mid.y - 100, 6);
  await page.waitForTimeout(2500);
  await shot(page, '9b-joystick', looks.idle);
  await finger.up();
  const walked = await state(page);
  const distance = Math.hypot(walked.walkerX - standing.walkerX, walked.walkerZ - standing.walkerZ);
  if (!(distance > 0.5)) fail(`the joystick did not walk the character (moved ${distance.toFixed(2)})`);
  if (!(walked.walkerX > standing.walkerX)) fail(`a drag to the right walked ${JSON.stringify([standing, walked])}`);
  console.log(`joystick: the character walked ${distance.toFixed(2)} units`);

  begin('reload');
  // The coins as they stand now: the idle visit may have spent some (a walk onto an item buys
  // it, the coins counting down into it for a while), so they are read once they hold still.
  let coins = (await state(page)).coins;
  for (let still = 0, end = Date.now() + 20000; still < 4 && Date.now() < end;) {
    await page.waitForTimeout(500);
    const now = (await state(page)).coins;
    still = now === coins ? still + 1 : 0;
    coins = now;
  }
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
  const back = await waitFor(page, 'the game after the reload', (s) => s.scene >= 0, 20);
  await page.waitForTimeout(1000);
  const kept = (await state(page)).coins;
  await shot(page, '10-reloaded');
  if (kept !== coins) fail(`the reload lost coins: ${coins} before, ${kept} after (scene ${back.scene})`);
  if (await buttonAt(page, 'AcceptButton')) fail('the policy was asked again after the reload');
  console.log(`after the reload: coins ${kept}`);

  begin('installable');
  // The page as a phone would add it to the home screen: the worker that keeps it offline is
  // running and controls the page, and Chromium finds nothing missing for installing it.
  const worker = await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    return { state: registration.active && registration.active.state,
      controlled: !!navigator.serviceWorker.controller, caches: await caches.keys() };
  });
  if (worker.state !== 'activated' || !worker.controlled)
    fail(`the service worker is not active and in control: ${JSON.stringify(worker)}`);
  const version = await page.evaluate(() => document.querySelector('meta[name=voltlift-build]').content);
  if (worker.caches.join() !== `voltlift-${version}`)
    fail(`the page's cache is not this build's alone: ${worker.caches.join(', ')} (build ${version})`);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  if (installabilityErrors.length)
    fail(`Chromium cannot install the page: ${JSON.stringify(installabilityErrors)}`);
  const manifest = await cdp.send('Page.getAppManifest');
  if (manifest.errors && manifest.errors.length) fail(`the manifest has errors: ${JSON.stringify(manifest.errors)}`);
  console.log(`installable; service worker active, cache voltlift-${version}`);

  begin('offline');
  // No network and no server: the page comes from the worker's cache, and a level plays through.
  await context.setOffline(true);
  stopServer();
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
  const offline = await waitFor(page, 'the game scene, offline', (s) => s.scene === 2 && !s.policy, 60);
  await page.waitForTimeout(800);
  await skipOffer(page);
  await startRun(page, finger, mid);
  await page.waitForTimeout(1500);
  await shot(page, '13-offline-run', looks.run);
  await waitFor(page, 'the end of the track, offline', (s) => s.reachEnd, 150);
  const offlineCoins = await finishLevel(page, offline.coins, null);
  await shot(page, '14-offline-paid');
  console.log(`offline: level ${offline.level} played, coins ${offline.coins} -> ${offlineCoins}`);
  await context.close();
  context = null;
  ({ server, url } = pinned(await serve(site)));
  browser = await launch();

  begin('page loading bar');
  // On a slow connection the page's own bar shows and fills while the game downloads, then
  // gives way to the game.
  {
    const slow = await browser.newContext(phone);
    const p = await slow.newPage();
    p.on('pageerror', (e) => lines.push({ type: 'error', text: `page error: ${e.message}` }));
    p.on('console', (m) => lines.push({ type: m.type(), text: m.text() }));
    const network = await slow.newCDPSession(p);
    await network.send('Network.enable');
    await network.send('Network.emulateNetworkConditions',
      { offline: false, latency: 40, downloadThroughput: 400 * 1024, uploadThroughput: 100 * 1024 });
    await p.addInitScript(() => {
      window.voltliftBar = [];
      new MutationObserver(() => {
        const bar = document.getElementById('bar');
        if (bar) window.voltliftBar.push(Number(bar.getAttribute('aria-valuenow')));
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-valuenow'] });
    });
    await p.goto(url);
    await p.waitForFunction(() => { const v = window.voltliftBar; return v.length && v[v.length - 1] >= 30; }, null, { timeout: 30000 });
    const bar = await pageScreen(p, 'loading');
    if (!bar.covers) fail(`the page's loading screen does not cover the canvas: ${JSON.stringify(bar)}`);
    if (!/Loading… \d+%/.test(bar.text)) fail(`the loading screen says "${bar.text}"`);
    await judgedShot(p, '0-page-loading', [['gold', 0.2, 0.5, 0.005], ['go', 0.4, 0.7, 0.002]], { covers: true });
    await network.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await p.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
    const seen = await p.evaluate(() => window.voltliftBar);
    if (seen.some((v, i) => i > 0 && v < seen[i - 1])) fail(`the loading bar went back: ${seen.join(' ')}`);
    if (seen[seen.length - 1] !== 100) fail(`the loading bar stopped at ${seen[seen.length - 1]}%`);
    if ((await pageScreen(p, 'loading')).shown) fail('the page\'s loading screen still shows once the game runs');
    console.log(`page loading bar: ${seen.length} steps to 100%`);
    await slow.close();
  }

  begin('no WebGL2');
  // Without WebGL2 the page says so, on the page; when its own probe finds none, the game is
  // not even downloaded.
  for (const all of [true, false]) {
    const bare = await browser.newContext(phone);
    await bare.addInitScript(noWebGL2, all);
    const p = await bare.newPage();
    const said = [], fetched = [];
    p.on('console', (m) => said.push({ type: m.type(), text: m.text() }));
    p.on('pageerror', (e) => said.push({ type: 'error', text: `page error: ${e.message}` }));
    p.on('request', (r) => fetched.push(new URL(r.url()).pathname));
    await p.goto(url);
    await p.waitForFunction(() => !document.getElementById('message').hidden, null, { timeout: 30000 });
    const message = await pageScreen(p, 'message');
    if (!message.covers || !/WebGL2/.test(message.text)) fail(`the page without WebGL2 shows ${JSON.stringify(message)}`);
    const name = all ? '15-no-webgl2' : '15b-no-webgl2-in-game';
    await judgedShot(p, name, [['gold', 0.3, 0.6, 0.002]], { covers: true });
    if (all && fetched.some((f) => f.endsWith('voltlift.wasm'))) fail('the game was downloaded though it cannot be drawn');
    const wrong = said.filter((l) => l.type === 'error' && !/WebGL2|WebGL context/i.test(l.text));
    if (wrong.length) fail(`other errors without WebGL2: ${wrong.map((l) => l.text).join(' | ')}`);
    await bare.close();
  }

  begin('tier memory');
  // A phone too slow for the top tier steps down and settles; the page keeps that tier, and the
  // next visit starts there instead of stuttering down again. A tier held by the address is
  // neither read nor kept.
  {
    const base = url.split('?')[0];
    const kept = () => Object.entries(localStorage).filter(([k]) => k.startsWith('voltlift.quality-tier.'));
    const slow = await browser.newContext(phone);
    const p = await openGame(slow, `${base}?scene=4`, lines);
    await waitFor(p, 'the idle scene', (s) => s.scene === 4, 30);
    const cdp = await slow.newCDPSession(p);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 20 });
    let stored = [];
    for (const end = Date.now() + 60000; Date.now() < end; await p.waitForTimeout(500)) {
      stored = await p.evaluate(kept);
      if (stored.length && Number(stored[0][1]) >= 1) break;
    }
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    if (stored.length !== 1 || !(Number(stored[0][1]) >= 1))
      fail(`a page slowed 20x kept ${JSON.stringify(stored)}, not a low tier`);
    const tier = Number(stored[0][1]);
    const from = lines.length;
    await p.reload();
    await p.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
    if (!lines.slice(from).some((l) => l.text.includes(`Starting at tier ${tier} `)))
      fail(`the reload did not start at the kept tier ${tier}`);
    // What reaches the screen: the buffer of that tier (the lowest two draw a fraction of the
    // canvas's CSS pixels).
    const scale = { 1: 1, 2: 1, 3: 0.7, 4: 0.5 }[tier];
    const width = await p.evaluate(() => document.getElementById('canvas').width);
    if (width !== Math.round(phone.viewport.width * scale))
      fail(`after the reload the canvas is ${width} pixels wide, not tier ${tier}'s`);
    // Held by the address: the kept tier is not read, and stays as it was.
    const heldFrom = lines.length;
    await p.goto(`${base}?scene=4&quality-tier=0`);
    await p.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
    await waitFor(p, 'the idle scene at tier 0', (s) => s.scene === 4, 30);
    await p.waitForTimeout(6000);
    if (lines.slice(heldFrom).some((l) => l.text.includes('Starting at tier')))
      fail('a tier held by the address read the kept one');
    if (JSON.stringify(await p.evaluate(kept)) !== JSON.stringify(stored))
      fail(`a tier held by the address changed the kept one: ${JSON.stringify(await p.evaluate(kept))}`);
    await slow.close();
  }

  begin('screens');
  // A sharp phone screen, turned to landscape and back, and a wide desktop window.
  {
    const sharp = await browser.newContext({ ...phone, deviceScaleFactor: 3 });
    const p = await openGame(sharp, url, lines);
    await waitFor(p, 'the game on a sharp screen', (s) => s.scene >= 0 && s.time > 0, 30);
    await checkGeometry(p, phone.viewport, 'a phone at 3 pixels per point');
    await p.setViewportSize({ width: 844, height: 390 });
    await p.waitForTimeout(800);
    await checkGeometry(p, { width: 844, height: 390 }, 'the phone turned sideways');
    // ... where the page asks for it to be turned back, over the whole screen, and the game
    // waits meanwhile.
    const turned = await pageScreen(p, 'turn');
    if (!turned.covers || !/Turn your phone upright/.test(turned.text)) fail(`the phone on its side shows ${JSON.stringify(turned)}`);
    await p.screenshot({ path: path.join(artifacts, '16-turned.png') });
    const t0 = (await state(p)).time;
    await p.waitForTimeout(1000);
    const t1 = (await state(p)).time;
    if (t1 !== t0) fail(`the game ran on behind the "turn your phone" message (time ${t0} -> ${t1})`);
    await p.setViewportSize(phone.viewport);
    await p.waitForTimeout(800);
    await checkGeometry(p, phone.viewport, 'the phone turned back');
    if ((await pageScreen(p, 'turn')).shown) fail('the phone turned back still asks to be turned');
    await waitFor(p, 'the game going on once the phone is upright', (s) => s.time > t1, 10);
    await sharp.close();
    const desk = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const d = await openGame(desk, url, lines);
    await waitFor(d, 'the game on a desktop', (s) => s.scene >= 0 && s.time > 0, 30);
    await checkGeometry(d, { width: 1280, height: 720 }, 'a desktop window');
    if ((await pageScreen(d, 'turn')).shown) fail('a wide desktop window asks to be turned');
    // A fresh page: the policy screen, covering the portrait frame.
    await waitForButton(d, 'AcceptButton', 20);
    await nextFrame(d);
    await judgedShot(d, '11-desktop', looks.policy, { covers: true });
    await desk.close();
    // The consent form a player in the EEA answers after the policy covers the canvas too.
    const eea = await browser.newContext(phone);
    const c = await openGame(eea, `${url}&consent=eea`, lines);
    await tap(c, 'AcceptButton', 20);
    await waitForButton(c, 'ConsentAcceptButton', 30);
    await nextFrame(c);
    await judgedShot(c, '12-consent', looks.consent, { covers: true });
    await coversOtherScreens(c, '12-consent', looks.consent);
    await eea.close();
  }

  begin('end');
  console.log(`steps: ${stepTimes.join(', ')}`);
} catch (e) {
  console.error(`FAIL ${e.message}`);
  exitCode = 1;
} finally {
  if (context) await context.close();
  if (browser) await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
const errors = lines.filter((l) => l.type === 'error');
for (const e of errors) console.error(`FAIL console: ${e.text}`);
if (errors.length) exitCode = 1;
console.log(exitCode === 0 ? `browser test passed (screenshots in ${artifacts})` : 'browser test FAILED');
process.exit(exitCode);
