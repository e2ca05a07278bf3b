// The browser build's budgets as a phone player meets them, measured in this machine's headless
// Chromium (SwiftShader) and printed with a verdict against each goal; a benchmark to read, not
// a test that fails on a slow machine.
//
// Profiles: a phone held upright (390x844 CSS pixels) at 1 device pixel per CSS pixel without
// throttling (where the top quality tier must hold), and at 1, 2 and 3 with the CPU slowed 4x
// (DevTools' Emulation.setCPUThrottlingRate) on a 4G-like link of 9 Mbit/s and 60 ms
// (Network.emulateNetworkConditions). For each, on a first visit (empty cache):
//  - download: everything fetched, as the server sends it (gzip); goal 1 MiB;
//  - interactive: navigation to the first animation frame with the policy panel drawn; goal 2 s;
//  - Accept to playable: the tap on Accept to the first frame of the game scene; goal: the
//    loading bar's own pacing (2 s from empty to full) and a few frames (kFewFrames);
//  - mid-run and idle scene: the intervals between the page's animation frames, timed in the
//    page (what the player sees), after the quality tier has had time to settle; goal median
//    16.7 ms (kMedianMs allows the timer's jitter) and p95 <= 20 ms. The game's own frame
//    report (intervals, wasm frame work, tier and drawing buffer) is printed beside, with the
//    tier changes since the page opened and the browser's own drawing time per frame: in
//    SwiftShader the frame's GL work is done when the compositor swaps (read from a trace of
//    SkiaOutputSurfaceImplOnGpu::SwapBuffers), which the wasm frame work does not include.
//
//   node bench/web_budget.mjs [SITE_DIR...]   (after ./tools/web.sh; default build/web/web)
// Given several sites (a build from before a change and one after), each profile runs on each
// site in turn, so that they share whatever load the machine has.
//   BUDGET_PROFILES="1x1 3x4" node bench/web_budget.mjs   (ratio x CPU slow-down; default all)
//   BUDGET_RUNS=3 node bench/web_budget.mjs OLD NEW       (each profile 3 times; the summary gives
//                                                          the spread: a loaded machine's frames
//                                                          vary from run to run)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tools/web/serve.mjs';
import { launch, phone } from '../tools/web/browser.mjs';
import { poll, buttonAt, Finger } from '../tools/web/game_page.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const sites = (process.argv.length > 2 ? process.argv.slice(2) : [path.join(root, 'build/web/web')])
  .map((dir) => path.resolve(dir));
const MiB = 1024 * 1024;
const kMedianMs = 17.0;
const kP95Ms = 20.0;
const kInteractiveMs = 2000;
const kLoadingPacingMs = 2000;
const kFewFrames = 6;
// Long enough for a tier to settle: a step down takes a few seconds of late frames.
const kSettleMs = 12000;
const kMeasureMs = 5000;
const link = { offline: false, latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 };

const allProfiles = [
  { ratio: 1, cpu: 1, network: false },
  { ratio: 1, cpu: 4, network: true },
  { ratio: 2, cpu: 4, network: true },
  { ratio: 3, cpu: 4, network: true },
];
const wanted = (process.env.BUDGET_PROFILES || '').split(/\s+/).filter(Boolean);
const runs = Math.max(1, Number(process.env.BUDGET_RUNS) || 1);
const profiles = wanted.length
  ? allProfiles.filter((p) => wanted.includes(`${p.ratio}x${p.cpu}`))
  : allProfiles;

const verdict = (ok) => (ok ? 'meets the goal' : 'MISSES THE GOAL');
const ms = (v) => `${v.toFixed(1)} ms`;
const s = (v) => `${(v / 1000).toFixed(2)} s`;

function percentile(values, p) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(p * sorted.length) - 1))];
}

