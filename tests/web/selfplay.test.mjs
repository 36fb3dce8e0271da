// Self-play in the page: index.html?autoplay&patient=N&seed=S plays a whole game for each of the
// four patients, side by side, and prints the same "reached" and "finished" lines as the program.
// The browser gets its turn every fourth frame (fast=4), so four games fit a CI run on two cores;
// bench/web.mjs plays one at one frame an animation frame.
import { prerequisites, startServer, launch, openPage, waitFor, check, fail } from './harness.mjs';

const env = await prerequisites();
const server = await startServer(env.site);
const browser = await launch(env);
const runs = [];
try {
  for (const patient of [1, 2, 3, 4]) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 } });
    const { page, lines } = await openPage(context, `patient ${patient}`);
    await page.goto(`${server.url}index.html?autoplay&patient=${patient}&seed=${patient * 7}&fast=4`);
    runs.push({ patient, page, lines });
  }
  const verdict = (lines) => lines.find((l) => l === 'finished' || /^(could not finish|lost after|did not reach|out of time)/.test(l) || l.startsWith('pageerror'));
  await waitFor(() => runs.every((r) => verdict(r.lines)), 900, 'all four games to end');
  for (const r of runs) {
    const end = verdict(r.lines);
    const reached = r.lines.filter((l) => l.startsWith('reached '));
    if (end !== 'finished') fail(`patient ${r.patient}: ${end}`);
    check(reached[0] === 'reached PN_GameStart' && reached.includes('reached DrawScene') &&
          reached.includes('reached DisplayScene') && reached.at(-1) === 'reached PN_GameStart',
          `patient ${r.patient} played from the title through the drawing board back to the title (${reached.length} screens)`);
  }
} finally {
  await browser.close();
  await server.close();
}
