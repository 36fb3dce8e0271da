// A reload in the middle of a save leaves what the game keeps in the page's storage readable: the
// settings file whole (its header and its end line), the album counter never going back, every
// picture kept before still there, and every one a whole PNG. Each round plays to the result screen, taps save to album
// with a real touch, and reloads after a different delay, from at once to after the save.
import * as h from './harness.mjs';

const env = await h.prerequisites();
const server = await h.startServer(env.site);
const browser = await h.launch(env);
const counter = (text) => Number((/^CAKE_PICTURE\ti\t(\d+)$/m.exec(text || '') || [])[1] || 0);

// Every picture self-play kept (its saved screens and its album), and those that decode whole.
async function pictures(page) {
  return page.evaluate(async (folder) => {
    let names = [];
    for (const dir of [folder, `${folder}/album`]) {
      try {
        names = names.concat(Module.FS.readdir(dir).filter((n) => n.endsWith('.png')).map((n) => `${dir}/${n}`));
      } catch {
        // nothing kept there yet
      }
    }
    const whole = [];
    for (const name of names) {
      const bytes = Module.FS.readFile(name);
      try {
        await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        whole.push(name);
      } catch {
        // counted as broken below
      }
    }
    return { names, whole };
  }, h.SELF_PLAY_FOLDER);
}

try {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true, acceptDownloads: true });
  let expected = 0;
  let keptBefore = 0;
  for (const delay of [0, 30, 120, 400, 2500]) {
    const { page, lines } = await h.openPage(context, `round ${delay} ms`);
    await page.goto(`${server.url}index.html?autoplay&patient=2&seed=${delay + 1}&fast=8&stop-at=DisplayScene`);
    await h.waitFor(() => lines.includes('finished'), 300, 'self-play to the result screen');
    await h.sleep(1500);
    const fingers = await h.Fingers.on(page);
    const photo = await h.waitForPicture(page, 'photo.png');
    await fingers.tap(photo.x, photo.y);
    await h.sleep(delay);
    // Back to the same storage: self-play again, stopping at once on the title.
    await page.goto(`${server.url}index.html?autoplay&fast=8&stop-at=PN_GameStart`);
    await h.waitFor(() => lines.filter((l) => l === 'finished').length === 2, 60, 'the title after the reload');
    const text = await h.settings(page, h.SELF_PLAY_FOLDER);
    const { names, whole } = await pictures(page);
    const n = counter(text);
    h.check(text === null ? expected === 0 : text.startsWith('eyeclinic-defaults\t1\n') && text.endsWith('\nend\n'),
      `reloaded ${delay} ms after save: the settings file is whole`);
    // A picture kept without its counter (a reload between the two) is skipped by the next save's
    // name, so the counter may move on by two then; it never goes back.
    h.check(n >= expected && n <= expected + 2, `reloaded ${delay} ms after save: the album counter is the old one or a newer one (${expected} then ${n})`);
    h.check(names.length >= keptBefore, `reloaded ${delay} ms after save: no picture kept before is lost (${keptBefore} then ${names.length})`);
    keptBefore = names.length;
    h.check(whole.length === names.length, `reloaded ${delay} ms after save: all ${names.length} kept pictures are whole PNGs`);
    h.check(!lines.some((l) => /kept aside|corrupt|not a settings file/i.test(l)), `reloaded ${delay} ms after save: nothing was found broken`);
    expected = n;
    await page.close();
  }
  h.check(expected >= 1, `the saves that had time to finish were kept (album counter ${expected})`);
} finally {
  await browser.close();
  await server.close();
}