// Starts timing the page's animation frames (intervals in ms) until stopFrames().
async function startFrames(page) {
  await page.evaluate(() => {
    window.budgetIntervals = [];
    window.budgetTiming = true;
    let last = null;
    (function tick(t) {
      if (!window.budgetTiming) return;
      if (last !== null) window.budgetIntervals.push(t - last);
      last = t;
      requestAnimationFrame(tick);
    })(null);
    requestAnimationFrame((t) => { window.budgetIntervals.length = 0; });
  });
}
// The browser's drawing time per frame (ms), from a trace of the compositor's swaps, while
// `during` runs.
async function drawingTimes(browser, page, during) {
  await browser.startTracing(page, { categories: ['viz'] });
  await during();
  const trace = JSON.parse(await browser.stopTracing());
  return (trace.traceEvents || trace)
    .filter((e) => e.ph === 'X' && e.name === 'SkiaOutputSurfaceImplOnGpu::SwapBuffers')
    .map((e) => e.dur / 1000);
}
// The tier and buffer the game's report ends with: "tier 2 (...), buffer 680x1471 at ...".
function settled(report) {
  const m = /tier (\d+) \(.*\), buffer (\d+x\d+)/.exec(report || '');
  return m ? { tier: Number(m[1]), buffer: m[2] } : { tier: NaN, buffer: '?' };
}
// Tier changes the page logged since it opened: "0>1@3.2s 1>2@7.9s".
function watchTiers(page) {
  const changes = [];
  let tier = 0;
  const opened = Date.now();
  page.on('console', (m) => {
    const at = /Frames now drawn at tier (\d+)/.exec(m.text());
    if (!at) return;
    changes.push(`${tier}>${at[1]}@${((Date.now() - opened) / 1000).toFixed(1)}s`);
    tier = Number(at[1]);
  });
  return changes;
}

async function stopFrames(page) {
  return page.evaluate(() => {
    window.budgetTiming = false;
    return window.budgetIntervals.filter((v) => Number.isFinite(v));
  });
}
const gameReport = (page) =>
  page.evaluate(() => (Module._voltlift_frame_report ? UTF8ToString(Module._voltlift_frame_report()) : ''));

async function throttle(context, page, profile) {
  const cdp = await context.newCDPSession(page);
  if (profile.cpu > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: profile.cpu });
  if (profile.network) {
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', link);
  }
  return cdp;
}

function frameLines(label, intervals, report, drawing, changes) {
  const median = percentile(intervals, 0.5), p95 = percentile(intervals, 0.95);
  const ok = median <= kMedianMs && p95 <= kP95Ms;
  console.log(`  ${label}: ${intervals.length} frames, rAF interval median ${ms(median)}, p95 ${ms(p95)}, ` +
    `${(1000 / median).toFixed(1)} fps; goal median 16.7 ms, p95 <= 20 ms: ${verdict(ok)}`);
  for (const line of (report || 'the game reported no frames').split('\n')) console.log(`    game: ${line}`);
  console.log(`    browser drawing per frame: median ${ms(percentile(drawing, 0.5))}, p95 ${ms(percentile(drawing, 0.95))}` +
    `; tier changes since the page opened: ${changes.length ? changes.join(' ') : 'none'}`);
  return { ok, median, p95, drawing: percentile(drawing, 0.5), ...settled(report), changes: changes.length };
}

