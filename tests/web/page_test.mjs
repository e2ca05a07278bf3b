// What the page does around the game, in Chromium as on a phone:
//  - sound starts with the first touch, not before (as browsers require);
//  - a hidden tab loses focus and pauses: game time stops, the game is saved, sound stops; the
//    tab shown again resumes (once the app-open advert a return may bring has closed);
//  - a lost drawing context: the game runs on and draws a picture again once the browser gives
//    it back;
//  - storage that refuses every write gives one warning and the game plays on;
//  - the consent answer outlives a reload (the data folder is kept in IndexedDB);
//  - options the page does not understand give a warning, and the game starts with its defaults;
//  - sound plays through an audio worklet, and reaches the speakers;
//  - the server sends validators and answers a copy the browser holds with "304 Not Modified";
//  - a new build served replaces the one the service worker keeps at the page's next start,
//    and its old cache is deleted;
//  - a bot's campaign in the page (?headless&seed=..) writes the same event log as the native
//    headless run of the same options, when the native program is given as the first argument.
//
//   node tests/web/page_test.mjs [path/to/native/voltlift]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { serve } from '../../tools/web/serve.mjs';
import { launch, phone } from '../../tools/web/browser.mjs';
import { state, poll, tapButton, buttonAt, openGame } from '../../tools/web/game_page.mjs';
import { decodePng, problems } from './pixels.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(root, 'build/web/web');
const native = process.argv[2];

let failures = 0;
let current = '';
function check(ok, message) {
  if (!ok) {
    ++failures;
    console.error(`FAIL ${current}: ${message}`);
  }
  return ok;
}

// Makes the page look hidden or shown to itself, as switching tabs or apps on a phone does.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Polls `test` in the page (it may be async) until it holds, through reloads; false if it never
// does within `seconds`.
async function until(page, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await page.evaluate(test).catch(() => false)) return true;
    await page.waitForTimeout(200);
  }
  return false;
}

const audioState = (page) => page.evaluate(() => (Module.voltliftAudio ? Module.voltliftAudio.context.state : 'none'));

// Runs `body(page, lines)` in a fresh phone (empty storage) opened at `query`, then checks that
// the console saw no error but those `expected` matches. `init` runs in the page before the
// game does.
async function inFreshPhone(name, query, body, init, expected = null) {
  current = name;
  const lines = [];
  const context = await browser.newContext(phone);
  try {
    if (init) await context.addInitScript(init);
    const page = await openGame(context, url + query, lines);
    await body(page, lines);
    const errors = lines.filter((l) => l.type === 'error' && !(expected && expected.test(l.text)));
    check(errors.length === 0, `console errors: ${errors.map((l) => l.text).join(' | ')}`);
  } finally {
    await context.close();
  }
}

