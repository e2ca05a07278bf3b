// What reaches the screen, read back from the browser's own screenshots: a small PNG decoder
// (Chromium writes 8-bit RGB or RGBA, not interlaced) and the few measures the browser tests
// judge a frame by.
import zlib from 'node:zlib';

// {width, height, data} with data as RGBA bytes, row by row from the top.
export function decodePng(buffer) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (buffer.length < 8 || signature.some((b, i) => buffer[i] !== b)) throw new Error('not a PNG');
  let width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  const idat = [];
  for (let at = 8; at + 8 <= buffer.length;) {
    const length = buffer.readUInt32BE(at);
    const kind = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      [depth, type] = [body[8], body[9]];
      interlace = body[12];
    } else if (kind === 'IDAT') {
      idat.push(body);
    } else if (kind === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const channels = { 2: 3, 6: 4 }[type];
  if (depth !== 8 || !channels || interlace !== 0)
    throw new Error(`PNG of depth ${depth}, colour type ${type}, interlace ${interlace} is not read here`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) throw new Error('PNG data is short');
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let p;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = b; break;
        case 3: p = (a + b) >> 1; break;
        case 4: {
          const e = a + b - c, da = Math.abs(e - a), db = Math.abs(e - b), dc = Math.abs(e - c);
          p = da <= db && da <= dc ? a : db <= dc ? b : c;
          break;
        }
        default: throw new Error(`PNG row filter ${filter} is unknown`);
      }
      row[i] = (src[i] + p) & 255;
    }
  }
  const data = new Uint8Array(width * height * 4);
  for (let i = 0, j = 0; i < width * height; ++i, j += channels) {
    data[i * 4] = rows[j];
    data[i * 4 + 1] = rows[j + 1];
    data[i * 4 + 2] = rows[j + 2];
    data[i * 4 + 3] = channels === 4 ? rows[j + 3] : 255;
  }
  return { width, height, data };
}

// The part of `image` inside `box` (pixels of the image: x, y, w, h), as an image.
export function crop(image, box) {
  const x0 = Math.max(0, Math.round(box.x)), y0 = Math.max(0, Math.round(box.y));
  const w = Math.min(image.width - x0, Math.round(box.w)), h = Math.min(image.height - y0, Math.round(box.h));
  const data = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; ++y)
    data.set(image.data.subarray(((y0 + y) * image.width + x0) * 4, ((y0 + y) * image.width + x0 + w) * 4), y * w * 4);
  return { width: w, height: h, data };
}

const luma = (r, g, b) => 0.299 * r + 0.587 * g + 0.114 * b;

// Measures of the rows `top`..`bottom` (fractions of the height, from the top) of an image:
// mean colour, luminance spread, the share of near-black pixels and of the most common colour
// (in steps of 16 per channel), and how many such colours cover at least 1% of it.
export function measure(image, top = 0, bottom = 1) {
  const y0 = Math.floor(image.height * top), y1 = Math.max(y0 + 1, Math.floor(image.height * bottom));
  const sum = [0, 0, 0];
  let n = 0, l1 = 0, l2 = 0, black = 0;
  const buckets = new Map();
  for (let y = y0; y < y1; ++y)
    for (let x = 0; x < image.width; ++x) {
      const i = (y * image.width + x) * 4;
      const [r, g, b] = [image.data[i], image.data[i + 1], image.data[i + 2]];
      sum[0] += r; sum[1] += g; sum[2] += b;
      const l = luma(r, g, b);
      l1 += l; l2 += l * l;
      if (l < 12) ++black;
      const key = ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
      buckets.set(key, (buckets.get(key) || 0) + 1);
      ++n;
    }
  let dominant = 0, common = 0;
  for (const [key, count] of buckets) {
    if (count > (buckets.get(dominant) || 0)) dominant = key;
    if (count >= n / 100) ++common;
  }
  const mean = sum.map((s) => s / n);
  const spread = Math.sqrt(Math.max(0, l2 / n - (l1 / n) ** 2));
  return {
    mean, spread, black: black / n, colours: common, dominantShare: (buckets.get(dominant) || 0) / n,
    dominant: [dominant >> 8, (dominant >> 4) & 15, dominant & 15].map((c) => c * 16 + 8),
  };
}

// The mean colour of each row.
export function rowColours(image) {
  const rows = [];
  for (let y = 0; y < image.height; ++y) {
    const sum = [0, 0, 0];
    for (let x = 0; x < image.width; ++x)
      for (let c = 0; c < 3; ++c) sum[c] += image.data[(y * image.width + x) * 4 + c];
    rows.push(sum.map((s) => s / image.width));
  }
  return rows;
}