async function runProfile(browser, url, profile, site) {
  const name = `${site}: ratio ${profile.ratio}, CPU ${profile.cpu}x${profile.network ? ', 4G link' : ''}`;
  console.log(`${phone.viewport.width}x${phone.viewport.height} CSS px, ${name}:`);
  const context = await browser.newContext({ ...phone, deviceScaleFactor: profile.ratio });
  const page = await context.newPage();
  const runChanges = watchTiers(page);
  const cdp = await throttle(context, page, profile);
  const fetched = new Map();
  page.on('response', async (r) => {
    try {
      const length = Number((await r.allHeaders())['content-length'] || 0);
      fetched.set(new URL(r.url()).pathname, length);
    } catch (e) {
    }
  });
  await page.goto(`${url}?fps-report`);
  // Polls in the page after each animation frame, so the game's frame has drawn by then.
  const interactive = await page.evaluate(() => new Promise((resolve) => {
    function check() {
      try {
        if (window.Module && Module.calledRun && JSON.parse(UTF8ToString(Module._voltlift_state())).policy) {
          resolve(performance.now());
          return;
        }
      } catch (e) {
      }
      requestAnimationFrame(check);
    }
    requestAnimationFrame(check);
  }));
  const results = {};
  results.interactive = interactive <= kInteractiveMs;
  console.log(`  interactive (policy panel drawn): ${s(interactive)} after navigation; goal <= 2 s: ` +
    verdict(results.interactive));
  // Where that time went, by the page's own marks (index.html).
  const steps = await page.evaluate(() => performance.getEntriesByType('mark')
    .filter((m) => m.name.startsWith('voltlift:')).map((m) => [m.name.slice(9), m.startTime]));
  if (steps.length) console.log(`    the start: ${steps.map(([n, t]) => `${n} ${s(t)}`).join(', ')}`);

  // Accept to the game scene, timed in the page from the tap to the first frame of scene 2.
  let accept = null;
  for (const end = Date.now() + 30000; !accept && Date.now() < end;) {
    accept = await buttonAt(page, 'AcceptButton');
    if (!accept) await page.waitForTimeout(50);
  }
  if (accept) {
    await page.evaluate(() => {
      window.budgetLoad = { accept: performance.now(), loader: null, playable: null, tap: 0 };
      try {
        new PerformanceObserver((list) => {
          for (const e of list.getEntries())
            if (e.name.startsWith('touch') && e.startTime >= window.budgetLoad.accept)
              window.budgetLoad.tap = Math.max(window.budgetLoad.tap, e.processingEnd - e.processingStart);
        }).observe({ type: 'event', durationThreshold: 16 });
      } catch (e) {
      }
      (function watch() {
        const st = JSON.parse(UTF8ToString(Module._voltlift_state()));
        const now = performance.now();
        if (st.loading >= 0 && window.budgetLoad.loader === null) window.budgetLoad.loader = now;
        if (st.scene === 2) {
          window.budgetLoad.playable = now;
          return;
        }
        requestAnimationFrame(watch);
      })();
    });
    await page.touchscreen.tap(accept.x, accept.y);
    await poll(page, (st) => st.scene === 2, 60);
    const load = await page.evaluate(() => window.budgetLoad);
    if (load.playable !== null) {
      const took = load.playable - load.accept;
      const allowed = kLoadingPacingMs + kFewFrames * 1000 / 60;
      results.accept = took <= allowed;
      const bar = load.loader !== null ? `, the loading bar shown after ${s(load.loader - load.accept)}` : '';
      console.log(`  Accept to playable: ${s(took)}${bar}; goal <= ${s(allowed)} (the bar's pacing and ` +
        `${kFewFrames} frames): ${verdict(results.accept)}`);
      // How long the tap's touch handlers held the page (the browser times only those of 16 ms
      // or more).
      const tap = await page.evaluate(() => window.budgetLoad.tap);
      console.log(`    the tap's touch handlers: ${tap > 0 ? ms(tap) : 'under 16 ms'}`);
    } else {
      results.accept = false;
      console.log('  Accept to playable: the game scene never came: MISSES THE GOAL');
    }
  } else {
    results.accept = false;
    console.log('  Accept to playable: no Accept button showed: MISSES THE GOAL');
  }

  const bytes = [...fetched.values()].reduce((a, b) => a + b, 0);
  const files = [...fetched.entries()].map(([n, b]) => `${n} ${(b / 1024).toFixed(0)} KiB`);
  results.download = bytes <= MiB;
  console.log(`  download: ${(bytes / MiB).toFixed(2)} MiB gzip (${files.join(', ')}); goal <= 1 MiB: ` +
    verdict(results.download));

  // Mid-run: past the battery offer, steering from side to side while the tier settles, then
  // measured.
  await page.waitForTimeout(1500);
  const skip = await buttonAt(page, 'BatteryUpgradeSkipBtn');
  if (skip) {
    await page.touchscreen.tap(skip.x, skip.y);
    await page.waitForTimeout(800);
  }
  const finger = new Finger(cdp);
  const mid = { x: phone.viewport.width / 2, y: phone.viewport.height * 0.72 };
  await finger.down(mid.x, mid.y);
  await finger.move(mid.x + 40, mid.y, 6, 16);
  const steer = async (until) => {
    for (let i = 0; Date.now() < until; ++i) await finger.move(mid.x + (i % 2 ? 60 : -60), mid.y, 8, 30);
  };
  await steer(Date.now() + kSettleMs);
  if (await page.evaluate(() => !!Module._voltlift_frame_reset)) await page.evaluate(() => Module._voltlift_frame_reset());
  await startFrames(page);
  const runDrawing = await drawingTimes(browser, page, () => steer(Date.now() + kMeasureMs));
  const runIntervals = await stopFrames(page);
  const runReport = await gameReport(page);
  await finger.up();
  const st = await page.evaluate(() => JSON.parse(UTF8ToString(Module._voltlift_state())));
  const midRun = frameLines(`mid-run (scene ${st.scene}, ${st.chain} batteries)`, runIntervals, runReport,
    runDrawing, runChanges);
  results.midRun = midRun.ok;
  await context.close();

  // The idle scene, opened straight, standing.
  const idleContext = await browser.newContext({ ...phone, deviceScaleFactor: profile.ratio });
  const idle = await idleContext.newPage();
  const idleChanges = watchTiers(idle);
  await throttle(idleContext, idle, profile);
  await idle.goto(`${url}?fps-report&scene=4`);
  await idle.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 60000 });
  await poll(idle, (x) => x.scene === 4, 60);
  await idle.waitForTimeout(kSettleMs);
  await idle.evaluate(() => Module._voltlift_frame_reset());
  await startFrames(idle);
  const idleDrawing = await drawingTimes(browser, idle, () => idle.waitForTimeout(kMeasureMs));
  const idleFrames = frameLines('idle scene', await stopFrames(idle), await gameReport(idle), idleDrawing,
    idleChanges);
  results.idle = idleFrames.ok;
  await idleContext.close();
  return { name, results, frames: { 'mid-run': midRun, idle: idleFrames } };
}