const { server, url } = await serve(site);
const browser = await launch();
try {
  await inFreshPhone('sound and focus', '', async (page, lines) => {
    check(await poll(page, (s) => s.scene === 0 && s.time > 1, 30), 'the launch scene did not run');
    // Made ahead, so the tap only lets it run, but silent until then.
    check((await audioState(page)) === 'suspended', `sound started before the player touched the page, or no context was made ahead (${await audioState(page)})`);
    check(await tapButton(page, 'AcceptButton', 20), 'no Accept button');
    await page.waitForTimeout(500);
    check((await audioState(page)) === 'running', `sound did not start with the first touch (${await audioState(page)})`);
    // Through the worklet (not the deprecated script processor), and not silence: the
    // launch scene's music, as an analyser hung on the node hears it.
    const heard = await page.evaluate(async () => {
      const end = Date.now() + 5000;
      while (!Module.voltliftAudio.node && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
      const { context, node } = Module.voltliftAudio;
      if (!node) return { kind: 'none' };
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      node.connect(analyser);
      const samples = new Float32Array(analyser.fftSize);
      let loudest = 0;
      while (Date.now() < end && loudest < 0.01) {
        await new Promise((r) => setTimeout(r, 100));
        analyser.getFloatTimeDomainData(samples);
        for (const v of samples) loudest = Math.max(loudest, Math.abs(v));
      }
      node.disconnect(analyser);
      return { kind: node.constructor.name, loudest };
    });
    check(heard.kind === 'AudioWorkletNode', `sound does not play through an audio worklet (${heard.kind})`);
    check(heard.loudest >= 0.01, `the sound is silent (loudest sample ${heard.loudest})`);
    check(await poll(page, (s) => s.scene === 2, 40), 'the game scene did not come');
    await page.waitForTimeout(1000);

    await page.evaluate(() => localStorage.removeItem('voltlift.GameData'));
    await setHidden(page, true);
    const t0 = (await state(page)).time;
    await page.waitForTimeout(1500);
    const t1 = (await state(page)).time;
    check(t1 === t0, `game time ran on in a hidden tab (${t0} -> ${t1})`);
    const saved = await page.evaluate(() => localStorage.getItem('voltlift.GameData'));
    check(saved && saved.startsWith('s:{') && JSON.parse(saved.slice(2)).Coins !== undefined,
      `hiding the tab did not save the game (${saved && saved.slice(0, 60)})`);
    check((await audioState(page)) === 'suspended', `sound went on in a hidden tab (${await audioState(page)})`);
    await setHidden(page, false);
    await page.waitForTimeout(1500);
    if (await buttonAt(page, 'AdCloseButton')) {
      // The return brought the app-open advert (one had loaded before the tab was hidden): game
      // time stands still behind it (but for the frame before it takes the screen), and runs
      // again once its countdown ends and it closes by itself.
      const behind = (await state(page)).time;
      check(behind - t1 < 0.1, `game time ran behind the advert of the return (${t1} -> ${behind})`);
      check(await poll(page, (s) => s.time > behind + 0.5, 8), `game time did not run again after the advert of the return (${behind})`);
    }
    const t2 = (await state(page)).time;
    check(t2 > t1, `the game did not resume when the tab came back (${t1} -> ${t2})`);
    check((await audioState(page)) === 'running', `sound did not resume (${await audioState(page)})`);

    current = 'drawing context lost';
    // The browser takes the GL context away and gives it back: the game runs on and draws again,
    // a picture rather than the flat clear colour a renderer that never rebuilt would leave
    // (what it shows varies: the start screen, or the advert that a return to the tab may
    // bring). The canvas fills the phone's screen, so a screenshot of the page is the canvas.
    await page.evaluate(() => {
      const gl = document.getElementById('canvas').getContext('webgl2');
      Module.loseContext = gl.getExtension('WEBGL_lose_context');
      Module.loseContext.loseContext();
    });
    await page.waitForTimeout(800);
    const lost = (await state(page)).time;
    await page.evaluate(() => Module.loseContext.restoreContext());
    check(await poll(page, (s) => s.time > lost + 0.5, 10), 'the game stopped with the context');
    await page.waitForTimeout(1000);
    check(lines.some((l) => /drawing again/.test(l.text)), 'the renderer did not start again');
    const artifacts = path.join(root, 'build/web/artifacts');
    fs.mkdirSync(artifacts, { recursive: true });
    const shown = path.join(artifacts, 'context-restored.png');
    const wrong = problems(decodePng(await page.screenshot({ path: shown })));
    check(wrong.length === 0, `the picture after the context came back (${shown}) is wrong: ${wrong.join('; ')}`);
  });
  // The quota reached: every write throws, as browsers do.
  const fullStorage = () => {
    Storage.prototype.setItem = function () {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  };
  await inFreshPhone('refused storage', '', async (page, lines) => {
    check(await poll(page, (s) => s.scene === 0 && s.time > 1, 30), 'the launch scene did not run');
    check(await tapButton(page, 'AcceptButton', 20), 'no Accept button');
    check(await poll(page, (s) => s.scene === 2, 40), 'the game did not go on without storage');
    const warnings = lines.filter((l) => /cannot be saved/.test(l.text));
    check(warnings.length === 1, `${warnings.length} warnings about the storage, not one`);
    // What it means for the player is said once, as an error.
    const lost = lines.filter((l) => l.type === 'error' && /The game could not be saved/.test(l.text));
    check(lost.length === 1, `${lost.length} errors about the lost progress, not one`);
  }, fullStorage, /The game could not be saved/);
  // A mangled address still plays: a warning says what was not understood.
  await inFreshPhone('bad options', '?seed=abc&ads=sometimes', async (page, lines) => {
    check(await poll(page, (s) => s.scene === 0 && s.time > 1, 30), 'the game did not start with its defaults');
    check(lines.some((l) => l.type === 'warning' && /options were not understood/.test(l.text)),
      'no warning about the options');
  });
  // The consent answer lives with the device's preferences in the data folder, which the page
  // keeps in IndexedDB: answered once, it is not asked again after a reload.
  await inFreshPhone('consent kept', '?consent=eea', async (page) => {
    check(await tapButton(page, 'AcceptButton', 30), 'no Accept button');
    check(await tapButton(page, 'ConsentAcceptButton', 30), 'the consent form was not shown');
    check(await poll(page, (s) => s.scene === 2, 40), 'the game did not start after the consent');
    await page.evaluate(() => Module.voltliftKeepData());
    await page.waitForTimeout(1000);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
    const asked = await tapButton(page, 'ConsentAcceptButton', 8);
    check(!asked, 'the consent form was shown again after a reload');
    check(await poll(page, (s) => s.scene === 2, 40), 'the game did not start after the reload');
  });
  current = 'validators';
  // Each answer names its copy; the browser's copy named back is "not modified", with no body.
  {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voltlift-site-'));
    fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>one</title>');
    const local = await serve(dir);
    const get = (headers) => fetch(`${local.url}index.html`, { headers: { 'accept-encoding': 'identity', ...headers } });
    const first = await get({});
    const tag = first.headers.get('etag'), modified = first.headers.get('last-modified');
    check(first.status === 200 && tag && modified, `no validators: ${first.status} ${tag} ${modified}`);
    const again = await get({ 'if-none-match': tag });
    check(again.status === 304 && (await again.text()) === '', `a known copy got ${again.status}`);
    check((await get({ 'if-modified-since': modified })).status === 304, 'If-Modified-Since is not answered');
    const gzipped = await get({ 'accept-encoding': 'gzip' });
    check(gzipped.headers.get('etag') !== tag, 'the gzipped copy has the plain copy\'s tag');
    check((await get({ 'if-none-match': `"x", W/${tag}` })).status === 304, 'a tag in a list is not matched');
    fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>two</title>');
    const changed = await get({ 'if-none-match': tag });
    check(changed.status === 200 && changed.headers.get('etag') !== tag, `a changed file got ${changed.status}`);
    local.server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }

  current = 'a new build';
  // The page kept by its service worker, then a new build served in its place: a reload (the
  // page still open) plays the kept build while the new one installs beside it; once the page
  // is closed and opened again it plays the new build, from a cache of its own, the old gone.
  {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voltlift-site-'));
    fs.cpSync(site, dir, { recursive: true });
    const local = await serve(dir);
    const context = await browser.newContext(phone);
    const lines = [];
    const build = (page) => page.evaluate(() => document.querySelector('meta[name=voltlift-build]').content);
    try {
      let page = await openGame(context, local.url, lines);
      const old = await build(page);
      check(await until(page, () => !!navigator.serviceWorker.controller, 20), 'the service worker does not control the page');
      for (const file of ['index.html', 'service-worker.js']) {
        const at = path.join(dir, file);
        fs.writeFileSync(at, fs.readFileSync(at, 'utf8').replaceAll(old, 'newer-build'));
      }
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
      check((await build(page)) === old, 'a new build took over a page that was open');
      if (!check(await until(page, async () => !!(await navigator.serviceWorker.getRegistration()).waiting, 30),
        'the new build was not installed beside the kept one')) throw new Error('no update');
      await page.close();
      // With no page of the old build open, the new worker takes over.
      const workers = () => Promise.all(context.serviceWorkers().map((w) =>
        w.evaluate(() => `${version}:${self.serviceWorker.state}`).catch(() => 'gone')));
      const end = Date.now() + 20000;
      while (Date.now() < end && !(await workers()).includes('newer-build:activated'))
        await new Promise((r) => setTimeout(r, 200));
      page = await openGame(context, local.url, lines);
      check((await build(page)) === 'newer-build', `the page opened again plays the build ${await build(page)}`);
      const kept = await page.evaluate(() => caches.keys());
      check(kept.join() === 'voltlift-newer-build', `the caches after the update: ${kept.join(', ')}`);
      check(await poll(page, (s) => s.scene >= 0 && s.time > 0.5, 20), 'the new build does not run');
      const errors = lines.filter((l) => l.type === 'error');
      check(errors.length === 0, `console errors: ${errors.map((l) => l.text).join(' | ')}`);
    } finally {
      await context.close();
      local.server.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }

  // Option sets of the page's query and the native command line.
  const campaigns = [
    { query: 'headless&levels=1&seed=3&ads=flaky&consent=eea', args: ['--levels', '1', '--seed', '3', '--ads', 'flaky', '--consent', 'eea'] },
    { query: 'headless&levels=3&seed=5', args: ['--levels', '3', '--seed', '5'] },
    { query: 'headless&levels=2&seed=8&ads=never&bot-ads=decline', args: ['--levels', '2', '--seed', '8', '--ads', 'never', '--bot-ads', 'decline'] },
  ];
  for (const run of native ? campaigns : []) {
    current = `event log of ?${run.query}`;
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voltlift-native-'));
    execFileSync(native, ['--headless', '--quiet', '--data-dir', dir, ...run.args], { stdio: 'inherit' });
    const expected = fs.readFileSync(path.join(dir, 'events.jsonl'), 'utf8');
    fs.rmSync(dir, { recursive: true, force: true });
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const started = Date.now();
    await page.goto(`${url}?${run.query}`);
    await page.waitForFunction(() => window.voltliftCampaignDone === true, null, { timeout: 600000, polling: 500 });
    const got = await page.evaluate(() => Module.voltliftEventLog());
    const a = expected.split('\n'), b = got.split('\n');
    let first = -1;
    for (let i = 0; i < Math.max(a.length, b.length); ++i) if (a[i] !== b[i]) { first = i; break; }
    check(a.length > 10, `the native run wrote only ${a.length - 1} events`);
    check(first < 0, `the page's event log differs from the native one at line ${first + 1}:\n  native: ${a[first]}\n  page:   ${b[first]}`);
    console.log(`${current}: ${a.length - 1} events, ${first < 0 ? 'the same' : 'different'} (${((Date.now() - started) / 1000).toFixed(1)} s in the page)`);
    await context.close();
  }
} catch (e) {
  ++failures;
  console.error(`FAIL ${current}: ${e.message}`);
} finally {
  await browser.close();
  server.close();
}
console.log(failures === 0 ? 'page test passed' : `page test FAILED (${failures})`);
process.exit(failures === 0 ? 0 : 1);
