// The browser build's budgets, measured in this machine's headless Chromium (SwiftShader) and
// printed; a benchmark to read, not a test that fails on a slow machine.
//  - download: everything a first visit fetches, as the server sends it (gzip); budget 3 MiB;
//  - interactive: navigation to the first frame that draws the policy panel; budget 2 s;
//  - frame time mid-run, in the desktop's --fps-report form (frame work: the engine's frame and
//    the drawing calls, not the wait for the display), with the frames per second the page got.
//
//   node bench/web_budget.mjs          (after ./tools/web.sh)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tools/web/serve.mjs';
import { launch, phone } from '../tools/web/browser.mjs';
import { state, poll, tapButton, buttonAt, openGame, Finger } from '../tools/web/game_page.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const site = path.join(root, 'build/web/web');
const MiB = 1024 * 1024;

function verdict(ok) {
  return ok ? 'within budget' : 'OVER BUDGET';
}

const { server, url } = await serve(site);
const browser = await launch();
try {
  // Download and time to interactive, on a first visit (empty cache), three times.
  const times = [];
  let bytes = 0;
  let files = [];
  for (let run = 0; run < 3; ++run) {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const fetched = new Map();
    page.on('response', async (r) => {
      const length = Number((await r.allHeaders())['content-length'] || 0);
      fetched.set(new URL(r.url()).pathname, length);
    });
    await page.goto(url);
    // Polls in the page after each animation frame, so the game's frame has drawn by then.
    const ms = await page.evaluate(() => new Promise((resolve) => {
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
    times.push(ms);
    await page.waitForTimeout(500);
    bytes = [...fetched.values()].reduce((a, b) => a + b, 0);
    files = [...fetched.entries()].map(([name, n]) => `${name} ${(n / 1024).toFixed(0)} KiB`);
    await context.close();
  }
  console.log(`download: ${(bytes / MiB).toFixed(2)} MiB gzip (${files.join(', ')}); budget 3 MiB: ${verdict(bytes <= 3 * MiB)}`);
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[1];
  console.log(`interactive (policy panel drawn): median ${(median / 1000).toFixed(2)} s after navigation ` +
    `(runs ${times.map((t) => (t / 1000).toFixed(2)).join(', ')} s); budget 2 s: ${verdict(median <= 2000)}`);

  // Mid-run frames: through the policy and loading into a run, then five seconds of steering.
  const context = await browser.newContext(phone);
  const page = await openGame(context, `${url}?fps-report`);
  const cdp = await context.newCDPSession(page);
  await tapButton(page, 'AcceptButton', 30);
  await poll(page, (s) => s.scene === 2, 60);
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
  const run = await poll(page, (s) => s.chain > 0, 10);
  await page.waitForTimeout(1000);
  await page.evaluate(() => Module._voltlift_frame_reset());
  const t0 = await page.evaluate(() => {
    window.budgetFrames = 0;
    (function count() {
      ++window.budgetFrames;
      requestAnimationFrame(count);
    })();
    return performance.now();
  });
  const seconds = 5;
  const end = Date.now() + seconds * 1000;
  for (let i = 0; Date.now() < end; ++i) {
    await finger.move(mid.x + (i % 2 ? 60 : -60), mid.y, 8, 30);
  }
  const report = await page.evaluate(() => UTF8ToString(Module._voltlift_frame_report()));
  const { t1, frames } = await page.evaluate(() => ({ t1: performance.now(), frames: window.budgetFrames }));
  await finger.up();
  const s = await state(page);
  const elapsed = (t1 - t0) / 1000;
  console.log(`mid-run, ${run ? run.chain : 0} batteries in scene ${s.scene}, ${phone.viewport.width}x${phone.viewport.height} ` +
    `CSS px at ${phone.deviceScaleFactor}x, ${elapsed.toFixed(1)} s: ${(frames / elapsed).toFixed(1)} frames per second`);
  console.log(report || 'no frames were reported');
  await context.close();
} finally {
  await browser.close();
  server.close();
}