const servers = await Promise.all(sites.map((dir) => serve(dir)));
const browser = await launch();
try {
  const summary = [];
  for (let run = 0; run < runs; ++run)
    for (const profile of profiles)
      for (let i = 0; i < sites.length; ++i)
        summary.push(await runProfile(browser, servers[i].url, profile, sites[i]));
  console.log('summary:');
  for (const { name, results } of summary) {
    const parts = Object.entries(results).map(([k, ok]) => `${k} ${ok ? 'ok' : 'MISSED'}`);
    console.log(`  ${name}: ${parts.join(', ')}`);
  }
  // Frames side by side, each profile's runs together: rAF median/p95 (ms), the tier and buffer
  // it settled on, the browser's drawing per frame (median ms) and the tier changes of the page.
  console.log(`frames (${runs} run${runs > 1 ? 's' : ''} of each; median/p95 ms, tier, buffer, drawing ms, changes):`);
  const byName = new Map();
  for (const r of summary) byName.set(r.name, [...(byName.get(r.name) || []), r]);
  const range = (values, digits = 1) => {
    const lo = Math.min(...values), hi = Math.max(...values);
    return lo === hi ? lo.toFixed(digits) : `${lo.toFixed(digits)}-${hi.toFixed(digits)}`;
  };
  for (const [name, rs] of byName)
    for (const part of ['mid-run', 'idle']) {
      const f = rs.map((r) => r.frames[part]);
      console.log(`  ${name}, ${part}: ${range(f.map((x) => x.median))}/${range(f.map((x) => x.p95))} ms, ` +
        `tier ${f.map((x) => x.tier).join(',')}, buffer ${[...new Set(f.map((x) => x.buffer))].join(',')}, ` +
        `drawing ${range(f.map((x) => x.drawing))} ms, changes ${f.map((x) => x.changes).join(',')}, ` +
        `goal met ${f.filter((x) => x.ok).length} of ${f.length}`);
    }
} finally {
  await browser.close();
  for (const { server } of servers) server.close();
}
