// The web build in headless chromium (bench/README.md, "Web build"): what a first visit
// downloads (each file gzip-compressed at level 9, as a static host compressing its answers would
// send it), the first frame after navigation on a first and on a cached visit, and the frames of
// a whole self-played game (each frame's own work, and the time between animation frames).
//   node bench/web.mjs SITE_DIR [--visits N] [--patient N]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const h = await import(path.join(here, '..', 'tests', 'web', 'harness.mjs'));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
process.env.EYECLINIC_SITE = path.resolve(args[0] || 'build-web/site');
const visits = option('--visits', 5);
const patient = option('--patient', 1);
const env = await h.prerequisites();
const browser = await h.launch(env);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p * s.length))]; };

try {
  const first = [], cached = [];
  let bytes = null;
  for (let i = 0; i < visits; ++i) {
    const server = await h.startServer(env.site);
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
    const page = await context.newPage();
    await page.goto(`${server.url}index.html`);
    await h.firstFrame(page, 60);
    first.push(await page.evaluate(() => eyeclinicWeb.firstFrameAt));
    if (!bytes) {
      await h.waitFor(() => page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return !!(r && r.active && r.active.state === 'activated');
      }), 60, 'the service worker');
      // Each file once (the service worker's install asks for them again, from the server).
      const seen = new Map();
      for (const s of server.served) if (!seen.has(s.path)) seen.set(s.path, s);
      bytes = [...seen.values()];
    } else {
      await h.waitFor(() => page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration())?.active), 60, 'the service worker');
    }
    await page.goto('about:blank');
    await page.goto(`${server.url}index.html`);
    await h.firstFrame(page, 60);
    cached.push(await page.evaluate(() => eyeclinicWeb.firstFrameAt));
    await context.close();
    await server.close();
  }
  const total = bytes.reduce((s, b) => s + b.bytes, 0), gz = bytes.reduce((s, b) => s + b.gzip, 0);
  console.log('first visit downloads:');
  for (const b of bytes.sort((a, b) => b.gzip - a.gzip)) {
    console.log(`  ${b.path.padEnd(28)} ${(b.bytes / 1e6).toFixed(2).padStart(6)} MB  gzip ${(b.gzip / 1e6).toFixed(2).padStart(6)} MB`);
  }
  console.log(`  total ${(total / 1e6).toFixed(2)} MB, gzip ${(gz / 1e6).toFixed(2)} MB`);
  console.log(`first frame after navigation, first visit: median ${median(first).toFixed(0)} ms (${first.map((x) => x.toFixed(0)).join(', ')})`);
  console.log(`first frame after navigation, cached visit: median ${median(cached).toFixed(0)} ms (${cached.map((x) => x.toFixed(0)).join(', ')})`);

  // A whole self-played game at the animation frames' pace.
  const server = await h.startServer(env.site);
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
  const { page, lines } = await h.openPage(context, 'bench');
  await page.addInitScript(() => {
    window.rafGaps = [];
    let last = 0;
    const tick = (t) => { if (last) window.rafGaps.push(t - last); last = t; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    // Which screen each frame was on, for the slowest frames' report.
    window.screenAtFrame = [];
    const log = console.log.bind(console);
    console.log = (...a) => {
      const text = String(a[0]);
      if (text.startsWith('reached ') && window.Module) window.screenAtFrame.push([Module.selfPlayFrames || 0, text.slice(8)]);
      log(...a);
    };
  });
  await page.goto(`${server.url}index.html?autoplay&patient=${patient}&seed=1`);
  await h.waitFor(() => lines.includes('finished') || lines.some((l) => /^(could not|lost after|did not|out of time)/.test(l)), 900, 'the self-played game');
  const { work, gaps, screens, slow } = await page.evaluate(() => ({ work: Module.selfPlayFrameMs || [], gaps: window.rafGaps, screens: window.screenAtFrame, slow: Module.selfPlaySlowFrames || [] }));
  const screenOf = (frame) => (screens.filter(([f]) => f <= frame + 1).at(-1) || [0, 'start'])[1];
  const show = (name, xs) => console.log(`${name}: ${xs.length} frames, median ${median(xs).toFixed(2)} ms, p99 ${pct(xs, 0.99).toFixed(2)} ms, max ${Math.max(...xs).toFixed(2)} ms`);
  console.log(`self-played game, patient ${patient} (${lines.includes('finished') ? 'finished' : 'did not finish'}):`);
  show('  frame work (the game\'s step, self-play build)', work);
  show('  between animation frames', gaps);
  const slowest = work.map((ms, i) => [ms, i]).sort((a, b) => b[0] - a[0]).slice(0, 8);
  console.log(`  frames over 40 ms, their parts:\n    ${slow.join('\n    ')}`);
  console.log(`  slowest frames: ${slowest.map(([ms, i]) => `${ms.toFixed(1)} ms (frame ${i + 1}, ${screenOf(i + 1)})`).join(', ')}`);
  await context.close();
  await server.close();
} finally {
  await browser.close();
}
