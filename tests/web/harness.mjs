// What the browser tests share: a plain static server on 127.0.0.1 (no special headers), Debian's
// chromium started headless through playwright-core (never a browser download), real touches
// through the DevTools protocol, and the game's own test hooks on the page.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

export const SKIP = 77;

// One line saying why, and ctest counts the test as skipped.
export function skip(reason) {
  console.log(`web tests skipped: ${reason}`);
  process.exit(SKIP);
}

export function fail(message) {
  console.error(`FAIL: ${message}`);
  process.exit(1);
}

export function check(condition, message) {
  if (!condition) fail(message);
  console.log(`ok: ${message}`);
}

// The chromium on PATH (or EYECLINIC_CHROMIUM).
export function findChromium() {
  if (process.env.EYECLINIC_CHROMIUM) return process.env.EYECLINIC_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (dir && existsSync(candidate)) return candidate;
    }
  }
  return null;
}

// The site folder, the chromium and playwright-core, or a skip saying which is missing.
export async function prerequisites() {
  const site = process.env.EYECLINIC_SITE;
  if (!site || !existsSync(path.join(site, 'index.html'))) {
    skip(`no web build (${site || 'EYECLINIC_SITE unset'}); emcc missing? bash scripts/web builds it`);
  }
  const chromiumPath = findChromium();
  if (!chromiumPath) skip('chromium not found on PATH');
  let playwright;
  try {
    playwright = await import('playwright-core');
  } catch (e) {
    skip(`playwright-core is not installed (npm ci in tests/web): ${e.message}`);
  }
  return { site, chromiumPath, playwright };
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.data': 'application/octet-stream',
};

// Serves `root` as any static host would. `served` lists every path asked for with its size and
// its gzip size (what a host compressing its answers sends).
export async function startServer(root, port = 0) {
  const served = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) file = path.join(file, 'index.html');
      const body = await readFile(file);
      served.push({ path: url.pathname, bytes: body.length, gzip: gzipSync(body, { level: 9 }).length });
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  const address = server.address();
  return {
    url: `http://127.0.0.1:${address.port}/`,
    port: address.port,
    served,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

export async function launch({ playwright, chromiumPath }) {
  const root = process.getuid?.() === 0;
  return playwright.chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    // Chromium refuses to start as root with its sandbox; everyone else keeps it.
    chromiumSandbox: !root,
    args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-default-apps', '--autoplay-policy=user-gesture-required',
      // Pages in tabs side by side keep their animation frames.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows'],
  });
}

// A page whose console lines are kept (and echoed with `label`).
export async function openPage(context, label) {
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (process.env.EYECLINIC_WEB_VERBOSE || /reached|finished|could not|lost after|did not|out of time|error|corrupt|cannot/i.test(m.text())) {
      console.log(`[${label}] ${m.text()}`);
    }
  });
  page.on('pageerror', (e) => {
    // How Emscripten leaves main for the browser's main loop, not a fault.
    if (e.message === 'unwind') return;
    lines.push(`pageerror: ${e.message}`);
    console.log(`[${label}] pageerror: ${e.message}`);
  });
  return { page, lines };
}

export async function waitFor(predicate, seconds, what) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > end) fail(`timed out after ${seconds} s waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function firstFrame(page, seconds = 30) {
  await waitFor(() => page.evaluate(() => window.eyeclinicWeb && window.eyeclinicWeb.firstFrameAt), seconds,
    'the first frame');
}

// The page positions of the visible nodes showing `picture` ([] when none).
export async function locate(page, picture) {
  const text = await page.evaluate((p) => (window.Module && Module._eyeclinic_locate
    ? Module.ccall('eyeclinic_locate', 'string', ['string'], [p]) : ''), picture);
  return text ? text.split(';').map((xy) => { const [x, y] = xy.split(',').map(Number); return { x, y }; }) : [];
}

export async function screen(page) {
  return page.evaluate(() => (window.Module && Module._eyeclinic_screen
    ? Module.ccall('eyeclinic_screen', 'string', [], []) : ''));
}

export async function waitForPicture(page, picture, seconds = 10) {
  return (await waitFor(async () => { const at = await locate(page, picture); return at.length ? at : null; },
    seconds, `${picture} on screen`))[0];
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Fingers on the touch screen, through the DevTools protocol as a device's touches arrive.
export class Fingers {
  constructor(cdp) {
    this.cdp = cdp;
    this.down = new Map();
  }

  static async on(page) {
    return new Fingers(await page.context().newCDPSession(page));
  }

  points() {
    return [...this.down.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
  }

  async start(id, x, y) {
    this.down.set(id, { x, y });
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.points() });
  }

  async move(id, x, y) {
    this.down.set(id, { x, y });
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: this.points() });
  }

  // The protocol lifts a finger by leaving it out of the next event: a touchEnd carries no
  // points and lifts them all, so while others stay down it is a touchMove without this one.
  async end(id) {
    this.down.delete(id);
    const points = this.points();
    await this.cdp.send('Input.dispatchTouchEvent', { type: points.length ? 'touchMove' : 'touchEnd', touchPoints: points });
  }

  async tap(x, y, id = 0) {
    await this.start(id, x, y);
    await sleep(80);
    await this.end(id);
    await sleep(50);
  }

  // From (x0, y0) to (x1, y1) in `steps` moves a frame or two apart.
  async slide(id, x0, y0, x1, y1, steps = 20) {
    for (let i = 1; i <= steps; ++i) {
      await this.move(id, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
      await sleep(25);
    }
  }
}

// The game's writable folder in the page's storage; self-play keeps to a folder of its own.
export const GAME_FOLDER = '/persist/eyeclinic';
export const SELF_PLAY_FOLDER = '/persist/eyeclinic/self-play';

// The settings file as the game keeps it in the page's storage, or null.
export async function settings(page, folder = GAME_FOLDER) {
  return page.evaluate((f) => {
    try {
      return new TextDecoder().decode(Module.FS.readFile(`${f}/UserDefaults.txt`));
    } catch {
      return null;
    }
  }, folder);
}

export { gzipSync };
