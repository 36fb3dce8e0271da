// After the first visit the game starts with the server gone (the service worker's copy); a new
// version of the site, once served, replaces the cached one.
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import * as h from './harness.mjs';

const env = await h.prerequisites();
// A copy, so that the test can make a "new version" of it.
const root = await mkdtemp(path.join(tmpdir(), 'eyeclinic-site-'));
await cp(env.site, root, { recursive: true });
let server = await h.startServer(root);
const port = server.port;
const browser = await h.launch(env);

async function cacheNames(page) {
  return page.evaluate(() => caches.keys());
}

try {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true });
  const { page, lines } = await h.openPage(context, 'offline');
  await page.goto(`${server.url}index.html`);
  await h.firstFrame(page);
  await h.waitFor(() => page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated');
  }), 60, 'the service worker to take over');
  const first = await cacheNames(page);
  h.check(first.length === 1 && first[0].startsWith('eyeclinic-'), `the site is cached (${first[0]})`);

  await server.close();
  server = null;
  await page.reload();
  await h.firstFrame(page);
  await h.waitForPicture(page, 'start_1.png', 20);
  h.check(true, 'with the server stopped the page starts the game (the title shows)');
  const fingers = await h.Fingers.on(page);
  const start = await h.waitForPicture(page, 'start_1.png');
  await h.sleep(1800);
  await fingers.tap(start.x, start.y);
  await h.waitForPicture(page, 'select1.png', 10);
  h.check(true, 'offline, the game plays on: start leads to the patient selection and its pictures');

  // A new version: another page and so another cache name.
  const index = path.join(root, 'index.html');
  await writeFile(index, (await readFile(index, 'utf8')).replace('<title>Eye Clinic</title>', '<title>Eye Clinic</title><!-- v2 -->'));
  const sw = path.join(root, 'sw.js');
  await writeFile(sw, (await readFile(sw, 'utf8')).replace(/const CACHE = '([^']+)'/, "const CACHE = '$1-v2'"));
  server = await h.startServer(root, port);
  await page.goto(`${server.url}index.html`);
  await h.waitFor(async () => {
    const names = await cacheNames(page);
    return names.length === 1 && names[0].endsWith('-v2');
  }, 60, 'the new version to replace the cached one');
  await page.reload();
  await h.firstFrame(page);
  h.check((await page.content()).includes('<!-- v2 -->'), 'the new version replaced the old one in the cache and is the one shown');
} finally {
  await browser.close();
  if (server) await server.close();
  await rm(root, { recursive: true, force: true });
}
