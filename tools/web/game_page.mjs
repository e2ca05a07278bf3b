// Reading and touching the game in a page, for the browser tests and the budget script.

// The game as its hook reports it: scene, coins, level, loading, chain, headX, walkerX and
// walkerZ (the idle scene's character), reachEnd,
// sound, policy (the policy panel shows), time.
export async function state(page) {
  return JSON.parse(await page.evaluate(() => UTF8ToString(Module._voltlift_state())));
}

// Polls the game every 100 ms of real time until `test(state)` holds; the state then, or null.
export async function poll(page, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const s = await state(page);
    if (test(s)) return s;
    await page.waitForTimeout(100);
  }
  return null;
}

// The middle of a shown button in CSS pixels of the page, or null.
export async function buttonAt(page, name) {
  return page.evaluate((n) => {
    const text = UTF8ToString(Module._voltlift_button(stringToNewUTF8(n)));
    if (!text) return null;
    const [x, y] = text.split(',').map(Number);
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return { x: box.left + x * box.width / canvas.width, y: box.top + y * box.height / canvas.height };
  }, name);
}

// Waits for the button and taps it with a finger; where it tapped, or null when it never showed.
export async function tapButton(page, name, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const at = await buttonAt(page, name);
    if (at) {
      await page.touchscreen.tap(at.x, at.y);
      return at;
    }
    await page.waitForTimeout(100);
  }
  return null;
}

// Opens the page and waits for the program to run. `lines` collects console lines and errors.
export async function openGame(context, url, lines = []) {
  const page = await context.newPage();
  page.on('console', (m) => lines.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => lines.push({ type: 'error', text: `page error: ${e.message}` }));
  page.on('response', (r) => {
    if (r.status() >= 400) lines.push({ type: 'error', text: `${r.status()} for ${r.url()}` });
  });
  page.on('requestfailed', (r) => lines.push({ type: 'error', text: `request failed: ${r.url()}` }));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
  return page;
}

// One finger through the browser's real touch pipeline (touchstart, touchmove, touchend).
export class Finger {
  constructor(cdp, id = 1) {
    this.cdp = cdp;
    this.id = id;
    this.others = [];  // other fingers resting on the screen: {x, y, id}
  }
  points(x, y) {
    return [{ x, y, id: this.id }, ...this.others];
  }
  down(x, y) {
    this.at = { x, y };
    return this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.points(x, y) });
  }
  async move(x, y, steps = 10, pauseMs = 30) {
    const from = this.at;
    for (let i = 1; i <= steps; ++i) {
      const px = from.x + (x - from.x) * i / steps, py = from.y + (y - from.y) * i / steps;
      await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: this.points(px, py) });
      await new Promise((r) => setTimeout(r, pauseMs));
    }
    this.at = { x, y };
  }
  // Lifts every finger (the protocol ends a touch sequence as a whole).
  up() {
    return this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
}