export const colourDistance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

// The share of points on a coarse grid where two images of one size differ by more than
// `threshold` in some channel (1 when their sizes differ). A canvas that stopped drawing changes
// nowhere; a moment that moved on changes somewhere, if only a finger's joystick.
export function changedShare(a, b, threshold = 24) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let changed = 0, n = 0;
  for (let y = 0; y < a.height; y += 4)
    for (let x = 0; x < a.width; x += 4) {
      const i = (y * a.width + x) * 4;
      if (Math.abs(a.data[i] - b.data[i]) > threshold ||
          Math.abs(a.data[i + 1] - b.data[i + 1]) > threshold ||
          Math.abs(a.data[i + 2] - b.data[i + 2]) > threshold)
        ++changed;
      ++n;
    }
  return changed / n;
}

export const rgb = (c) => `rgb(${c.map((v) => Math.round(v)).join(',')})`;

// The share of pixels in rows `top`..`bottom` (fractions of the height, from the top) for which
// `test([r, g, b])` holds.
export function share(image, test, top = 0, bottom = 1) {
  const y0 = Math.floor(image.height * top), y1 = Math.max(y0 + 1, Math.floor(image.height * bottom));
  let hits = 0;
  for (let y = y0; y < y1; ++y)
    for (let x = 0; x < image.width; ++x) {
      const i = (y * image.width + x) * 4;
      if (test([image.data[i], image.data[i + 1], image.data[i + 2]])) ++hits;
    }
  return hits / ((y1 - y0) * image.width);
}

// The mean colour of the square of `half` pixels either side of (x, y).
export function colourAt(image, x, y, half = 6) {
  const sum = [0, 0, 0];
  let n = 0;
  for (let py = Math.max(0, Math.round(y - half)); py <= Math.min(image.height - 1, Math.round(y + half)); ++py)
    for (let px = Math.max(0, Math.round(x - half)); px <= Math.min(image.width - 1, Math.round(x + half)); ++px) {
      for (let c = 0; c < 3; ++c) sum[c] += image.data[(py * image.width + px) * 4 + c];
      ++n;
    }
  return sum.map((s) => s / Math.max(1, n));
}

// The colours the game's pictures are made of, told apart by hue rather than brightness.
export const colours = {
  sky: ([r, g, b]) => b > 225 && g > 195 && g - r > 22,          // the run's sky
  track: ([r, g, b]) => b > 195 && b - g > 35 && g - r < 22,     // the lavender tiles of the track
  ground: ([r, g, b]) => g > r + 30 && g > b + 20,               // the idle scene's grass and fields
  gold: ([r, g, b]) => r > 200 && g > 140 && b < 110,            // titles
  go: ([r, g, b]) => g > 150 && g > r + 60 && g > b + 40,        // the green of Accept and ON
  paper: ([r, g, b]) => r > 215 && g > 215 && b > 225,           // the consent form's card
};

const percent = (x) => `${(x * 100).toFixed(0)}%`;

// What is wrong with a frame, as sentences: a black or one-coloured picture, or a region short
// of a colour it must show; each of `regions` is [colour name, top, bottom, least share].
export function problems(frame, regions = []) {
  const out = [];
  const m = measure(frame);
  if (m.black > 0.9) out.push(`it is black (${percent(m.black)} of its pixels)`);
  else if (m.dominantShare > 0.95 || m.spread < 5) out.push(`it is one flat colour, ${rgb(m.dominant)}`);
  for (const [name, top, bottom, least] of regions) {
    const s = share(frame, colours[name], top, bottom);
    if (s < least) out.push(`rows ${top}..${bottom} of it are ${percent(s)} ${name}, less than ${percent(least)}`);
  }
  return out;
}

// Strips at the top and bottom edge of a screen that should cover the frame: rows in the outer
// `band` (a fraction of the height) whose colour is not the backdrop's just inside that band.
export function edgeStrips(frame, band = 0.08, tolerance = 24) {
  const rows = rowColours(frame);
  const inner = { top: Math.floor(frame.height * band), bottom: Math.ceil(frame.height * (1 - band)) - 1 };
  const out = [];
  for (const [edge, from, to] of [['top', 0, inner.top], ['bottom', inner.bottom + 1, frame.height]]) {
    const backdrop = rows[inner[edge]];
    const off = [];
    for (let y = from; y < to; ++y) if (colourDistance(rows[y], backdrop) > tolerance) off.push(y);
    if (off.length)
      out.push(`${off.length} rows at the ${edge} are ${rgb(rows[off[0]])} where the backdrop is ${rgb(backdrop)}`);
  }
  return out;
}
