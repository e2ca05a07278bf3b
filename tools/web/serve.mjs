// A small static file server for the web build: `node serve.mjs DIR [--port N] [--host H]`
// serves DIR on 127.0.0.1 (port 8080) and prints the address; `--host 0.0.0.0` serves every
// network the machine is on and prints the addresses a phone there can open. Tests and the
// budget script start it in-process, on loopback.
//
// Every answer carries validators (an ETag from the file's bytes, and Last-Modified), and a
// request that names the copy it holds gets "304 Not Modified" without the body, so a returning
// visit (and the page's service worker filling its cache) does not download the game again.
import http from 'node:http';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.svg': 'image/svg+xml', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};
const compressible = new Set(['.html', '.js', '.wasm', '.data', '.svg', '.json', '.webmanifest']);

// The bytes, their ETag and their gzipped form, by file, kept while the file is unchanged.
const files = new Map();
function load(file, stat) {
  const known = files.get(file);
  if (known && known.mtimeMs === stat.mtimeMs && known.size === stat.size) return known;
  const body = fs.readFileSync(file);
  const hash = crypto.createHash('sha256').update(body).digest('base64url').slice(0, 27);
  const entry = { mtimeMs: stat.mtimeMs, size: stat.size, body, hash, gzipped: null,
    modified: new Date(Math.floor(stat.mtimeMs / 1000) * 1000) };
  files.set(file, entry);
  return entry;
}

// Whether the request's conditions say its copy is the one we would send (RFC 9110 13.1).
function notModified(req, etag, modified) {
  const match = req.headers['if-none-match'];
  if (match !== undefined) {
    const weak = (tag) => tag.trim().replace(/^W\//, '');
    return match.trim() === '*' || match.split(',').some((tag) => weak(tag) === weak(etag));
  }
  const since = Date.parse(req.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && modified.getTime() <= since;
}

// Serves `dir` on `host` (loopback unless told); resolves to {server, url}. Compressible files
// are sent gzipped when asked, as a web host would, so what a page fetches can be measured.
export function serve(dir, port = 0, host = '127.0.0.1') {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { 'content-type': 'text/plain', allow: 'GET, HEAD' });
      res.end('only GET and HEAD');
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400, { 'content-type': 'text/plain' });
      res.end('bad address');
      return;
    }
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    const stat = file.startsWith(root + path.sep) && fs.existsSync(file) ? fs.statSync(file) : null;
    if (!stat || !stat.isFile()) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    const entry = load(file, stat);
    const ext = path.extname(file);
    const gzip = compressible.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    // The gzipped bytes are another representation of the file: another tag.
    const etag = `"${entry.hash}${gzip ? '-gz' : ''}"`;
    const headers = {
      'content-type': types[ext] || 'application/octet-stream',
      // Kept, but asked about again on each use: a new build is seen at once.
      'cache-control': 'no-cache',
      etag,
      'last-modified': entry.modified.toUTCString(),
      vary: 'accept-encoding',
    };
    if (notModified(req, etag, entry.modified)) {
      res.writeHead(304, headers);
      res.end();
      return;
    }
    let body = entry.body;
    if (gzip) {
      entry.gzipped ??= zlib.gzipSync(entry.body, { level: 9 });
      body = entry.gzipped;
      headers['content-encoding'] = 'gzip';
    }
    headers['content-length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, host, () => {
      const shown = host.includes(':') ? `[${host}]` : host;
      resolve({ server, url: `http://${shown}:${server.address().port}/` });
    });
  });
}

// The addresses other machines on the networks reach this one at (IPv4, not loopback).
function networkAddresses() {
  return Object.values(os.networkInterfaces()).flat()
    .filter((a) => a && a.family === 'IPv4' && !a.internal).map((a) => a.address);
}

function usage(message) {
  console.error(`voltlift: ${message}\nusage: node serve.mjs DIR [--port N] [--host ADDRESS]`);
  process.exit(2);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  let dir = null, port = 8080, host = '127.0.0.1';
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '--port' || a === '--host') {
      const value = argv[++i];
      if (value === undefined || value === '') usage(`${a} needs a value`);
      if (a === '--host') host = value;
      else port = Number(value);
    } else if (dir === null) {
      dir = a;
    } else if (/^\d+$/.test(a)) {
      port = Number(a);  // the older form: DIR PORT
    } else {
      usage(`unknown argument ${a}`);
    }
  }
  if (!Number.isInteger(port) || port < 0 || port > 65535) usage(`the port must be a number from 0 to 65535`);
  if (!fs.existsSync(path.join(dir || '.', 'index.html'))) usage(`${dir || '.'} has no index.html (build it with ./tools/web.sh)`);
  serve(dir || '.', port, host).then(({ server, url }) => {
    console.log(`Voltlift is served at ${url} (Ctrl+C stops)`);
    if (host === '0.0.0.0' || host === '::') {
      const p = server.address().port;
      const others = networkAddresses();
      for (const a of others) console.log(`  on this network: http://${a}:${p}/`);
      if (!others.length) console.log('  (this machine is on no network other than loopback)');
      console.log('  Over plain http from another machine the game plays, but browsers install it to the\n' +
        '  home screen and keep it for playing offline only from https or localhost (see the README).');
    }
  }, (e) => {
    console.error(`voltlift: cannot serve on ${host} port ${port}: ${e.message}`);
    process.exit(1);
  });
}
